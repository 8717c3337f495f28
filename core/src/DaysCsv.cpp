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

std::string Header(const std::optional<ClockZone>& zone)
{
    std::string csv = "day,";
    if (zone) {
        const std::string& name = zone->Name();
        csv += "midnight_to_midnight_in_" + name + ",eleven_to_eleven_in_" + name +
               ",midnight_to_midnight_as_written,eleven_to_eleven_as_written\r\n";
    } else {
        csv += "midnight_to_midnight,eleven_to_eleven\r\n";
    }
    return csv;
}

// The rows, each led by the field source where one is given.
void AppendRows(std::string& csv, const DaysOverview& overview, const std::string_view* source)
{
    csv.reserve(csv.size() + overview.days.size() * ((overview.zone ? 40 : 30) + (source ? source->size() + 1 : 0)));
    for (const DayRow& row : overview.days) {
        if (source) {
            AppendCsvField(csv, *source);
            csv += ',';
        }
        csv += '"';
        csv += FormatDay(row.day);
        csv += '"';
        if (overview.zone)
            AppendFigures(csv, row.byClock);
        AppendFigures(csv, row.asWritten);
        csv += "\r\n";
    }
}

}  // namespace

void AppendCsvField(std::string& csv, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        csv += text;
        return;
    }
    csv += '"';
    for (const char c : text) {
        if (c == '"')
            csv += '"';
        csv += c;
    }
    csv += '"';
}

std::string DaysCsv(const DaysOverview& overview)
{
    std::string csv = Header(overview.zone);
    AppendRows(csv, overview, nullptr);
    return csv;
}

std::string DaysCsvHeader(const std::optional<ClockZone>& zone)
{
    return "source," + Header(zone);
}

std::string DaysCsvRows(const DaysOverview& overview, std::string_view source)
{
    std::string csv;
    AppendRows(csv, overview, &source);
    return csv;
}
