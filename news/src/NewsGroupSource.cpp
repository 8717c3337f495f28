#include "NewsGroupSource.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>

#include "NewsCache.h"
#include "NewsError.h"
#include "NntpConnection.h"
#include "NntpReply.h"
#include "PrintableText.h"

namespace {

// Articles asked for by one command, and commands sent before the replies to
// the first come back: enough to keep a distant server busy, few enough that
// a failure wastes little.
constexpr std::uint64_t kRangeArticles = 5000;
constexpr std::size_t kInFlight = 4;
// A capability list longer than this is not one.
constexpr std::size_t kMaxCapabilityBytes = 64 * 1024;
// Refusals of credentials before the count gives up.
constexpr int kMaxRefusals = 3;

// A server's text, safe to show and short enough to read.
std::string Shown(std::string_view text)
{
    constexpr std::size_t kShown = 200;
    return PrintableText(text.substr(0, kShown)) + (text.size() > kShown ? "..." : "");
}

bool HoldsLineBreak(std::string_view text) noexcept
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

class NewsGroupSource::Session {
public:
    Session(const NewsAddress& address, const NewsSettings& settings, std::stop_token stop)
        : address_(address), settings_(settings), stop_(stop),
          connection_(address, {settings.timeout, settings.extraCertificates, std::move(stop)})
    {
    }

    // Connects and selects the group; returns how many articles it holds.
    std::uint64_t Start()
    {
        connection_.Connect();
        const NntpStatus greeting = ReadStatus();
        if (greeting.code == 400)
            connection_.Fail("is not serving now: " + Shown(greeting.text));
        if (greeting.code == 502)
            connection_.Fail("refuses the connection: " + Shown(greeting.text));
        if (greeting.code != 200 && greeting.code != 201)
            Unexpected("the connection", greeting);
        AskCapabilities();
        if (!capabilitiesKnown_ || (capabilities_.modeReader && !capabilities_.reader))
            ModeReader();
        if (address_.security == NewsAddress::Security::StartTlsWhereOffered && capabilities_.startTls)
            StartTls();
        if (connection_.Encrypted() && capabilities_.authinfoUser) {
            if (const auto credentials = Ask(false, false))
                Authenticate(*credentials);
        }
        SelectGroup();
        if (capabilities_.compressDeflate)
            Compress();
        PlanFetching();
        return group_.count;
    }

    // The next article: its number and Date field, from the cache first, then
    // from the server. False after the last.
    bool Next(std::string_view& date, bool& fromCache)
    {
        if (cache_ && NextFromCache(date)) {
            fromCache = true;
            return true;
        }
        fromCache = false;
        return NextFromServer(date);
    }

    // Keeps what was read for the next count and says goodbye.
    void Finish() noexcept
    {
        if (writer_)
            writer_->Commit(group_.high);
        try {
            connection_.Send("QUIT\r\n");
        } catch (...) {
            // The count is complete; a server gone early changes nothing.
        }
        connection_.Close();
    }

private:
    enum class Command { Over, Hdr, Xover, Xhdr };

    struct Range {
        std::uint64_t from;
        std::uint64_t to;
    };

    NntpStatus ReadStatus()
    {
        const std::string_view line = connection_.ReadLine();
        const auto status = ParseStatus(line);
        if (!status)
            connection_.Fail("sent a reply that is not one: " + Shown(line));
        statusText_.assign(status->text);
        return {status->code, statusText_};
    }

    [[noreturn]] void Unexpected(std::string_view after, const NntpStatus& status)
    {
        connection_.Fail("answered " + std::string(after) + " with " + std::to_string(status.code) + " " +
                         Shown(status.text));
    }

    void Send(std::string_view command) { connection_.Send(command); }

    void AskCapabilities()
    {
        Send("CAPABILITIES\r\n");
        const NntpStatus status = ReadStatus();
        if (status.code == 500 || status.code == 501) {
            // A server older than RFC 3977: XOVER is what it may have.
            capabilitiesKnown_ = false;
            capabilities_ = {};
            return;
        }
        if (status.code != 101)
            Unexpected("CAPABILITIES", status);
        std::vector<std::string> lines;
        std::size_t bytes = 0;
        for (auto line = Unstuffed(connection_.ReadLine()); line; line = Unstuffed(connection_.ReadLine())) {
            bytes += line->size();
            if (bytes > kMaxCapabilityBytes)
                connection_.Fail("sent a list of capabilities that does not end");
            lines.emplace_back(*line);
        }
        capabilities_ = ParseCapabilities(lines);
        capabilitiesKnown_ = true;
    }

    void ModeReader()
    {
        Send("MODE READER\r\n");
        const NntpStatus status = ReadStatus();
        if (status.code == 200 || status.code == 201) {
            if (capabilitiesKnown_)
                AskCapabilities();
            return;
        }
        if (!capabilitiesKnown_ && (status.code == 500 || status.code == 501))
            return;  // an old server that reads without it
        if (status.code == 502)
            connection_.Fail("does not serve newsreaders: " + Shown(status.text));
        Unexpected("MODE READER", status);
    }

    void StartTls()
    {
        Send("STARTTLS\r\n");
        const NntpStatus status = ReadStatus();
        if (status.code != 382)
            connection_.Fail("offered TLS but could not start it: " + std::to_string(status.code) + " " +
                             Shown(status.text));
        connection_.StartTls();
        // What the server said before TLS may have been changed on the way.
        AskCapabilities();
    }

    std::optional<NewsCredentials> Ask(bool demanded, bool rejected)
    {
        if (!settings_.credentials)
            return std::nullopt;
        return settings_.credentials({address_.host, address_.port, address_.Server(), demanded, rejected, stop_});
    }

    void Authenticate(NewsCredentials credentials)
    {
        for (int refusals = 0;;) {
            if (HoldsLineBreak(credentials.user) || HoldsLineBreak(credentials.password) || credentials.user.empty())
                connection_.Fail("the user name or password is empty or holds a line break");
            Send("AUTHINFO USER " + credentials.user + "\r\n");
            NntpStatus status = ReadStatus();
            if (status.code == 381) {
                Send("AUTHINFO PASS " + credentials.password + "\r\n");
                status = ReadStatus();
            }
            if (status.code == 281) {
                AskCapabilities();
                return;
            }
            if (status.code == 481) {
                std::optional<NewsCredentials> other;
                if (++refusals < kMaxRefusals)
                    other = Ask(true, true);
                if (!other)
                    connection_.Fail("refused the user name or password", NewsError::Hint::CredentialsRejected);
                credentials = std::move(*other);
                continue;
            }
            if (status.code == 483)
                connection_.Fail("takes a password over an encrypted connection only", NewsError::Hint::UseTls);
            if (status.code == 482 || status.code == 502)
                connection_.Fail("does not take a user name and password now: " + Shown(status.text));
            Unexpected("AUTHINFO", status);
        }
    }

    // The server refuses to go on without credentials.
    void AuthenticateOnDemand()
    {
        if (demanded_)
            connection_.Fail("still wants a user name and password", NewsError::Hint::CredentialsNeeded);
        demanded_ = true;
        if (!connection_.Encrypted())
            connection_.Fail("wants a user name and password, which go over TLS only",
                             NewsError::Hint::CredentialsNeededOverTls);
        const auto credentials = Ask(true, false);
        if (!credentials)
            connection_.Fail("wants a user name and password", NewsError::Hint::CredentialsNeeded);
        Authenticate(*credentials);
    }

    void SelectGroup()
    {
        for (;;) {
            Send("GROUP " + address_.group + "\r\n");
            const NntpStatus status = ReadStatus();
            if (status.code == 211) {
                const auto group = ParseGroupStatus(status.text);
                if (!group)
                    connection_.Fail("sent a reply to GROUP that is not one: " + Shown(status.text));
                group_ = *group;
                return;
            }
            if (status.code == 411)
                connection_.Fail("has no group " + Shown(address_.group));
            if (status.code == 480) {
                AuthenticateOnDemand();
                continue;
            }
            if (status.code == 483)
                connection_.Fail("serves this group over an encrypted connection only", NewsError::Hint::UseTls);
            Unexpected("GROUP", status);
        }
    }

    void Compress()
    {
        Send("COMPRESS DEFLATE\r\n");
        const NntpStatus status = ReadStatus();
        if (status.code == 206)
            connection_.StartCompression();
        else if (status.code != 403 && status.code != 500 && status.code != 501 && status.code != 502)
            Unexpected("COMPRESS", status);
    }

    void PlanFetching()
    {
        // Article numbers begin at 1; an empty group's marks may be anything.
        group_.low = std::max<std::uint64_t>(group_.low, 1);
        if (group_.count == 0 || group_.high < group_.low)
            group_ = {0, 1, 0};
        if (!settings_.cacheFolder.empty()) {
            if (!settings_.refresh)
                cache_ = NewsCache::Reader::Open(
                    NewsCache::FileFor(settings_.cacheFolder, address_.Server(), address_.group), address_.Server(),
                    address_.group);
            // A group whose numbers went back was renumbered: what was kept is of no use.
            if (cache_ && cache_->Through() > group_.high)
                cache_.reset();
            writer_.emplace(settings_.cacheFolder, address_.Server(), address_.group);
        }
        next_ = std::max(group_.low, cache_ ? cache_->Through() + 1 : 0);
        const std::uint64_t span = group_.high >= group_.low ? group_.high - group_.low + 1 : 0;
        // Numbers spread thin (articles expired or cancelled) get wider
        // ranges, so that each command still brings some kRangeArticles.
        width_ = std::max(kRangeArticles, span / std::max<std::uint64_t>(1, group_.count / kRangeArticles));
        if (capabilitiesKnown_ && !capabilities_.over && !capabilities_.hdr)
            connection_.Fail("gives no overview: it offers neither OVER nor HDR");
        // HDR Date brings the Date fields alone, a fifth of the overview's
        // bytes, and INN gives it several times faster than OVER.
        command_ = !capabilitiesKnown_ ? Command::Xover : capabilities_.hdr ? Command::Hdr : Command::Over;
    }

    bool NextFromCache(std::string_view& date)
    {
        std::uint64_t number = 0;
        try {
            while (cache_->Next(number, cachedDate_)) {
                if (number < group_.low)
                    continue;  // expired on the server since
                writer_->Add(number, cachedDate_);
                date = cachedDate_;
                return true;
            }
        } catch (const std::runtime_error&) {
            connection_.Fail("the dates kept from an earlier count cannot be read; counting again fetches them anew");
        }
        cache_.reset();
        return false;
    }

    static constexpr std::string_view Name(Command command) noexcept
    {
        switch (command) {
        case Command::Over:
            return "OVER";
        case Command::Hdr:
            return "HDR Date";
        case Command::Xover:
            return "XOVER";
        case Command::Xhdr:
            return "XHDR Date";
        }
        return "";
    }

    static constexpr int Expected(Command command) noexcept
    {
        switch (command) {
        case Command::Over:
        case Command::Xover:
            return 224;
        case Command::Hdr:
            return 225;
        case Command::Xhdr:
            return 221;
        }
        return 0;
    }

    // Sends commands for the next ranges, up to kInFlight unanswered; only
    // one until the server has shown that it knows the command.
    void SendRanges()
    {
        std::string commands;
        const std::size_t limit = commandKnown_ ? kInFlight : 1;
        while (inFlight_.size() < limit && next_ <= group_.high) {
            const std::uint64_t to = group_.high - next_ < width_ ? group_.high : next_ + width_ - 1;
            commands.append(Name(command_)).append(" ").append(std::to_string(next_)).append("-");
            commands.append(std::to_string(to)).append("\r\n");
            inFlight_.push_back({next_, to});
            next_ = to + 1;
        }
        if (!commands.empty())
            Send(commands);
    }

    bool NextFromServer(std::string_view& date)
    {
        for (;;) {
            if (!inReply_) {
                if (inFlight_.empty() && next_ > group_.high)
                    return false;
                SendRanges();
                const NntpStatus status = ReadStatus();
                if (status.code == Expected(command_)) {
                    inReply_ = commandKnown_ = true;
                    last_ = inFlight_.front().from - 1;
                    continue;
                }
                if (status.code == 423 || status.code == 420) {
                    // No article in the range.
                    commandKnown_ = true;
                    inFlight_.pop_front();
                    continue;
                }
                if (!commandKnown_ && (status.code == 500 || status.code == 501 || status.code == 503) &&
                    (command_ == Command::Xover || (command_ == Command::Hdr && capabilities_.over))) {
                    command_ = command_ == Command::Xover ? Command::Xhdr : Command::Over;
                    next_ = inFlight_.front().from;
                    inFlight_.clear();
                    continue;
                }
                Unexpected(Name(command_), status);
            }
            const std::string_view line = connection_.ReadLine();
            const auto content = Unstuffed(line);
            if (!content) {
                inReply_ = false;
                inFlight_.pop_front();
                continue;
            }
            const auto entry = command_ == Command::Over || command_ == Command::Xover ? ParseOverviewLine(*content)
                                                                                        : ParseHeaderLine(*content);
            const Range& range = inFlight_.front();
            if (!entry || entry->number <= last_ || entry->number > range.to)
                connection_.Fail("sent a malformed overview line: " + Shown(line));
            last_ = entry->number;
            date = entry->date.substr(0, NewsCache::kMaxDateBytes);
            if (writer_)
                writer_->Add(entry->number, date);
            return true;
        }
    }

    NewsAddress address_;
    NewsSettings settings_;
    std::stop_token stop_;  // the count's, which a wait for credentials hears too
    NntpConnection connection_;
    NntpCapabilities capabilities_;
    bool capabilitiesKnown_ = false;  // false: the server does not know CAPABILITIES
    bool demanded_ = false;           // the server has refused to go on without credentials
    std::string statusText_;          // the text of the last status line
    GroupStatus group_;
    std::optional<NewsCache::Reader> cache_;   // the records not yet read, while there are any
    std::optional<NewsCache::Writer> writer_;  // none without a cache folder
    std::string cachedDate_;                   // the last date read from the cache
    Command command_ = Command::Over;
    bool commandKnown_ = false;       // the server has answered command_ as it should
    std::uint64_t next_ = 0;          // the first number not yet asked for
    std::uint64_t width_ = kRangeArticles;  // numbers per command
    std::deque<Range> inFlight_;      // asked for, reply not yet read to its end; the first is being read
    bool inReply_ = false;            // reading the lines of the reply to inFlight_.front()
    std::uint64_t last_ = 0;          // the number of the last article of the reply being read
};

NewsSettings DefaultNewsSettings()
{
    NewsSettings settings;
    settings.credentials = NetrcCredentials();
    if (const char* extra = std::getenv("TALLYWICK_CA_FILE"))
        settings.extraCertificates = extra;
    settings.cacheFolder = NewsCache::DefaultFolder();
    return settings;
}

NewsGroupSource::NewsGroupSource(NewsAddress address, NewsSettings settings)
    : address_(std::move(address)), settings_(std::move(settings))
{
}

NewsGroupSource::~NewsGroupSource() = default;

SourceNotes NewsGroupSource::Scan(DateLineAccumulator& accumulator, const ScanControl& control)
{
    // Progress is told every so many articles: often enough to move a bar
    // smoothly, seldom enough to cost nothing.
    constexpr std::int64_t kProgressEvery = 256;
    tally_ = {};
    Session session(address_, settings_, control.stop);
    std::int64_t total = static_cast<std::int64_t>(session.Start());
    const auto tell = [&] {
        if (control.progress)
            control.progress({tally_.articles, std::max(total, tally_.articles), ScanProgress::Unit::Articles});
    };
    tell();
    std::string_view date;
    bool fromCache = false;
    while (session.Next(date, fromCache)) {
        ++tally_.articles;
        tally_.fromCache += fromCache;
        if (!AddDateField(accumulator, date))
            ++tally_.withoutDate;
        if (tally_.articles % kProgressEvery == 0)
            tell();
    }
    session.Finish();
    tell();
    SourceNotes notes;
    notes.withoutDate = tally_.withoutDate;
    return notes;
}
