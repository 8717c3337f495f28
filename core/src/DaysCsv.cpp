#include "DaysCsv.h"

#include <initializer_list>
#include <string_view>

#include "Calendar.h"

namespace {

// One record as RFC 4180 writes it: the fields apart by commas, each in
// quotes with its quotes doubled where it holds a comma, a quote, CR or LF,
// and CRLF after the last. The day holds a comma, and so can a zone's name:
// TZ's rules ("EST5EDT,M3.2.0,M11.1.0") name the local zone.
void AppendRecord(std::string& csv, std::initializer_list<std::string_view> fields)
{
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first)
            csv += ',';
        first = false;
        if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
            csv += field;
            continue;
        }
        csv += '"';
        for (const char c : field) {
            if (c == '"')
                csv += '"';
            csv += c;
        }
        csv += '"';
    }
    csv += "\r\n";
}

}  // namespace

std::string DaysCsv(const DaysOverview& overview)
{
    std::string csv;
    if (overview.zone) {
        const std::string& zone = overview.zone->Name();
        AppendRecord(csv, {"day", "midnight_to_midnight_in_" + zone, "eleven_to_eleven_in_" + zone,
                           "midnight_to_midnight_as_written", "eleven_to_eleven_as_written"});
    } else {
        AppendRecord(csv, {"day", "midnight_to_midnight", "eleven_to_eleven"});
    }
    csv.reserve(csv.size() + overview.days.size() * (overview.zone ? 40 : 30));
    for (const DayRow& row : overview.days) {
        const std::string day = FormatDay(row.day);
        const std::string midnight = std::to_string(row.asWritten.midnightToMidnight);
        const std::string eleven = std::to_string(row.asWritten.elevenToEleven);
        if (overview.zone) {
            AppendRecord(csv, {day, std::to_string(row.byClock.midnightToMidnight),
                               std::to_string(row.byClock.elevenToEleven), midnight, eleven});
        } else {
            AppendRecord(csv, {day, midnight, eleven});
        }
    }
    return csv;
}
