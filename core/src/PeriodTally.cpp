/*
 * Tests each date line of a scan against the wanted day's keys and adds up the tests passed; Fresh
 * and Merge let a scan count in parts and join the sums.
 */
#include "PeriodTally.h"

#include <utility>

#include "ElevenToEleven.h"
#include "SameBytes.h"

int MidnightTestsPassed(const DateLine& line, const DateKeys& day) noexcept
{
    return int(SameBytes(line.DateWithWeekday(), day.full)) +
           int(SameBytes(line.DateWithoutWeekday(), day.withoutWeekday));
}

int ElevenTestsPassed(const DateLine& line, const DateKeys& day, const DateKeys& previous) noexcept
{
    // Each form of the date has its hour at its own place, so the day is chosen for each
    // separately: a line at 23:30 must bear previous's date, one at 22:30 day's.
    const DateKeys& keysWithWeekday = DateCountedFor(IsLateHour(line.HourAfterWeekdayDate()), day, previous);
    const DateKeys& keysWithoutWeekday = DateCountedFor(IsLateHour(line.HourAfterShortDate()), day, previous);
    return int(SameBytes(line.DateWithWeekday(), keysWithWeekday.full)) +
           int(SameBytes(line.DateWithoutWeekday(), keysWithoutWeekday.withoutWeekday));
}

PeriodTally::PeriodTally(DateKeys day) : day_(std::move(day)) {}

PeriodTally::PeriodTally(DateKeys day, DateKeys previous) : day_(std::move(day)), previous_(std::move(previous)) {}

std::unique_ptr<DateLineAccumulator> PeriodTally::Fresh() const
{
    // The copy has the same days but starts from a total of 0, so merging counts nothing twice.
    return previous_ ? std::make_unique<PeriodTally>(day_, *previous_) : std::make_unique<PeriodTally>(day_);
}

void PeriodTally::Add(const DateLineText& line)
{
    const DateLine dateLine(line.text);
    total += previous_ ? ElevenTestsPassed(dateLine, day_, *previous_) : MidnightTestsPassed(dateLine, day_);
}

void PeriodTally::Merge(DateLineAccumulator& later)
{
    // The cast is unchecked: later must be a PeriodTally.
    total += static_cast<PeriodTally&>(later).total;
}
