#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "Ascii.h"
#include "BytePattern.h"
#include "NameSet.h"

// A date and time as written, before any zone is applied.
struct DateFields {
    int weekday = -1;  // 0 for Sunday to 6 for Saturday (std::chrono::weekday::c_encoding); -1 when none is written
    unsigned day = 0;
    unsigned month = 0;  // 1 to 12
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;  // 60 for a leap second
};

// The day the fields write, when that day and the time of day exist (second
// 60 does); nothing otherwise. The weekday is not looked at.
inline std::optional<std::chrono::sys_days> ExistingDay(const DateFields& date) noexcept
{
    using namespace std::chrono;
    const year_month_day ymd{year{date.year}, month{date.month}, day{date.day}};
    if (!ymd.ok() || date.hour > 23 || date.minute > 59 || date.second > 60)
        return std::nullopt;
    return sys_days{ymd};
}

// Whether the weekday written, if any, is that of day.
inline bool WeekdayFits(const DateFields& date, std::chrono::sys_days day) noexcept
{
    return date.weekday < 0 || std::chrono::weekday{day}.c_encoding() == static_cast<unsigned>(date.weekday);
}

// The two layouts nearly every date comes in, read where each part stands:
// for these texts the same reading as the date reader's full one
// (ReadMailDate), in a fraction of its time. Names of weekdays and months in
// any case, the values as written (ExistingDay checks them).

// What archivers write, "Www Mmm dd hh:mm:ss yyyy" with single blanks and the
// day's tens a digit or a blank: the 24 bytes at p, which must all be readable.
// False, date untouched, for any other bytes.
inline bool ReadCtimeLayout(const char* p, DateFields& date) noexcept
{
    // Three words; the day's tens may be a blank.
    static constexpr BytePattern kNames("??? ??? ");
    static constexpr BytePattern kDayAndTime("?9 99:99");
    static constexpr BytePattern kSecondAndYear(":99 9999");
    if (!kNames.Fits(Load8(p)) || !kDayAndTime.Fits(Load8(p + 8)) ||
        !kSecondAndYear.Fits(Load8(p + 16)) || !(p[8] == ' ' || IsDigit(p[8])))
        return false;
    const int weekday = kWeekdaySet.IndexInAnyCase(NameKey(Load8(p)));
    const int month = kMonthSet.IndexInAnyCase(NameKey(Load8(p + 4)));
    if (weekday < 0 || month < 0)
        return false;
    date.weekday = weekday;
    date.month = static_cast<unsigned>(month) + 1;
    date.day = static_cast<unsigned>((p[8] == ' ' ? 0 : p[8] - '0') * 10 + (p[9] - '0'));
    date.hour = TwoDigits(p + 11);
    date.minute = TwoDigits(p + 14);
    date.second = TwoDigits(p + 17);
    date.year = TwoDigits(p + 20) * 100 + TwoDigits(p + 22);
    return true;
}

// What nearly every mail program writes, "[Www, ]d[d] Mmm yyyy hh:mm:ss "
// with single blanks, at the start of text: how many bytes it takes, the
// blank after the seconds included; 0, date untouched, for any other text.
inline std::size_t ReadMailLayout(std::string_view text, DateFields& date) noexcept
{
    // From the blank after the day, three words that overlap.
    static constexpr BytePattern kMonthAndYear(" ??? 999");
    static constexpr BytePattern kYearAndTime("9 99:99:");
    static constexpr BytePattern kTime("9:99:99 ");
    const char* p = text.data();
    std::size_t left = text.size();
    int weekday = -1;
    if (left >= 5 && p[3] == ',' && p[4] == ' ') {
        weekday = kWeekdaySet.IndexInAnyCase(NameKey(text));
        if (weekday < 0)
            return 0;
        p += 5;
        left -= 5;
    }
    // d[d], then " Mmm yyyy hh:mm:ss ": 20 or 21 bytes.
    if (left < 20 || !IsDigit(p[0]))
        return 0;
    int day = p[0] - '0';
    if (IsDigit(p[1])) {
        if (left < 21)
            return 0;
        day = day * 10 + (p[1] - '0');
        ++p;
    }
    ++p;
    if (!kMonthAndYear.Fits(Load8(p)) || !kYearAndTime.Fits(Load8(p + 8)) || !kTime.Fits(Load8(p + 11)))
        return 0;
    const int month = kMonthSet.IndexInAnyCase(NameKey(Load8(p + 1)));
    if (month < 0)
        return 0;
    date.weekday = weekday;
    date.day = static_cast<unsigned>(day);
    date.month = static_cast<unsigned>(month) + 1;
    date.year = TwoDigits(p + 5) * 100 + TwoDigits(p + 7);
    date.hour = TwoDigits(p + 10);
    date.minute = TwoDigits(p + 13);
    date.second = TwoDigits(p + 16);
    return static_cast<std::size_t>(p + 19 - text.data());
}
