/*
 * Each count fills a PeriodTally by one ScanSource over the source and returns its total.
 */
#include "PeriodCounts.h"

#include "PeriodTally.h"

std::int64_t CountMidnightToMidnight(DateSource& source, const DateKeys& day, const ScanControl& control,
                                     SourceNotes* notes)
{
    PeriodTally count(day);
    ScanSource(source, count, control, notes);
    return count.total;
}

std::int64_t CountElevenToEleven(DateSource& source, const DateKeys& day, const DateKeys& previous,
                                 const ScanControl& control, SourceNotes* notes)
{
    // With previous given, the tally runs the four tests from 23:00 to 23:00 instead of the two
    // from midnight.
    PeriodTally count(day, previous);
    ScanSource(source, count, control, notes);
    return count.total;
}
