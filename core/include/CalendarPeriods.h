#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaysTally.h"

// Days taken together by longer stretches of the calendar: weeks from Monday
// to Sunday, months and years, each cut at 1 Jan 0000 and 31 Dec 9999, the
// days that can be written.
enum class CalendarPeriod : std::uint8_t { Day, Week, Month, Year };

// "day", "week", "month", "year": how the counter's --by and its CSV's first
// column name it.
std::string_view PeriodName(CalendarPeriod period) noexcept;
std::optional<CalendarPeriod> PeriodNamed(std::string_view name) noexcept;

// Days first to last, both included.
struct DaySpan {
    std::chrono::sys_days first;
    std::chrono::sys_days last;

    friend bool operator==(const DaySpan&, const DaySpan&) = default;
};

// The days of the period that holds day, which must be writable.
DaySpan PeriodHolding(std::chrono::sys_days day, CalendarPeriod period) noexcept;

// A period as the CSV names it, by its first day: a day or a week as days are
// written ("Mon, 02 Apr 2001"; the first week, cut, by "Sat, 01 Jan 0000"),
// a month "Apr 2001", a year "2001".
std::string FormatPeriod(std::chrono::sys_days first, CalendarPeriod period);

// The first day of the period that text names exactly as FormatPeriod writes
// it; nothing for any other text.
std::optional<std::chrono::sys_days> ParsePeriod(std::string_view text, CalendarPeriod period) noexcept;

// A period's figures: the sums of its days' figures.
struct PeriodRow {
    DaySpan span;
    DayFigures asWritten;
    DayFigures byClock;

    bool HasPosts() const noexcept;
};

// A period of days grouped by GroupDays, and which of the days it sums.
struct GroupedDays {
    PeriodRow period;
    std::size_t firstDay;  // days[firstDay] to days[lastDay]
    std::size_t lastDay;
};

// days (in date order) grouped into the periods that hold them: a period for
// each that holds one or more of them, in order, with their figures' sums.
std::vector<GroupedDays> GroupDays(const std::vector<DayRow>& days, CalendarPeriod period);

// The periods a table lists: those of periods (in date order) with posts,
// and between two of them the quiet periods, with 0, when these last at most
// DaysOverview::kLongestQuietStretch days together (up to 4 weeks, one month,
// never a year); a longer silence is left out. By day these are the days of
// DaysOverview. Quiet periods of periods are dropped first: which of them are
// listed depends only on the periods with posts, never on the days within,
// so that tables of parts sum to exactly the table of the whole.
std::vector<PeriodRow> ListedPeriods(const std::vector<PeriodRow>& periods, CalendarPeriod period);

// The periods the counter lists for overview.
std::vector<PeriodRow> ListedPeriods(const DaysOverview& overview, CalendarPeriod period);
