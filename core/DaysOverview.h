#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ScanProgress.h"
#include "TextLineReader.h"

// A day of the Gregorian calendar, counted from 1 Jan 1970 (day 0).
using DayNumber = std::int32_t;

// The day that text names when it is exactly "Www, DD Mon YYYY" with English
// names, a two-digit day that exists in that month and the weekday true for
// that date; nothing otherwise.
std::optional<DayNumber> ParseDayWithWeekday(std::string_view text);

// The same for exactly "DD Mon YYYY".
std::optional<DayNumber> ParseDayWithoutWeekday(std::string_view text);

// "Www, DD Mon YYYY", the form the day boxes ask for. The day must lie in the
// years 0000 to 9999.
std::string FormatDay(DayNumber day);

// Whether a day can be written with a four-digit year.
bool IsWritableDay(DayNumber day) noexcept;

struct DayFigures {
    DayNumber day;
    std::int64_t midnightToMidnight;  // what "00.00 - 00.00" gives with this day typed
    std::int64_t elevenToEleven;      // what "23.00 - 23.00" gives with this day and the day before
};

struct DaysOverview {
    // From the first to the last day with a figure above 0, every day between
    // included; empty when no date line names a day.
    std::vector<DayFigures> days;
    std::int64_t unmatchedLines = 0;  // date lines that add to no day
    std::string firstUnmatched;       // the start (25 bytes at most) of the first of them
};

// Gathers the figures of every day from date-line heads in one pass. Tallies of
// consecutive stretches of a file combine with Merge, in file order.
class DaysTally {
public:
    void operator()(std::string_view head);

    // Adds the tally of the stretch of the file that follows this one's.
    void Merge(DaysTally&& later);

    DaysOverview Result() const;

private:
    struct Figures {
        std::int64_t midnight = 0;
        std::int64_t eleven = 0;
    };

    std::unordered_map<DayNumber, Figures> figures_;  // only days that some date line added to
    std::int64_t unmatched_ = 0;                      // date lines that added to no day
    std::string firstUnmatched_;                      // head of the first of them; empty when unmatched_ is 0
};

// Every day's figures for the reader's data, by the same rules as the two
// counts. Reads the reader to its end; throws what the counts throw.
DaysOverview CountDays(TextLineReader& reader, ScanProgress* progress = nullptr);


// The overview as CSV (RFC 4180: CRLF line ends, the day quoted for its comma)
// under the header day,midnight_to_midnight,eleven_to_eleven.
std::string DaysOverviewCsv(const DaysOverview& overview);
