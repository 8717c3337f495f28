/*
 * Passes a post's date field to an accumulator as a "Date: " line, and runs an export's scan by
 * posts or by date lines, as control.what asks. AddPost goes through AddDateField and drops the
 * post's id, so copies are not told apart here.
 */
#include "DateSource.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DateLineScan.h"

bool AddDateField(DateLineAccumulator& accumulator, std::string_view field)
{
    if (field.empty())
        return false;
    constexpr std::string_view kStart = "Date: ";
    const std::size_t headSize = accumulator.HeadSize();
    // The prefix counts towards the head: with a HeadSize() of 10, four bytes of the field are
    // kept, and the line's size is given as 10.
    const std::size_t size = std::min(kStart.size() + field.size(), headSize);
    // A line of every count's head fits on the stack: a post costs no allocation.
    char onStack[DateLineText::kMailLineLimit + 1];
    std::string onHeap;
    char* line = onStack;
    if (size > sizeof onStack) {
        onHeap.resize(size);
        line = onHeap.data();
    }
    // A head shorter than the prefix cuts the prefix, and the loop below, starting at size, then
    // never indexes field.
    const std::size_t start = std::min(kStart.size(), size);
    std::memcpy(line, kStart.data(), start);
    for (std::size_t i = start; i < size; ++i) {
        const char c = field[i - kStart.size()];
        // A line end or Ctrl+Z inside the field would break the one line.
        line[i] = c == '\r' || c == '\n' || c == '\x1A' ? ' ' : c;
    }
    accumulator.Add(DateLineText{std::string_view(line, size), size});
    return true;
}

void DateLineAccumulator::AddPost(std::string_view dateField, std::uint64_t)
{
    AddDateField(*this, dateField);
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

// owned_ stays empty, so the caller must keep bytes alive while this source is used.
ExportSource::ExportSource(ByteSource& bytes) noexcept : bytes_(&bytes) {}

SourceNotes ExportSource::Scan(DateLineAccumulator& accumulator, const ScanControl& control)
{
    if (control.what == Counted::Posts) {
        SourceNotes notes = ScanPosts(*bytes_, accumulator, control);
        // The scan sees only bytes, so what was noted about the name is carried over.
        notes.plainTextDespiteName = notes_.plainTextDespiteName;
        return notes;
    }
    ScanDateLines(*bytes_, accumulator, control);
    return notes_;
}
