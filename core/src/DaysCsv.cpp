#include "DaysCsv.h"

#include "Calendar.h"

namespace {

void AppendFigures(std::string& csv, const DayFigures& figures)
{
    csv += ',';
    csv += std::to_string(figures.midnightToMidnight);
    csv += ',';
    csv += std::to_string(figures.elevenToEleven);
}

}  // namespace

std::string DaysCsv(const DaysOverview& overview)
{
    std::string csv = "day,";
    if (overview.zone) {
        const std::string& zone = overview.zone->Name();
        csv += "midnight_to_midnight_in_" + zone + ",eleven_to_eleven_in_" + zone +
               ",midnight_to_midnight_as_written,eleven_to_eleven_as_written\r\n";
    } else {
        csv += "midnight_to_midnight,eleven_to_eleven\r\n";
    }
    csv.reserve(csv.size() + overview.days.size() * (overview.zone ? 40 : 30));
    for (const DayRow& row : overview.days) {
        csv += '"';
        csv += FormatDay(row.day);
        csv += '"';
        if (overview.zone)
            AppendFigures(csv, row.byClock);
        AppendFigures(csv, row.asWritten);
        csv += "\r\n";
    }
    return csv;
}
