#pragma once

#include <string>
#include <string_view>

// The two texts a date box's day is compared with: a date line's date with
// its weekday and without it. For "Fri, 06 Apr 2001", full is that text and
// withoutWeekday is "06 Apr 2001".
struct DateKeys {
    std::string full;            // the box text without leading and trailing bytes 0..32, or the day it names
    std::string withoutWeekday;  // full without its first five bytes; empty when full is shorter
    bool namesDay = false;       // whether the text names a day; if not, the keys are its own bytes
};

// The keys of a date box's text. A text that names a day, in any form that
// ReadTypedDay reads ("2001-04-06", "6 apr 01", "Fri, 6 Apr 2001"), gives the
// keys of that day as exports write it, "Fri, 06 Apr 2001". Any other text is
// compared byte for byte: without bytes 0..32 at either end, and with a day
// of the month written with one digit read as its two-digit form, as in a date line.
DateKeys MakeDateKeys(std::string_view text);
