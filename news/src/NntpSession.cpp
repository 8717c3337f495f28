/*
 * Holds the dialogue with a news server over one NntpConnection. Open takes it through greeting,
 * capabilities, reader mode, TLS and credentials; groups can then be selected or listed, and
 * compression started. A GROUP command is kept in held_ and leaves together with the next command,
 * or at the latest when a reply is read, which saves a round trip. Replies come in the order of
 * the commands and must be read in that order. When a server demands authentication in answer to a
 * GROUP or LIST command, the session logs in and sends the command again.
 */
#include "NntpSession.h"

#include <algorithm>
#include <vector>

#include "NntpCode.h"

namespace {

// A capability list longer than this is not one.
constexpr std::size_t kMaxCapabilityBytes = 64 * 1024;
// Refusals of credentials before the count gives up.
constexpr int kMaxRefusals = 3;

// A line break inside a credential would end the command and start another. The length of 3 is
// given because a plain literal would end at its NUL.
bool HoldsLineBreak(std::string_view text) noexcept
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Whether a group's numbers are as RFC 3977 allows them: an empty group as
// all 0, a high mark one less than the low, or any marks with a count that
// fits between them (article numbers begin at 1), which a group with
// articles must give.
bool Consistent(const GroupStatus& group) noexcept
{
    // "0 5 4" and "0 0 0" pass here. high + 1 cannot overflow, as parsed numbers end at 2^63 - 1.
    if (group.count == 0 && (group.high + 1 == group.low || (group.low == 0 && group.high == 0)))
        return true;
    const std::uint64_t low = std::max<std::uint64_t>(group.low, 1);
    // "3 0 3" passes, with low taken as 1; "5 10 12" does not, as only 3 numbers fit between its
    // marks.
    return low <= group.high && group.count <= group.high - low + 1;
}

}  // namespace

// The low-speed limit runs over the timeout where the settings give no time of its own.
NntpSession::NntpSession(const NewsAddress& address, const NewsSettings& settings, std::stop_token stop)
    : address_(address), settings_(settings), stop_(stop),
      connection_(address, {settings.timeout, settings.extraCertificates, std::move(stop), settings.lowSpeedBytes,
                            settings.lowSpeedTime.value_or(settings.timeout)})
{
}

void NntpSession::Send(std::string_view commands)
{
    if (held_.empty()) {
        connection_.Send(commands);
        return;
    }
    // Held commands go first and in the same write, so the server sees them in the order they were
    // given.
    held_.append(commands);
    connection_.Send(held_);
    held_.clear();
}

std::string_view NntpSession::ReadLine()
{
    // A held command has not left yet; waiting for its reply without sending it would last until
    // the timeout.
    if (!held_.empty())
        Send({});
    return connection_.ReadLine();
}

NntpStatus NntpSession::ReadStatus()
{
    const std::string_view line = ReadLine();
    const auto status = ParseStatus(line);
    if (!status)
        Fail("sent a reply that is not one: " + Shown(line));
    // The parsed text points into the connection's buffer, which the next line may overwrite. The
    // copy keeps the returned status valid until the next ReadStatus.
    statusText_.assign(status->text);
    return {status->code, statusText_};
}

void NntpSession::Unexpected(std::string_view command, const NntpStatus& status) const
{
    Fail("answered " + std::string(command) + " with " + std::to_string(status.code) + " " + Shown(status.text));
}

void NntpSession::Open()
{
    connection_.Connect();
    const NntpStatus greeting = ReadStatus();
    if (greeting.code == NntpCode::ServiceNotAvailable)
        Fail("is not serving now: " + Shown(greeting.text));
    if (greeting.code == NntpCode::CommandUnavailable)
        Fail("refuses the connection: " + Shown(greeting.text));
    if (greeting.code != NntpCode::PostingAllowed && greeting.code != NntpCode::PostingProhibited)
        Unexpected("the connection", greeting);
    AskCapabilities();
    // Sent where the capabilities are unknown, or where the server offers the switch and does not
    // yet act as a reader.
    if (!capabilitiesKnown_ || (capabilities_.modeReader && !capabilities_.reader))
        ModeReader();
    // Where TLS is not offered the session goes on in the clear, and the step below then asks for
    // no credentials.
    if (address_.security == NewsAddress::Security::StartTlsWhereOffered && capabilities_.startTls)
        StartTls();
    // Logs in before the server demands it, but over TLS only. With no credentials to give, the
    // session goes on without them.
    if (connection_.Encrypted() && capabilities_.authinfoUser) {
        if (const auto credentials = Ask(false, false))
            Authenticate(*credentials);
    }
}

void NntpSession::AskCapabilities()
{
    Send("CAPABILITIES\r\n");
    const NntpStatus status = ReadStatus();
    if (status.code == NntpCode::UnknownCommand || status.code == NntpCode::SyntaxError) {
        // A server older than RFC 3977: XOVER is what it may have.
        capabilitiesKnown_ = false;
        // Clears what an earlier reply promised, so that no extension is taken as offered.
        capabilities_ = {};
        return;
    }
    if (status.code != NntpCode::CapabilityListFollows)
        Unexpected("CAPABILITIES", status);
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    for (auto line = Unstuffed(ReadLine()); line; line = Unstuffed(ReadLine())) {
        bytes += line->size();
        if (bytes > kMaxCapabilityBytes)
            Fail("sent a list of capabilities that does not end");
        // Copied, because the view ends with the next ReadLine.
        lines.emplace_back(*line);
    }
    capabilities_ = ParseCapabilities(lines);
    capabilitiesKnown_ = true;
}

void NntpSession::ModeReader()
{
    Send("MODE READER\r\n");
    const NntpStatus status = ReadStatus();
    if (status.code == NntpCode::PostingAllowed || status.code == NntpCode::PostingProhibited) {
        // The switch may change what the server offers. One that did not know CAPABILITIES is not
        // asked again.
        if (capabilitiesKnown_)
            AskCapabilities();
        return;
    }
    if (!capabilitiesKnown_ && (status.code == NntpCode::UnknownCommand || status.code == NntpCode::SyntaxError))
        return;  // an old server that reads without it
    if (status.code == NntpCode::CommandUnavailable)
        Fail("does not serve newsreaders: " + Shown(status.text));
    Unexpected("MODE READER", status);
}

void NntpSession::StartTls()
{
    Send("STARTTLS\r\n");
    const NntpStatus status = ReadStatus();
    // A server that offered TLS and then declines it ends the session; there is no falling back to
    // the clear.
    if (status.code != NntpCode::ContinueWithTls)
        Fail("offered TLS but could not start it: " + std::to_string(status.code) + " " + Shown(status.text));
    connection_.StartTls();
    // What the server said before TLS may have been changed on the way.
    AskCapabilities();
}

// demanded tells the callback that the server insists, rejected that it refused the last pair.
// Without a callback the answer is nothing, as when there are no credentials.
std::optional<NewsCredentials> NntpSession::Ask(bool demanded, bool rejected)
{
    if (!settings_.credentials)
        return std::nullopt;
    return settings_.credentials({address_.host, address_.port, address_.Server(), demanded, rejected, stop_});
}

void NntpSession::Authenticate(NewsCredentials credentials)
{
    for (int refusals = 0;;) {
        // An empty password is let through; only the user name must not be empty.
        if (HoldsLineBreak(credentials.user) || HoldsLineBreak(credentials.password) || credentials.user.empty())
            Fail("the user name or password is empty or holds a line break");
        Send("AUTHINFO USER " + credentials.user + "\r\n");
        NntpStatus status = ReadStatus();
        // A server may accept the user name alone, in which case the password is never sent.
        if (status.code == NntpCode::PasswordRequired) {
            Send("AUTHINFO PASS " + credentials.password + "\r\n");
            status = ReadStatus();
        }
        if (status.code == NntpCode::AuthenticationAccepted) {
            // A login can change what the server offers, so the earlier list is replaced.
            AskCapabilities();
            return;
        }
        if (status.code == NntpCode::AuthenticationFailed) {
            std::optional<NewsCredentials> other;
            // With kMaxRefusals at 3, the first and second refusals ask for another pair and the
            // third ends it, so at most three pairs are tried.
            if (++refusals < kMaxRefusals)
                other = Ask(true, true);
            if (!other)
                Fail("refused the user name or password", NewsError::Hint::CredentialsRejected);
            credentials = std::move(*other);
            continue;
        }
        if (status.code == NntpCode::EncryptionRequired)
            Fail("takes a password over an encrypted connection only", NewsError::Hint::UseTls);
        if (status.code == NntpCode::AuthenticationOutOfSequence || status.code == NntpCode::CommandUnavailable)
            Fail("does not take a user name and password now: " + Shown(status.text));
        Unexpected("AUTHINFO", status);
    }
}

void NntpSession::AuthenticateOnDemand()
{
    // Once set, demanded_ ends the retry loops of SelectGroup and Request: a server that demands a
    // login again after accepting one fails here and is not asked forever.
    if (demanded_)
        Fail("still wants a user name and password", NewsError::Hint::CredentialsNeeded);
    demanded_ = true;
    // Tested before the callback is asked, so no password is requested that could not be sent.
    if (!connection_.Encrypted())
        Fail("wants a user name and password, which go over TLS only", NewsError::Hint::CredentialsNeededOverTls);
    const auto credentials = Ask(true, false);
    if (!credentials)
        Fail("wants a user name and password", NewsError::Hint::CredentialsNeeded);
    Authenticate(*credentials);
}

GroupStatus NntpSession::SelectGroup(std::string_view group, bool listed)
{
    for (;;) {
        SendGroup(group);
        if (const auto status = ReadGroupReply(group, listed))
            return *status;
        AuthenticateOnDemand();
    }
}

// Nothing is sent yet. The reply has to be taken with ReadGroupReply before that of a command sent
// after it.
void NntpSession::SendGroup(std::string_view group)
{
    held_.append("GROUP ").append(group).append("\r\n");
}

// Returns nothing when the server wants a login first; the caller then has to authenticate and
// send GROUP again.
std::optional<GroupStatus> NntpSession::ReadGroupReply(std::string_view name, bool listed)
{
    const NntpStatus status = ReadStatus();
    if (status.code == NntpCode::GroupSelected) {
        auto group = ParseGroupStatus(status.text);
        if (!group)
            Fail("sent a reply to GROUP that is not one: " + Shown(status.text));
        if (!Consistent(*group))
            Fail("sent a reply to GROUP whose numbers do not fit together: " + Shown(status.text));
        // Article numbers begin at 1; an empty group's marks may be anything.
        group->low = std::max<std::uint64_t>(group->low, 1);
        // Empty groups all come out as low 1 and high 0, a range without numbers, whatever marks
        // the server gave.
        if (group->count == 0 || group->high < group->low)
            group = GroupStatus{0, 1, 0};
        return group;
    }
    if (status.code == NntpCode::NoSuchGroup)
        Fail(listed ? "listed the group, but has no group of that name" : "has no group " + Shown(name));
    if (status.code == NntpCode::AuthenticationRequired)
        return std::nullopt;
    if (status.code == NntpCode::EncryptionRequired)
        Fail("serves this group over an encrypted connection only", NewsError::Hint::UseTls);
    Unexpected("GROUP", status);
}

// The returned status may be an error; only the demand for a login is handled here, by sending the
// same command once more after it.
NntpStatus NntpSession::Request(const std::string& command)
{
    for (;;) {
        Send(command);
        const NntpStatus status = ReadStatus();
        if (status.code != NntpCode::AuthenticationRequired)
            return status;
        AuthenticateOnDemand();
    }
}

void NntpSession::StartListing(std::string_view wildmat)
{
    NntpStatus status = Request("LIST ACTIVE " + std::string(wildmat) + "\r\n");
    // Captures status by reference, so the later call judges the second reply, not the first.
    const auto refused = [&] {
        return status.code == NntpCode::UnknownCommand || status.code == NntpCode::SyntaxError ||
               status.code == NntpCode::FeatureNotSupported;
    };
    // A server may know LIST ACTIVE without a wildmat, or one older than RFC
    // 3977 only LIST, which gives the same lines (RFC 977).
    if (refused())
        status = Request(capabilitiesKnown_ ? "LIST ACTIVE\r\n" : "LIST\r\n");
    // The lines of the list are still unread and are the caller's to take, up to the closing dot.
    if (status.code == NntpCode::InformationFollows)
        return;
    if (status.code == NntpCode::EncryptionRequired)
        Fail("lists its groups over an encrypted connection only", NewsError::Hint::UseTls);
    if (refused() || status.code == NntpCode::CommandUnavailable)
        Fail("does not list its groups: " + std::to_string(status.code) + " " + Shown(status.text));
    Unexpected("LIST ACTIVE", status);
}

void NntpSession::CompressWhereOffered()
{
    if (!capabilities_.compressDeflate)
        return;
    Send("COMPRESS DEFLATE\r\n");
    const NntpStatus status = ReadStatus();
    // Compression has to start before another line is read, since what follows this reply is
    // already compressed. The refusals below leave the connection uncompressed and usable.
    if (status.code == NntpCode::CompressionActive)
        connection_.StartCompression();
    else if (status.code != NntpCode::InternalFault && status.code != NntpCode::UnknownCommand &&
             status.code != NntpCode::SyntaxError && status.code != NntpCode::CommandUnavailable)
        Unexpected("COMPRESS", status);
}

void NntpSession::Close() noexcept
{
    try {
        // Goes straight to the connection, so a command still held is not sent. The server's reply
        // is not waited for.
        connection_.Send("QUIT\r\n");
    } catch (...) {
        // The count is complete; a server gone early changes nothing.
    }
    connection_.Close();
}
