#pragma once

#include <chrono>
#include <string_view>

// The "23.00 - 23.00" count runs from 23:00 of the previous day to 23:00 of
// the day: a post of the hour from 23:00 on counts with the day after its
// date, any other with its own date. Every count by that rule asks here.

constexpr int kLateHour = 23;

// Whether an hour, as a number or as the two digits a date line writes, is the late one.
constexpr bool IsLateHour(int hour) noexcept
{
    return hour == kLateHour;
}

constexpr bool IsLateHour(std::string_view hour) noexcept
{
    static_assert(kLateHour == 23);
    return hour == "23";
}

// Of a count from 23:00 of previous to 23:00 of day, the date that a post of
// the late hour (late) or of any other must have to count: previous or day,
// whatever form a day takes (a date, a text to compare with).
template <class Day>
constexpr const Day& DateCountedFor(bool late, const Day& day, const Day& previous) noexcept
{
    return late ? previous : day;
}

// The day whose count from 23:00 of the day before takes a post of date.
constexpr std::chrono::sys_days ElevenToElevenDay(std::chrono::sys_days date, bool late) noexcept
{
    return late ? date + std::chrono::days(1) : date;
}
