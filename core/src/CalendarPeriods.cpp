/*
 * Groups day rows into days, weeks, months or years, and names, formats and parses such periods.
 * PeriodHolding is the one place that decides where a period begins and ends: grouping, filling
 * gaps and checking typed periods all go through it. For a listing, GroupDays adds up the days
 * first, then ListedPeriods drops the periods without posts and puts empty rows back into short
 * gaps.
 */
#include "CalendarPeriods.h"

#include <algorithm>
#include <array>

#include "Calendar.h"

using namespace std::chrono;

namespace {

// Indexed by the value of CalendarPeriod and searched to get that value back, so the order must
// match the enumerators.
constexpr std::array<std::string_view, 4> kPeriodNames = {"day", "week", "month", "year"};

DayFigures Plus(const DayFigures& a, const DayFigures& b) noexcept
{
    return DayFigures{a.midnightToMidnight + b.midnightToMidnight, a.elevenToEleven + b.elevenToEleven};
}

bool HasPosts(const DayFigures& figures) noexcept
{
    return figures.midnightToMidnight != 0 || figures.elevenToEleven != 0;
}

// The first day of the month "Mon YYYY" names.
std::optional<sys_days> ParseMonth(std::string_view text) noexcept
{
    if (text.size() != 8)
        return std::nullopt;
    // Three characters here and eight from text fill the array exactly: "Jan 2024" becomes "01 Jan
    // 2024", and the day parser does the checking.
    char day[11] = {'0', '1', ' '};
    std::copy(text.begin(), text.end(), day + 3);
    return ParseDayWithoutWeekday(std::string_view(day, sizeof day));
}

std::optional<sys_days> ParseYear(std::string_view text) noexcept
{
    if (text.size() != 4)
        return std::nullopt;
    char day[11] = {'0', '1', ' ', 'J', 'a', 'n', ' '};
    std::copy(text.begin(), text.end(), day + 7);
    return ParseDayWithoutWeekday(std::string_view(day, sizeof day));
}

}  // namespace

std::string_view PeriodName(CalendarPeriod period) noexcept
{
    return kPeriodNames[static_cast<std::size_t>(period)];
}

std::optional<CalendarPeriod> PeriodNamed(std::string_view name) noexcept
{
    const auto found = std::find(kPeriodNames.begin(), kPeriodNames.end(), name);
    if (found == kPeriodNames.end())
        return std::nullopt;
    return static_cast<CalendarPeriod>(found - kPeriodNames.begin());
}

DaySpan PeriodHolding(sys_days day, CalendarPeriod period) noexcept
{
    DaySpan span{day, day};
    const year_month_day date(day);
    switch (period) {
    case CalendarPeriod::Day:
        break;
    case CalendarPeriod::Week:
        // The difference of two weekdays is 0 to 6 and never negative: Wednesday 3 Jan 2024 goes
        // back 2 days to 1 Jan, a Sunday goes back 6.
        span.first = day - (weekday(day) - Monday);
        span.last = span.first + days(6);
        break;
    case CalendarPeriod::Month:
        span.first = sys_days(date.year() / date.month() / 1);
        span.last = sys_days(date.year() / date.month() / last);
        break;
    case CalendarPeriod::Year:
        span.first = sys_days(date.year() / January / 1);
        span.last = sys_days(date.year() / December / 31);
        break;
    }
    // The ends of the writable range can cut a period short, so a span may hold fewer days than
    // its period has, and a week may begin on another day than Monday.
    return DaySpan{std::max(span.first, kFirstWritableDay), std::min(span.last, kLastWritableDay)};
}

std::string FormatPeriod(sys_days first, CalendarPeriod period)
{
    switch (period) {
    case CalendarPeriod::Month:
        return FormatMonth(first);
    case CalendarPeriod::Year:
        return FormatYear(first);
    default:
        return FormatDay(first);
    }
}

std::optional<sys_days> ParsePeriod(std::string_view text, CalendarPeriod period) noexcept
{
    std::optional<sys_days> first;
    switch (period) {
    case CalendarPeriod::Day:
    case CalendarPeriod::Week:
        first = ParseDayWithWeekday(text);
        break;
    case CalendarPeriod::Month:
        first = ParseMonth(text);
        break;
    case CalendarPeriod::Year:
        first = ParseYear(text);
        break;
    }
    // Only the first day of a period names it: for a week, the text of a Wednesday inside the
    // range is refused. A day outside the writable range fails as well, since clamping moves it.
    if (first && PeriodHolding(*first, period).first != *first)
        return std::nullopt;
    return first;
}

bool PeriodRow::HasPosts() const noexcept
{
    // The :: is needed: inside the class, the plain name finds this member, which takes no
    // figures.
    return ::HasPosts(asWritten) || ::HasPosts(byClock);
}

std::vector<GroupedDays> GroupDays(const std::vector<DayRow>& dayRows, CalendarPeriod period)
{
    std::vector<GroupedDays> groups;
    for (std::size_t i = 0; i < dayRows.size(); ++i) {
        const DayRow& day = dayRows[i];
        // Only the last group is looked at, so dayRows must be in increasing order of day. The
        // indexes kept in a group refer to dayRows and include both ends.
        if (!groups.empty() && groups.back().period.span.last >= day.day) {
            GroupedDays& group = groups.back();
            group.period.asWritten = Plus(group.period.asWritten, day.asWritten);
            group.period.byClock = Plus(group.period.byClock, day.byClock);
            group.lastDay = i;
        } else {
            groups.push_back(GroupedDays{PeriodRow{PeriodHolding(day.day, period), day.asWritten, day.byClock}, i, i});
        }
    }
    return groups;
}

std::vector<PeriodRow> ListedPeriods(const std::vector<PeriodRow>& periods, CalendarPeriod period)
{
    std::vector<PeriodRow> listed;
    listed.reserve(periods.size());
    // Points into periods, not into listed, whose rows may move when filled gaps take it past the
    // reserved size.
    const PeriodRow* before = nullptr;
    for (const PeriodRow& row : periods) {
        if (!row.HasPosts())
            continue;
        // Counts the days strictly between the two periods: from 10 Jan to 14 Jan it is 14 - 10 -
        // 1 = 3. A longer stretch than the limit gets no rows at all, and neither does the time
        // before the first period with posts.
        if (before && row.span.first - before->span.last - days(1) <= days(DaysOverview::kLongestQuietStretch)) {
            for (sys_days quiet = before->span.last + days(1); quiet < row.span.first;) {
                const DaySpan span = PeriodHolding(quiet, period);
                listed.push_back(PeriodRow{span, {}, {}});
                quiet = span.last + days(1);
            }
        }
        listed.push_back(row);
        before = &row;
    }
    return listed;
}

std::vector<PeriodRow> ListedPeriods(const DaysOverview& overview, CalendarPeriod period)
{
    std::vector<PeriodRow> grouped;
    for (GroupedDays& group : GroupDays(overview.days, period))
        grouped.push_back(group.period);
    return ListedPeriods(grouped, period);
}
