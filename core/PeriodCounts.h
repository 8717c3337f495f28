#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ScanProgress.h"
#include "TextLineReader.h"

// The two texts a date box's day is compared with. For "Fri, 06 Apr 2001",
// Full is that text and Short is "06 Apr 2001".
struct DateKeys {
    std::string Full;   // the box text without leading and trailing bytes 0..32
    std::string Short;  // Full without its first five bytes; empty when Full is shorter
};

DateKeys MakeDateKeys(std::string_view text);

// The columns of a date line that the counts compare. A slice is cut short at
// the end of the line and empty when the line ends before it starts.
struct DateLineSlices {
    std::string_view withWeekday;     // 16 bytes from column 7: "Fri, 06 Apr 2001"
    std::string_view withoutWeekday;  // 11 bytes from column 7: "06 Apr 2001"
    std::string_view hourAfterWeekdayDate;  // 2 bytes from column 24
    std::string_view hourAfterShortDate;    // 2 bytes from column 19
};

// head is a line that begins with "Date:", or its first 25 bytes when longer.
DateLineSlices SliceDateLine(std::string_view head) noexcept;

// How many of the midnight-to-midnight tests one date line passes (0, 1 or 2).
int MidnightTestsPassed(const DateLineSlices& line, const DateKeys& day) noexcept;

// How many of the four eleven-to-eleven tests one date line passes.
int ElevenTestsPassed(const DateLineSlices& line, const DateKeys& day, const DateKeys& previous) noexcept;

// The posts of a day from midnight to midnight: one for each date line whose
// date with weekday equals day.Full, and one for each whose date without weekday
// equals day.Short. Reads the open reader to its end and leaves it open; an
// EInOutError of the reader passes through and no count is returned. With
// progress, it reports how far it has read and stops (CountCancelled) on request.
std::int64_t CountMidnightToMidnight(TextLineReader& reader, const DateKeys& day, ScanProgress* progress = nullptr);

// The posts from 23:00 of the previous day to 23:00 of the day: those of the
// previous day whose hour is "23" and those of the day whose hour is not.
// Reads the reader as CountMidnightToMidnight does.
std::int64_t CountElevenToEleven(TextLineReader& reader, const DateKeys& day, const DateKeys& previous,
                                 ScanProgress* progress = nullptr);
