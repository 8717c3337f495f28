#include "DateSource.h"

#include <algorithm>
#include <string>

#include "DateLineScan.h"

bool AddDateField(DateLineAccumulator& accumulator, std::string_view field)
{
    if (field.empty())
        return false;
    std::string line(DateLineText::kPrefix);
    line += ' ';
    line.append(field.substr(0, accumulator.HeadSize() - std::min(accumulator.HeadSize(), line.size())));
    for (std::size_t i = DateLineText::kPrefix.size(); i < line.size(); ++i) {
        if (line[i] == '\r' || line[i] == '\n' || line[i] == '\x1A')
            line[i] = ' ';
    }
    line.resize(std::min(line.size(), accumulator.HeadSize()));
    accumulator.Add(DateLineText{line, line.size()});
    return true;
}

std::string PlainTextRemark(const char* format)
{
    const std::string_view named = format;
    const std::string holdsNone = named == "zip" || named == "tar" ? std::string(named) + " archive"
                                                                    : "gzip, bzip2, xz or zstd stream";
    return std::string("counted as plain text: the name says ") + format + ", but the file holds no " + holdsNone;
}

ExportSource::ExportSource(std::unique_ptr<ByteSource> bytes, SourceNotes notes)
    : owned_(std::move(bytes)), bytes_(owned_.get()), notes_(notes)
{
}

ExportSource::ExportSource(ByteSource& bytes) noexcept : bytes_(&bytes) {}

SourceNotes ExportSource::Scan(DateLineAccumulator& accumulator, const ScanControl& control)
{
    ScanDateLines(*bytes_, accumulator, control);
    return notes_;
}
