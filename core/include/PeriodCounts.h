#pragma once

#include <cstdint>

#include "DateKeys.h"
#include "DateSource.h"

// The posts of a day from midnight to midnight: one for each date line whose
// date with weekday equals day.full, and one for each whose date without
// weekday equals day.withoutWeekday; and the posts from 23:00 of the previous
// day to 23:00 of the day: those of the previous day whose hour is "23" and
// those of the day whose hour is not. A date line counts on the day and hour it writes,
// in any layout the date reader reads. The source's data is read in one scan
// (DateSource::Scan): an export's bytes without building lines, a regular
// file on every CPU. notes, if given, takes what the source tells of itself.
// Throws what a scan throws.
std::int64_t CountMidnightToMidnight(DateSource& source, const DateKeys& day, const ScanControl& control = {},
                                     SourceNotes* notes = nullptr);
std::int64_t CountElevenToEleven(DateSource& source, const DateKeys& day, const DateKeys& previous,
                                 const ScanControl& control = {}, SourceNotes* notes = nullptr);
