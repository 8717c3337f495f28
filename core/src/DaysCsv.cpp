/*
 * Writes day or period counts as CSV text, appending a header and then rows that end in CR LF to
 * one string. CsvColumns decides which columns there are, and both CsvHeader and AppendRow go by
 * it: use the same value for both, or the fields no longer line up with their names. ColumnsOf
 * derives it from the overview.
 */
#include "DaysCsv.h"

#include <chrono>

void AppendCsvField(std::string& csv, std::string_view field)
{
    // Only a field holding a separator, a quote or a line end is quoted, with its own quotes
    // doubled: a"b becomes "a""b", while a plain number stays bare.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        csv += field;
        return;
    }
    csv += '"';
    for (const char c : field) {
        if (c == '"')
            csv += '"';
        csv += c;
    }
    csv += '"';
}

namespace {

// ",midnight,eleven": the figures, each a field after a comma.
void AppendFigures(std::string& csv, const DayFigures& figures)
{
    csv += ',';
    AppendCsvField(csv, std::to_string(figures.midnightToMidnight));
    csv += ',';
    AppendCsvField(csv, std::to_string(figures.elevenToEleven));
}

void AppendRow(std::string& csv, const CsvColumns& columns, std::string_view source, std::chrono::sys_days first,
               const DayFigures& byClock, const DayFigures& asWritten)
{
    if (columns.perSource) {
        AppendCsvField(csv, source);
        csv += ',';
    }
    AppendCsvField(csv, FormatPeriod(first, columns.period));
    // Without a zone byClock is ignored and the row has two figures instead of four, matching the
    // two branches in CsvHeader.
    if (columns.zone)
        AppendFigures(csv, byClock);
    AppendFigures(csv, asWritten);
    csv += "\r\n";
}

}  // namespace

std::string CsvHeader(const CsvColumns& columns)
{
    std::string header;
    if (columns.perSource)
        header += "source,";
    header += PeriodName(columns.period);
    const std::string counted = columns.posts ? "posts_" : "";
    const auto figure = [&](const std::string& name) {
        header += ',';
        // Prefix and name are joined before quoting, so a zone name with a comma still gives one
        // field.
        AppendCsvField(header, counted + name);
    };
    if (columns.zone) {
        figure("midnight_to_midnight_in_" + *columns.zone);
        figure("eleven_to_eleven_in_" + *columns.zone);
        figure("midnight_to_midnight_as_written");
        figure("eleven_to_eleven_as_written");
    } else {
        figure("midnight_to_midnight");
        figure("eleven_to_eleven");
    }
    header += "\r\n";
    return header;
}

void AppendCsvRows(std::string& csv, const CsvColumns& columns, const std::vector<PeriodRow>& rows,
                   std::string_view source)
{
    // The 40 or 30 bytes a row are an estimate that saves reallocations; longer rows, such as
    // those with a source, still fit, as the string grows.
    csv.reserve(csv.size() + rows.size() * (columns.zone ? 40 : 30));
    for (const PeriodRow& row : rows)
        AppendRow(csv, columns, source, row.span.first, row.byClock, row.asWritten);
}

CsvColumns ColumnsOf(const DaysOverview& overview, CalendarPeriod period)
{
    CsvColumns columns;
    columns.period = period;
    // The zone is copied by name only; its presence is what turns on the by-clock columns.
    if (overview.zone)
        columns.zone = overview.zone->Name();
    columns.posts = overview.counted == Counted::Posts;
    return columns;
}

std::string DaysCsv(const DaysOverview& overview)
{
    const CsvColumns columns = ColumnsOf(overview);
    std::string csv = CsvHeader(columns);
    csv.reserve(csv.size() + overview.days.size() * (overview.zone ? 40 : 30));
    for (const DayRow& row : overview.days)
        AppendRow(csv, columns, {}, row.day, row.byClock, row.asWritten);
    return csv;
}

std::string PeriodsCsv(const DaysOverview& overview, CalendarPeriod period)
{
    const CsvColumns columns = ColumnsOf(overview, period);
    std::string csv = CsvHeader(columns);
    AppendCsvRows(csv, columns, ListedPeriods(overview, period));
    return csv;
}
