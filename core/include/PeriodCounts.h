#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "DateSource.h"

// The two texts a date box's day is compared with. For "Fri, 06 Apr 2001",
// Full is that text and Short is "06 Apr 2001".
struct DateKeys {
    std::string Full;       // the box text without leading and trailing bytes 0..32, or the day it names
    std::string Short;      // Full without its first five bytes; empty when Full is shorter
    bool NamesDay = false;  // whether the text names a day; if not, the keys are its own bytes
};

// The keys of a date box's text. A text that names a day, in any form that
// ReadTypedDay reads ("2001-04-06", "6 apr 01", "Fri, 6 Apr 2001"), gives the
// keys of that day as exports write it, "Fri, 06 Apr 2001". Any other text is
// compared byte for byte: without bytes 0..32 at either end, and with a day
// of the month written with one digit read as its two-digit form, as in a date line.
DateKeys MakeDateKeys(std::string_view text);

// The posts of a day from midnight to midnight: one for each date line whose
// date with weekday equals day.Full, and one for each whose date without
// weekday equals day.Short; and the posts from 23:00 of the previous day to
// 23:00 of the day: those of the previous day whose hour is "23" and those of
// the day whose hour is not. A date line counts on the day and hour it writes,
// in any layout the date reader reads. The source's data is read in one scan
// (DateSource::Scan): an export's bytes without building lines, a regular
// file on every CPU. notes, if given, takes what the source tells of itself.
// Throws what a scan throws.
std::int64_t CountMidnightToMidnight(DateSource& source, const DateKeys& day, const ScanControl& control = {},
                                     SourceNotes* notes = nullptr);
std::int64_t CountElevenToEleven(DateSource& source, const DateKeys& day, const DateKeys& previous,
                                 const ScanControl& control = {}, SourceNotes* notes = nullptr);
