#include "OverviewFetcher.h"

#include <algorithm>
#include <string>

#include "NntpCode.h"
#include "NntpSession.h"

namespace {

// Articles asked for by one command, and commands sent before the replies to
// the first come back: enough to keep a distant server busy, few enough that
// a failure wastes little.
constexpr std::uint64_t kRangeArticles = 5000;
constexpr std::size_t kInFlight = 4;

}  // namespace

OverviewFetcher::OverviewFetcher(NntpSession& session) : session_(session)
{
    const bool known = session.CapabilitiesKnown();
    const NntpCapabilities& capabilities = session.Capabilities();
    if (known && !capabilities.over && !capabilities.hdr)
        session.Fail("gives no overview: it offers neither OVER nor HDR");
    // HDR Date brings the Date fields alone, a fifth of the overview's
    // bytes, and INN gives it several times faster than OVER.
    command_ = !known ? Command::Xover : capabilities.hdr ? Command::Hdr : Command::Over;
}

std::string_view OverviewFetcher::Name(Command command) noexcept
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

int OverviewFetcher::Expected(Command command) noexcept
{
    switch (command) {
    case Command::Over:
    case Command::Xover:
        return NntpCode::OverviewFollows;
    case Command::Hdr:
        return NntpCode::HeadersFollow;
    case Command::Xhdr:
        return NntpCode::XhdrFollows;
    }
    return 0;
}

void OverviewFetcher::Start(std::uint64_t from, const GroupStatus& group)
{
    next_ = from;
    high_ = group.high;
    const std::uint64_t span = group.high >= group.low ? group.high - group.low + 1 : 0;
    // Numbers spread thin (articles expired or cancelled) get wider ranges,
    // so that each command still brings some kRangeArticles.
    width_ = std::max(kRangeArticles, span / std::max<std::uint64_t>(1, group.count / kRangeArticles));
}

void OverviewFetcher::SendRanges()
{
    std::string commands;
    const std::size_t limit = commandKnown_ ? kInFlight : 1;
    while (inFlight_.size() < limit && next_ <= high_) {
        const std::uint64_t to = high_ - next_ < width_ ? high_ : next_ + width_ - 1;
        commands.append(Name(command_)).append(" ").append(std::to_string(next_)).append("-");
        commands.append(std::to_string(to)).append("\r\n");
        inFlight_.push_back({next_, to});
        next_ = to + 1;
    }
    if (!commands.empty())
        session_.Send(commands);
}

bool OverviewFetcher::StartReply()
{
    const NntpStatus status = session_.ReadStatus();
    if (status.code == Expected(command_)) {
        inReply_ = commandKnown_ = true;
        last_ = inFlight_.front().from - 1;
        return true;
    }
    if (status.code == NntpCode::NoArticlesInRange || status.code == NntpCode::NoCurrentArticle) {
        commandKnown_ = true;
        inFlight_.pop_front();
        return false;
    }
    const bool refused = status.code == NntpCode::UnknownCommand || status.code == NntpCode::SyntaxError ||
                         status.code == NntpCode::FeatureNotSupported;
    if (!commandKnown_ && refused &&
        (command_ == Command::Xover || (command_ == Command::Hdr && session_.Capabilities().over))) {
        command_ = command_ == Command::Xover ? Command::Xhdr : Command::Over;
        next_ = inFlight_.front().from;
        inFlight_.clear();
        return false;
    }
    session_.Unexpected(Name(command_), status);
}

bool OverviewFetcher::Next(std::uint64_t& number, std::string_view& date)
{
    for (;;) {
        if (!inReply_) {
            if (inFlight_.empty() && next_ > high_)
                return false;
            SendRanges();
            StartReply();
            continue;
        }
        const std::string_view line = session_.ReadLine();
        const auto content = Unstuffed(line);
        if (!content) {
            inReply_ = false;
            inFlight_.pop_front();
            continue;
        }
        const auto entry = command_ == Command::Over || command_ == Command::Xover ? ParseOverviewLine(*content)
                                                                                    : ParseHeaderLine(*content);
        if (!entry || entry->number <= last_ || entry->number > inFlight_.front().to)
            session_.Fail("sent a malformed overview line: " + Shown(line));
        last_ = entry->number;
        number = entry->number;
        date = entry->date;
        return true;
    }
}
