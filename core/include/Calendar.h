#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Days as the day boxes write them: "Fri, 06 Apr 2001", English names, the
// proleptic Gregorian calendar, years 0000 to 9999.

// The names days are written with: weekdays from Sunday (as
// std::chrono::weekday::c_encoding() counts them), months from January.
constexpr std::array<std::string_view, 7> kWeekdayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The day that text names when it is exactly "Www, DD Mon YYYY" with a
// two-digit day that exists in that month and the weekday true for that date.
std::optional<std::chrono::sys_days> ParseDayWithWeekday(std::string_view text) noexcept;

// The same for exactly "DD Mon YYYY".
std::optional<std::chrono::sys_days> ParseDayWithoutWeekday(std::string_view text) noexcept;

// The days that can be written with a four-digit year: 1 Jan 0000 to 31 Dec 9999.
constexpr std::chrono::sys_days kFirstWritableDay{std::chrono::year(0) / std::chrono::January / 1};
constexpr std::chrono::sys_days kLastWritableDay{std::chrono::year(9999) / std::chrono::December / 31};

constexpr bool IsWritableDay(std::chrono::sys_days day) noexcept
{
    return day >= kFirstWritableDay && day <= kLastWritableDay;
}

// A day as tables and charts keep it: the number of days since 1 Jan 1970,
// which holds every writable day.
constexpr std::int32_t DayNumberOf(std::chrono::sys_days day) noexcept
{
    return static_cast<std::int32_t>(day.time_since_epoch().count());
}

constexpr std::chrono::sys_days DayOfNumber(std::int32_t number) noexcept
{
    return std::chrono::sys_days{std::chrono::days{number}};
}

// "Www, DD Mon YYYY"; day must be writable.
std::string FormatDay(std::chrono::sys_days day);

// "Mon YYYY" and "YYYY", for a month or a year that day lies in.
std::string FormatMonth(std::chrono::sys_days day);
std::string FormatYear(std::chrono::sys_days day);
