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
        keys.Full = FormatDay(*named);
        keys.NamesDay = true;
    } else {
        text = TrimBlankBytes(text);
        keys.Full = std::string(text);
        if (const auto day = FindOneDigitDay(text)) {
            if (day->padded)
                keys.Full[day->digit - 1] = '0';
            else
                keys.Full.insert(day->digit, 1, '0');
        }
    }
    if (keys.Full.size() > 5)
        keys.Short = keys.Full.substr(5);
    return keys;
}
