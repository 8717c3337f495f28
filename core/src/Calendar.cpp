/*
 * Turns days into texts such as "Mon, 01 Jan 2024" and back. Parsing with a weekday hands
 * everything after the first five characters to the parser without one, then checks the weekday
 * against the day that came out. Formatting goes through the same name tables, so a day in a year
 * of four digits reads back as itself.
 */
#include "Calendar.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "Ascii.h"

using namespace std::chrono;

namespace {

// Refuses signs and blanks too. Callers pass at most four characters, so value cannot overflow.
std::optional<int> Digits(std::string_view text) noexcept
{
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string_view WeekdayName(sys_days day) noexcept
{
    // c_encoding() counts from Sunday as 0, so the table has to start with Sunday.
    return kWeekdayNames[weekday(day).c_encoding()];
}

std::string_view MonthName(month m) noexcept
{
    return kMonthNames[static_cast<unsigned>(m) - 1];
}

}  // namespace

std::optional<sys_days> ParseDayWithoutWeekday(std::string_view text) noexcept
{
    if (text.size() != 11 || text[2] != ' ' || text[6] != ' ')
        return std::nullopt;
    const auto dayNumber = Digits(text.substr(0, 2));
    const auto yearNumber = Digits(text.substr(7, 4));
    const auto name = std::find(kMonthNames.begin(), kMonthNames.end(), text.substr(3, 3));
    if (!dayNumber || !yearNumber || name == kMonthNames.end())
        return std::nullopt;
    const year_month_day date{year(*yearNumber), month(static_cast<unsigned>(name - kMonthNames.begin()) + 1),
                              day(static_cast<unsigned>(*dayNumber))};
    // Digits alone let "30 Feb" or day 00 through; without this test sys_days would turn them into
    // some other day.
    if (!date.ok())
        return std::nullopt;
    return sys_days(date);
}

std::optional<sys_days> ParseDayWithWeekday(std::string_view text) noexcept
{
    if (text.size() != 16 || text.substr(3, 2) != ", ")
        return std::nullopt;
    const auto date = ParseDayWithoutWeekday(text.substr(5));
    if (!date || WeekdayName(*date) != text.substr(0, 3))
        return std::nullopt;
    return date;
}

std::string FormatDay(sys_days day)
{
    const year_month_day date(day);
    char text[32];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d", WeekdayName(day).data(), static_cast<unsigned>(date.day()),
                  MonthName(date.month()).data(), static_cast<int>(date.year()));
    return text;
}

std::string FormatMonth(sys_days day)
{
    const year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%s %04d", MonthName(date.month()).data(), static_cast<int>(date.year()));
    return text;
}

std::string FormatYear(sys_days day)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04d", static_cast<int>(year_month_day(day).year()));
    return text;
}
