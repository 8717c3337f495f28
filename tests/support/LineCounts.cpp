/*
 * Counts a reader's date lines one at a time through PeriodTally, without a scan. The two public
 * functions differ only in the tally they build: one day, or a day and the one before.
 */
#include "LineCounts.h"

#include <string>
#include <string_view>

#include "PeriodTally.h"

namespace {

bool IsDateLine(std::string_view line) noexcept
{
    // A line shorter than the prefix gives a shorter piece and so does not match.
    return line.substr(0, DateLineText::kPrefix.size()) == DateLineText::kPrefix;
}

// Each date line goes to count as a scan would give it.
std::int64_t CountLines(TextLineReader& reader, PeriodTally count)
{
    while (!reader.AtEnd()) {
        const std::string line = reader.ReadLine();
        if (IsDateLine(line))
            count.Add(DateLineText{line, line.size()});
    }
    return count.total;
}

}  // namespace

std::int64_t CountMidnightToMidnight(TextLineReader& reader, const DateKeys& day)
{
    return CountLines(reader, PeriodTally(day));
}

std::int64_t CountElevenToEleven(TextLineReader& reader, const DateKeys& day, const DateKeys& previous)
{
    return CountLines(reader, PeriodTally(day, previous));
}
