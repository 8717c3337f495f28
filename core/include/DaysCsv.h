#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CalendarPeriods.h"
#include "DaysTally.h"

// Tables of days or longer periods as CSV (RFC 4180: CRLF line ends, a field
// quoted where it holds a comma, a quote or a line end, as a day does for its
// comma).

// Appends field to csv as one field: as it stands, or in double quotes, with
// its own doubled, where it holds a comma, a double quote, CR or LF.
void AppendCsvField(std::string& csv, std::string_view field);

// What the columns of a table are.
struct CsvColumns {
    CalendarPeriod period = CalendarPeriod::Day;
    std::optional<std::string> zone;  // counted by the clock of the zone of this name: its figures come first
    bool perSource = false;           // a column naming the source first
    bool posts = false;               // the figures count posts, each once (Counted::Posts)

    friend bool operator==(const CsvColumns&, const CsvColumns&) = default;
};

// The header line, its CRLF included:
//   [source,]day,midnight_to_midnight,eleven_to_eleven
// and counted by a zone, its clock's figures first, then those as written:
//   [source,]day,midnight_to_midnight_in_ZONE,eleven_to_eleven_in_ZONE,midnight_to_midnight_as_written,eleven_to_eleven_as_written
// with week, month or year for day by longer periods, and counting posts,
// each figure's name led by "posts_":
//   [source,]day,posts_midnight_to_midnight,posts_eleven_to_eleven
std::string CsvHeader(const CsvColumns& columns);

// Appends a line for each of rows; source fills the source column where the
// columns have one.
void AppendCsvRows(std::string& csv, const CsvColumns& columns, const std::vector<PeriodRow>& rows,
                   std::string_view source = {});

// The columns of overview's table by period: by its zone where it has one.
CsvColumns ColumnsOf(const DaysOverview& overview, CalendarPeriod period = CalendarPeriod::Day);

// The overview as CSV by day, its days as they are: what Posts per Day copies.
std::string DaysCsv(const DaysOverview& overview);

// The overview as CSV by period: its ListedPeriods.
std::string PeriodsCsv(const DaysOverview& overview, CalendarPeriod period);
