#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ClockZone.h"
#include "DateSource.h"

// The day a person typed, for counting by a clock: "2001-04-06", or a date as
// mail writes it, "Fri, 06 Apr 2001", "6 Apr 2001", "06 Apr 01" (a weekday,
// when given, must fit). Nothing when text names no day of 0000 to 9999.
std::optional<std::chrono::sys_days> ReadTypedDay(std::string_view text);

// Counting by a clock: each date line's date and time (ReadMailDate), as an
// instant, placed on a day of zone.
//
// With previous unset, the posts whose local date is day, midnight to midnight.
// With previous, those from 23:00 of previous to 23:00 of day: the posts of
// previous from 23:00 on and those of day before 23:00 (for the day before day,
// the 24 hours between, or 23 or 25 where summer time begins or ends).
// Lines that cannot be read count nowhere. notes, if given, takes what the
// source tells of itself. Throws what a scan throws.
std::int64_t CountByClock(DateSource& source, const ClockZone& zone, std::chrono::sys_days day,
                          std::optional<std::chrono::sys_days> previous, const ScanControl& control = {},
                          SourceNotes* notes = nullptr);
