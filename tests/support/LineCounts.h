#pragma once

#include <cstdint>

#include "DateKeys.h"
#include "TextLineReader.h"

// The counts of PeriodCounts.h of a reader's lines, the plain way: reads the
// open reader to its end, line by line, and leaves it open; an EInOutError of
// the reader passes through and no count is returned.
std::int64_t CountMidnightToMidnight(TextLineReader& reader, const DateKeys& day);
std::int64_t CountElevenToEleven(TextLineReader& reader, const DateKeys& day, const DateKeys& previous);
