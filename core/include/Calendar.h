#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Days as the day boxes write them: "Fri, 06 Apr 2001", English names, the
// proleptic Gregorian calendar, years 0000 to 9999.

// The day that text names when it is exactly "Www, DD Mon YYYY" with a
// two-digit day that exists in that month and the weekday true for that date.
std::optional<std::chrono::sys_days> ParseDayWithWeekday(std::string_view text) noexcept;

// The same for exactly "DD Mon YYYY".
std::optional<std::chrono::sys_days> ParseDayWithoutWeekday(std::string_view text) noexcept;

// Whether a day can be written with a four-digit year: 1 Jan 0000 to 31 Dec 9999.
bool IsWritableDay(std::chrono::sys_days day) noexcept;

// "Www, DD Mon YYYY"; day must be writable.
std::string FormatDay(std::chrono::sys_days day);

// "Mon YYYY" and "YYYY", for a month or a year that day lies in.
std::string FormatMonth(std::chrono::sys_days day);
std::string FormatYear(std::chrono::sys_days day);
