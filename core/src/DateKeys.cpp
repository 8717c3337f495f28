/*
 * Turns typed text into a date key with and without weekday: a day it can read is formatted
 * afresh, other text is trimmed and its one-digit day zero-padded.
 */
#include "DateKeys.h"

#include <chrono>
#include <optional>

#include "Ascii.h"
#include "Calendar.h"
#include "ClockCounts.h"
#include "OneDigitDay.h"

DateKeys MakeDateKeys(std::string_view text)
{
    DateKeys keys;
    if (const std::optional<std::chrono::sys_days> named = ReadTypedDay(text)) {
        keys.full = FormatDay(*named);
        keys.namesDay = true;
    } else {
        text = TrimBlankBytes(text);
        keys.full = std::string(text);
        // The offset counts from the trimmed text, which full copies: "Fri,  6" has its blank
        // overwritten, "Fri, 6" grows a byte.
        if (const auto day = FindOneDigitDay(text)) {
            if (day->padded)
                keys.full[day->digit - 1] = '0';
            else
                keys.full.insert(day->digit, 1, '0');
        }
    }
    // Skips the five bytes of "Fri, ", so "Fri, 06 Apr 2001" gives "06 Apr 2001".
    if (keys.full.size() > 5)
        keys.withoutWeekday = keys.full.substr(5);
    return keys;
}
