#include "DaysTally.h"

#include <algorithm>
#include <cstring>

#include "Calendar.h"
#include "MailDate.h"
#include "PeriodCounts.h"

using namespace std::chrono;

namespace {

constexpr std::string_view kLateHour = "23";

std::int32_t DayNumber(sys_days day) noexcept
{
    return static_cast<std::int32_t>(day.time_since_epoch().count());
}

void AddToGroup(std::vector<LineGroup>& groups, LineShape shape, std::string_view line)
{
    const auto group = std::find_if(groups.begin(), groups.end(), [shape](const LineGroup& g) { return g.shape == shape; });
    if (group != groups.end())
        ++group->lines;
    else
        groups.push_back(LineGroup{shape, 1, std::string(line.substr(0, LineGroup::kShownSize))});
}

// later's groups follow groups' in the file: a shape groups already has keeps
// its first line.
void MergeGroups(std::vector<LineGroup>& groups, std::vector<LineGroup>& later)
{
    for (LineGroup& group : later) {
        const auto mine =
            std::find_if(groups.begin(), groups.end(), [&](const LineGroup& g) { return g.shape == group.shape; });
        if (mine != groups.end())
            mine->lines += group.lines;
        else
            groups.push_back(std::move(group));
    }
}

// Why a line that the text rules match to no day does not match, judged from
// how the date reader reads the text after "Date:".
LineShape ShapeAsWritten(std::string_view field) noexcept
{
    const MailDate date = ReadMailDate(field);
    switch (date.shape) {
    case DateShape::Ctime:
        return LineShape::OtherOrder;
    case DateShape::Mail:
    case DateShape::NoZone:
    case DateShape::UnknownZone:
        return date.yearDigits != 4 ? LineShape::ShortYear : LineShape::OtherLayout;
    case DateShape::WrongWeekday:
        return LineShape::WrongWeekday;
    case DateShape::NoSuchDate:
        return LineShape::NoSuchDate;
    case DateShape::Other:
        break;
    }
    return LineShape::Other;
}

LineShape ShapeByClock(DateShape shape) noexcept
{
    switch (shape) {
    case DateShape::NoZone:
        return LineShape::NoZone;
    case DateShape::UnknownZone:
        return LineShape::UnknownZone;
    case DateShape::WrongWeekday:
        return LineShape::WrongWeekday;
    case DateShape::NoSuchDate:
        return LineShape::NoSuchDate;
    default:
        return LineShape::Other;
    }
}

std::int64_t Lines(const std::vector<LineGroup>& groups) noexcept
{
    std::int64_t lines = 0;
    for (const LineGroup& group : groups)
        lines += group.lines;
    return lines;
}

}  // namespace

std::string_view DescribeShape(LineShape shape) noexcept
{
    switch (shape) {
    case LineShape::OtherOrder:
        return "the date in another order";
    case LineShape::ShortYear:
        return "a year of two or three digits";
    case LineShape::WrongWeekday:
        return "a weekday that does not fit the date";
    case LineShape::NoSuchDate:
        return "a date or time that does not exist";
    case LineShape::OtherLayout:
        return "a date laid out otherwise";
    case LineShape::NoZone:
        return "no time zone";
    case LineShape::UnknownZone:
        return "a time zone that mail does not define";
    case LineShape::Other:
        break;
    }
    return "no date that can be read";
}

std::int64_t DaysOverview::UnmatchedLines() const noexcept
{
    return Lines(unmatched);
}

std::int64_t DaysOverview::UnreadableLines() const noexcept
{
    return Lines(unreadable);
}

DaysTally::DaysTally(const ClockZone& zone) : zone_(zone), clock_(std::in_place, zone) {}

std::unique_ptr<DateLineAccumulator> DaysTally::Fresh() const
{
    return zone_ ? std::make_unique<DaysTally>(*zone_) : std::make_unique<DaysTally>();
}

DaysTally::Figures& DaysTally::On(sys_days day)
{
    const std::int32_t number = DayNumber(day);
    if (!last_ || lastDay_ != number) {
        last_ = &days_[number];
        lastDay_ = number;
    }
    return *last_;
}

void DaysTally::Add(const DateLineText& line)
{
    ++dateLines_;
    const std::string_view firstLine = line.FirstLine();
    if (!AddAsWritten(firstLine))
        AddToGroup(unmatched_, ShapeAsWritten(firstLine.substr(DateLineText::kPrefix.size())), firstLine);
    if (clock_)
        AddByClock(line);
}

template <class Parse>
std::optional<sys_days> DaysTally::LastDay::Of(std::string_view date, Parse parse)
{
    if (date.size() != size || (size != 0 && std::memcmp(date.data(), text, size) != 0)) {
        if (date.size() > sizeof text) {
            size = SIZE_MAX;
            return parse(date);
        }
        size = date.size();
        if (size != 0)
            std::memcpy(text, date.data(), size);
        day = parse(date);
    }
    return day;
}

bool DaysTally::AddAsWritten(std::string_view text)
{
    // A line adds to day X as the counts would with X typed: once per key it
    // matches. Its eleven-to-eleven figure goes to X, or to the day after X
    // when its hour is 23, where X is that day's previous day.
    const DateLine line(text);
    bool matched = false;
    const auto add = [&](std::optional<sys_days> day, std::string_view hour) {
        if (!day)
            return;
        matched = true;
        On(*day).asWritten.midnightToMidnight += 1;
        const sys_days elevenDay = hour == kLateHour ? *day + days(1) : *day;
        if (IsWritableDay(elevenDay))
            On(elevenDay).asWritten.elevenToEleven += 1;
    };
    add(lastWithWeekday_.Of(line.DateWithWeekday(), ParseDayWithWeekday), line.HourAfterWeekdayDate());
    add(lastWithoutWeekday_.Of(line.DateWithoutWeekday(), ParseDayWithoutWeekday), line.HourAfterShortDate());
    return matched;
}

void DaysTally::AddByClock(const DateLineText& line)
{
    const MailDate date = ReadMailDate(line.Field());
    if (!IsRead(date.shape)) {
        AddToGroup(unreadable_, ShapeByClock(date.shape), line.text);
        return;
    }
    const LocalClock::DayAndHour local = clock_->At(date.instant);
    if (!IsWritableDay(local.day)) {
        AddToGroup(unreadable_, LineShape::NoSuchDate, line.text);
        return;
    }
    if (date.readAsUtc)
        ++readAsUtc_;
    On(local.day).byClock.midnightToMidnight += 1;
    const sys_days elevenDay = local.hour == 23 ? local.day + days(1) : local.day;
    if (IsWritableDay(elevenDay))
        On(elevenDay).byClock.elevenToEleven += 1;
}

void DaysTally::Merge(DateLineAccumulator& later)
{
    auto& other = static_cast<DaysTally&>(later);
    for (const auto& [day, figures] : other.days_) {
        Figures& mine = days_[day];
        mine.asWritten.midnightToMidnight += figures.asWritten.midnightToMidnight;
        mine.asWritten.elevenToEleven += figures.asWritten.elevenToEleven;
        mine.byClock.midnightToMidnight += figures.byClock.midnightToMidnight;
        mine.byClock.elevenToEleven += figures.byClock.elevenToEleven;
    }
    last_ = nullptr;
    dateLines_ += other.dateLines_;
    MergeGroups(unmatched_, other.unmatched_);
    MergeGroups(unreadable_, other.unreadable_);
    readAsUtc_ += other.readAsUtc_;
}

DaysOverview DaysTally::Result() const
{
    DaysOverview overview;
    overview.dateLines = dateLines_;
    overview.unmatched = unmatched_;
    overview.zone = zone_;
    overview.unreadable = unreadable_;
    overview.readAsUtc = readAsUtc_;

    std::vector<std::int32_t> numbers;
    numbers.reserve(days_.size());
    for (const auto& entry : days_)
        numbers.push_back(entry.first);
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0 && numbers[i] - numbers[i - 1] <= DaysOverview::kLongestQuietStretch + 1) {
            for (std::int32_t quiet = numbers[i - 1] + 1; quiet < numbers[i]; ++quiet)
                overview.days.push_back(DayRow{sys_days(days(quiet)), {}, {}});
        }
        const Figures& figures = days_.at(numbers[i]);
        overview.days.push_back(DayRow{sys_days(days(numbers[i])), figures.asWritten, figures.byClock});
    }
    return overview;
}

DaysOverview CountDays(ByteSource& source, const ScanControl& control)
{
    DaysTally tally;
    ScanDateLines(source, tally, control);
    return tally.Result();
}

DaysOverview CountDays(ByteSource& source, const ClockZone& zone, const ScanControl& control)
{
    DaysTally tally(zone);
    ScanDateLines(source, tally, control);
    return tally.Result();
}
