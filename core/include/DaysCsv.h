#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ClockZone.h"
#include "DaysTally.h"

// Appends text to csv as one field (RFC 4180): as it stands, or in double
// quotes, with its own doubled, where it holds a comma, a double quote, CR or LF.
void AppendCsvField(std::string& csv, std::string_view text);

// The overview as CSV (RFC 4180: CRLF line ends, the day quoted for its comma):
//   day,midnight_to_midnight,eleven_to_eleven
// and counted by a zone, its clock's figures first, then those as written:
//   day,midnight_to_midnight_in_ZONE,eleven_to_eleven_in_ZONE,midnight_to_midnight_as_written,eleven_to_eleven_as_written
std::string DaysCsv(const DaysOverview& overview);

// The CSV of several sources, one block of rows each, as DaysCsv writes them
// after a first column "source":
//   source,day,midnight_to_midnight,eleven_to_eleven
// DaysCsvHeader is its first line, for an overview counted by zone (or by none);
// DaysCsvRows the rows of one source, each led by the field source.
std::string DaysCsvHeader(const std::optional<ClockZone>& zone);
std::string DaysCsvRows(const DaysOverview& overview, std::string_view source);
