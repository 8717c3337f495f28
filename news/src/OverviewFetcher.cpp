#include "OverviewFetcher.h"

#include <algorithm>
#include <cstdint>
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

std::vector<std::optional<std::string>> OverviewFetcher::DatesOf(const std::vector<std::uint64_t>& numbers)
{
    for (const std::uint64_t number : numbers)
        pending_.push_back({number, number, true});
    return Collect(numbers);
}

bool OverviewFetcher::Ask(const std::vector<std::uint64_t>& numbers)
{
    if (!commandKnown_)
        return false;
    for (const std::uint64_t number : numbers)
        pending_.push_back({number, number, true});
    SendRanges();
    return true;
}

std::vector<std::optional<std::string>> OverviewFetcher::Collect(const std::vector<std::uint64_t>& numbers)
{
    std::vector<std::optional<std::string>> dates(numbers.size());
    std::uint64_t number = 0;
    std::string_view date;
    while (Next(number, date)) {
        const auto at = std::find(numbers.begin(), numbers.end(), number);
        dates[static_cast<std::size_t>(at - numbers.begin())] = std::string(date);
    }
    return dates;
}

void OverviewFetcher::Discard()
{
    for (; !inFlight_.empty(); inFlight_.pop_front()) {
        if (session_.ReadStatus().code == Expected(command_)) {
            while (Unstuffed(session_.ReadLine())) {
            }
        }
    }
    pending_.clear();
}

void OverviewFetcher::Start(std::uint64_t from, const GroupStatus& group, bool ids)
{
    if (ids && command_ == Command::Hdr && session_.Capabilities().over) {
        // The overview's lines hold the Message-IDs besides the dates.
        command_ = Command::Over;
        commandKnown_ = false;
    }
    from_ = next_ = from;
    high_ = group.high;
    received_ = 0;
    const std::uint64_t span = group.high >= group.low ? group.high - group.low + 1 : 0;
    // Numbers spread thin (articles expired or cancelled) get wider ranges,
    // so that each command still brings some kRangeArticles.
    width_ = std::max(kRangeArticles, span / std::max<std::uint64_t>(1, group.count / kRangeArticles));
}

void OverviewFetcher::SendRanges()
{
    std::string commands;
    const std::size_t limit = commandKnown_ ? kInFlight : 1;
    while (inFlight_.size() < limit && (!pending_.empty() || next_ <= high_)) {
        Range range{};
        if (!pending_.empty()) {
            range = pending_.front();
            pending_.pop_front();
        } else {
            range = {next_, high_ - next_ < width_ ? high_ : next_ + width_ - 1, false};
            next_ = range.to + 1;
        }
        commands.append(Name(command_)).append(" ").append(std::to_string(range.from)).append("-");
        commands.append(std::to_string(range.to)).append("\r\n");
        inFlight_.push_back(range);
    }
    if (!commands.empty())
        session_.Send(commands);
}

void OverviewFetcher::StartReply()
{
    const NntpStatus status = session_.ReadStatus();
    if (status.code == Expected(command_)) {
        inReply_ = commandKnown_ = true;
        inReplyArticles_ = 0;
        last_ = inFlight_.front().from - 1;
        return;
    }
    if (status.code == NntpCode::NoArticlesInRange || status.code == NntpCode::NoCurrentArticle) {
        commandKnown_ = true;
        Answered(0);
        return;
    }
    const bool refused = status.code == NntpCode::UnknownCommand || status.code == NntpCode::SyntaxError ||
                         status.code == NntpCode::FeatureNotSupported;
    if (!commandKnown_ && refused &&
        (command_ == Command::Xover || (command_ == Command::Hdr && session_.Capabilities().over))) {
        command_ = command_ == Command::Xover ? Command::Xhdr : Command::Over;
        // Only one command was in flight: it is asked again in the next form.
        const Range range = inFlight_.front();
        inFlight_.clear();
        if (range.single)
            pending_.push_front(range);
        else
            next_ = range.from;
        return;
    }
    session_.Unexpected(Name(command_), status);
}

namespace {

// About a * b / c, or the largest number when that does not fit.
std::uint64_t Scaled(std::uint64_t a, std::uint64_t b, std::uint64_t c) noexcept
{
    if (a <= UINT64_MAX / b)
        return a * b / c;
    const std::uint64_t quotient = a / c;
    return quotient > UINT64_MAX / b ? UINT64_MAX : quotient * b;
}

}  // namespace

void OverviewFetcher::Answered(std::uint64_t articles)
{
    const Range range = inFlight_.front();
    inFlight_.pop_front();
    if (range.single)
        return;
    // The next ranges are as wide as this one's articles say kRangeArticles
    // need; twice as wide after one that held none, so that a stretch
    // without articles takes a few commands, however long it is.
    const std::uint64_t asked = range.to - range.from + 1;
    const std::uint64_t wanted = articles == 0 ? Scaled(std::max(width_, asked), 2, 1)
                                               : Scaled(asked, kRangeArticles, articles);
    width_ = std::max(kRangeArticles, wanted);
}

bool OverviewFetcher::Next(std::uint64_t& number, std::string_view& date)
{
    std::string_view messageId;
    return Next(number, date, messageId);
}

bool OverviewFetcher::Next(std::uint64_t& number, std::string_view& date, std::string_view& messageId)
{
    for (;;) {
        if (!inReply_) {
            if (inFlight_.empty() && pending_.empty() && next_ > high_)
                break;
            SendRanges();
            StartReply();
            continue;
        }
        const std::string_view line = session_.ReadLine();
        const auto content = Unstuffed(line);
        if (!content) {
            inReply_ = false;
            Answered(inReplyArticles_);
            continue;
        }
        const auto entry = command_ == Command::Over || command_ == Command::Xover ? ParseOverviewLine(*content)
                                                                                    : ParseHeaderLine(*content);
        if (!entry || entry->number <= last_ || entry->number > inFlight_.front().to)
            session_.Fail("sent a malformed overview line: " + Shown(line));
        last_ = entry->number;
        ++inReplyArticles_;
        received_ += !inFlight_.front().single;
        number = entry->number;
        date = entry->date;
        messageId = entry->messageId;
        return true;
    }
    // RFC 3977 numbers a group's articles up to 2^31 - 1; a group that claims
    // more numbers than that and holds none of them is not one.
    constexpr std::uint64_t kMostNumbers = 2147483647;
    if (received_ == 0 && high_ >= from_ && high_ - from_ >= kMostNumbers)
        session_.Fail("claims articles " + std::to_string(from_) + "-" + std::to_string(high_) +
                      " but has none of them");
    return false;
}
