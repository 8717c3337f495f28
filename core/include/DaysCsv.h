#pragma once

#include <string>

#include "DaysTally.h"

// The overview as CSV (RFC 4180: CRLF line ends, a field quoted where it holds
// a comma, a quote, CR or LF: the day for its comma, a zone's name where it has one):
//   day,midnight_to_midnight,eleven_to_eleven
// and counted by a zone, its clock's figures first, then those as written:
//   day,midnight_to_midnight_in_ZONE,eleven_to_eleven_in_ZONE,midnight_to_midnight_as_written,eleven_to_eleven_as_written
std::string DaysCsv(const DaysOverview& overview);
