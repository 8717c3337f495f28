/*
 * Counts posts per calendar day in one pass over the date lines, midnight to midnight and eleven
 * to eleven, and writes the result as CSV. CountDays hands an empty DaysTally to ScanDateLines;
 * the tally parses a line's date strictly into a day number and adds to a map under that key.
 * Merge joins tallies of consecutive stretches, and Result turns the unordered map into rows in
 * day order. Because keys are numbers, the next day is a plain + 1, even across a year's end.
 */
#include "DaysOverview.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "DateLineScan.h"
#include "PeriodCounts.h"

namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // from day 0
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Must equal the constant of the same name in PeriodCounts.cpp, or these eleven-to-eleven figures
// would part from those of CountElevenToEleven.
constexpr std::string_view kLateHour = "23";

// Days since 1 Jan 1970 of a proleptic Gregorian date (H. Hinnant's algorithm).
DayNumber DaysFromCivil(int year, int month, int day) noexcept
{
    // January and February count as months 10 and 11 of the year before, which puts a leap day
    // last in its year. For 1 Jan 1970: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra
    // 135080, and 584388 + 135080 - 719468 = 0.
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    int year;
    int month;
    int day;
};

CivilDate CivilFromDays(DayNumber days) noexcept
{
    days += 719468;
    // Integer division rounds toward zero; taking off 146096 first makes it round down, so
    // dayOfEra is never negative.
    const int era = (days >= 0 ? days : days - 146096) / 146097;
    const int dayOfEra = days - era * 146097;
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

int Weekday(DayNumber day) noexcept
{
    // The remainder takes the sign of day: day -1 gives -1, and adding 7 makes it 6, "Wed",
    // instead of an index before the table.
    return ((day % 7) + 7) % 7;
}

// Takes no sign or blank, and gives 0 for empty text. Overflow is not checked: the callers here
// pass two or four characters.
std::optional<int> Digits(std::string_view text)
{
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

int DaysInMonth(int year, int month) noexcept
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

constexpr DayNumber kFirstWritableDay = -719528;  // 1 Jan 0000
constexpr DayNumber kLastWritableDay = 2932896;   // 31 Dec 9999

}  // namespace

std::optional<DayNumber> ParseDayWithoutWeekday(std::string_view text)
{
    if (text.size() != 11 || text[2] != ' ' || text[6] != ' ')
        return std::nullopt;
    const auto day = Digits(text.substr(0, 2));
    const auto year = Digits(text.substr(7, 4));
    const auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(3, 3));
    if (!day || !year || month == kMonths.end())
        return std::nullopt;
    const int monthNumber = static_cast<int>(month - kMonths.begin()) + 1;
    if (*day < 1 || *day > DaysInMonth(*year, monthNumber))
        return std::nullopt;
    return DaysFromCivil(*year, monthNumber, *day);
}

std::optional<DayNumber> ParseDayWithWeekday(std::string_view text)
{
    if (text.size() != 16 || text.substr(3, 2) != ", ")
        return std::nullopt;
    const auto day = ParseDayWithoutWeekday(text.substr(5));
    // Testing day first keeps an empty optional from being read. "Fri, 06 Apr 2001" is day 11418,
    // and 11418 % 7 = 1 gives "Fri"; the same date with "Mon" is refused.
    if (!day || kWeekdays[static_cast<std::size_t>(Weekday(*day))] != text.substr(0, 3))
        return std::nullopt;
    return day;
}

bool IsWritableDay(DayNumber day) noexcept
{
    return day >= kFirstWritableDay && day <= kLastWritableDay;
}

std::string FormatDay(DayNumber day)
{
    const CivilDate date = CivilFromDays(day);
    char text[32];
    // %s needs a terminating NUL, which data() has here only because each table entry views a
    // whole string literal.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d", kWeekdays[static_cast<std::size_t>(Weekday(day))].data(),
                  date.day, kMonths[static_cast<std::size_t>(date.month - 1)].data(), date.year);
    return text;
}

void DaysTally::operator()(std::string_view head)
{
    // A line adds to day X as the counts would with X typed: once per key it
    // matches. Its eleven-to-eleven figure goes to X, or to the day after X
    // when its hour is 23, where X is that day's previous day.
    const DateLine line(head);
    bool matched = false;
    const auto add = [&](std::optional<DayNumber> day, std::string_view hour) {
        if (!day)
            return;
        matched = true;
        figures_[*day].midnight += 1;
        const DayNumber elevenDay = hour == kLateHour ? *day + 1 : *day;
        // A line from 23:00 on 31 Dec 9999 still counts for midnight, but its eleven-to-eleven day
        // would need a five-digit year, which FormatDay must not be given.
        if (IsWritableDay(elevenDay))
            figures_[elevenDay].eleven += 1;
    };
    add(ParseDayWithWeekday(line.DateWithWeekday()), line.HourAfterWeekdayDate());
    add(ParseDayWithoutWeekday(line.DateWithoutWeekday()), line.HourAfterShortDate());
    // The increment is reached only for a line that named no day, and only the first such head is
    // copied.
    if (!matched && unmatched_++ == 0)
        firstUnmatched_ = std::string(head);
}

void DaysTally::Merge(DaysTally&& later)
{
    for (const auto& [day, figures] : later.figures_) {
        Figures& mine = figures_[day];
        mine.midnight += figures.midnight;
        mine.eleven += figures.eleven;
    }
    // Must run before the counts are added: afterwards unmatched_ could be above 0 through later
    // alone, and its first head would be lost.
    if (unmatched_ == 0)
        firstUnmatched_ = std::move(later.firstUnmatched_);
    unmatched_ += later.unmatched_;
}

DaysOverview DaysTally::Result() const
{
    DaysOverview overview;
    overview.unmatchedLines = unmatched_;
    overview.firstUnmatched = firstUnmatched_;
    if (figures_.empty())
        return overview;
    const auto [first, last] = std::minmax_element(figures_.begin(), figures_.end(),
                                                   [](const auto& a, const auto& b) { return a.first < b.first; });
    overview.days.reserve(static_cast<std::size_t>(last->first - first->first) + 1);
    // Days absent from the map become zero rows: entries for 11418 and 11420 alone give three
    // rows. Using find rather than [] adds no entry, as a const method requires.
    for (DayNumber day = first->first; day <= last->first; ++day) {
        const auto found = figures_.find(day);
        overview.days.push_back(found == figures_.end() ? DayFigures{day, 0, 0}
                                                        : DayFigures{day, found->second.midnight, found->second.eleven});
    }
    return overview;
}

DaysOverview CountDays(TextLineReader& reader, ScanProgress* progress)
{
    return ScanDateLines(reader, DaysTally{}, progress).Result();
}

std::string DaysOverviewCsv(const DaysOverview& overview)
{
    std::string csv = "day,midnight_to_midnight,eleven_to_eleven\r\n";
    for (const DayFigures& row : overview.days) {
        csv += '"' + FormatDay(row.day) + "\"," + std::to_string(row.midnightToMidnight) + ',' +
               std::to_string(row.elevenToEleven) + "\r\n";
    }
    return csv;
}
