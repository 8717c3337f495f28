#include "DaysMerge.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "ByteSource.h"
#include "Calendar.h"
#include "CalendarPeriods.h"
#include "DaysCsv.h"
#include "ExportFile.h"
#include "PostIds.h"
#include "PostIdsFile.h"
#include "PrintableText.h"

using namespace std::chrono;

namespace {

// Far longer than any line the counter writes, whose longest cell is a
// source's name: a file handed over by mistake fails at its first line.
constexpr std::size_t kLongestLine = std::size_t{1} << 20;
// One more cell than the counter's lines have: a line of a million commas
// is told apart from ours without keeping a million cells.
constexpr std::size_t kMostCells = 7;

// One line of a CSV (one record: a quoted cell may hold line ends).
struct Record {
    std::string text;  // as it stands, its CRLF included
    std::vector<std::string> cells;
    std::int64_t line = 0;  // the line of the file it begins on, from 1
};

// The records of one CSV, read as the counter writes them: every record ends
// with CRLF.
class CsvRecords {
public:
    CsvRecords(ByteSource& bytes, std::string name) : bytes_(bytes), name_(std::move(name)) {}

    // Reads the next record into record; false at the end of the file.
    // Throws UnmergeableCsv for a last record without its line end or one too
    // long to be ours, and what the source throws.
    bool Next(Record& record)
    {
        record.text.clear();
        record.cells.clear();
        record.line = line_;
        bool quoted = false;
        for (;;) {
            const int c = Get();
            if (c < 0) {
                if (record.text.empty())
                    return false;
                throw Unmergeable("cut short: its last line has no line end");
            }
            record.text += static_cast<char>(c);
            if (record.text.size() > kLongestLine)
                throw Unmergeable("line " + std::to_string(record.line) +
                                  ": longer than any line tallywick-count --days writes");
            if (c == '"')
                quoted = !quoted;
            if (c == '\n') {
                ++line_;
                if (!quoted)
                    break;
            }
        }
        if (record.text.size() < 2 || record.text[record.text.size() - 2] != '\r')
            throw Unmergeable("line " + std::to_string(record.line) + ": ends without CR LF");
        SplitCells(record);
        return true;
    }

    // Reads the next line, ended by LF, into line without its LF; false at
    // the end of the file. Throws UnmergeableCsv for a last line without LF
    // or one too long, and what the source throws.
    bool NextLine(std::string& line)
    {
        line.clear();
        for (;;) {
            const int c = Get();
            if (c < 0) {
                if (line.empty())
                    return false;
                throw Unmergeable("cut short: its last line has no line end");
            }
            if (c == '\n') {
                ++line_;
                return true;
            }
            line += static_cast<char>(c);
            if (line.size() > kLongestLine)
                throw Unmergeable("line " + std::to_string(line_) + ": longer than any line tallywick-count writes");
        }
    }

    UnmergeableCsv Unmergeable(const std::string& what) const
    {
        return UnmergeableCsv(PrintableText(name_) + ": " + what);
    }

private:
    int Get()
    {
        if (next_ == end_) {
            end_ = bytes_.Read(buffer_, sizeof buffer_);
            next_ = 0;
            if (end_ == 0)
                return -1;
        }
        return static_cast<unsigned char>(buffer_[next_++]);
    }

    // The cells of a record by RFC 4180. A record that does not keep to it
    // still splits somehow; the record the cells give, written again, then
    // differs from it.
    static void SplitCells(Record& record)
    {
        const std::string_view text(record.text.data(), record.text.size() - 2);
        std::string cell;
        bool quoted = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (c == ',' && !quoted) {
                record.cells.push_back(std::move(cell));
                cell.clear();
                if (record.cells.size() == kMostCells)
                    return;
            } else {
                cell += c;
            }
        }
        record.cells.push_back(std::move(cell));
    }

    ByteSource& bytes_;
    std::string name_;  // as it was given
    char buffer_[64 * 1024];
    std::size_t next_ = 0;    // the next byte of buffer_ to take
    std::size_t end_ = 0;     // buffer_[0, end_) holds what was read last
    std::int64_t line_ = 1;   // the line the next byte lies on
};

// The columns a header names, when it is one the counter writes.
std::optional<CsvColumns> ColumnsNamed(const Record& header)
{
    std::vector<std::string_view> cells(header.cells.begin(), header.cells.end());
    CsvColumns columns;
    if (!cells.empty() && cells.front() == "source") {
        columns.perSource = true;
        cells.erase(cells.begin());
    }
    if (cells.empty())
        return std::nullopt;
    const std::optional<CalendarPeriod> period = PeriodNamed(cells.front());
    if (!period)
        return std::nullopt;
    columns.period = *period;
    constexpr std::string_view kPostsPrefix = "posts_";
    std::string_view figure = cells.size() > 1 ? cells[1] : std::string_view();
    if (figure.substr(0, kPostsPrefix.size()) == kPostsPrefix) {
        columns.posts = true;
        figure.remove_prefix(kPostsPrefix.size());
    }
    constexpr std::string_view kZonePrefix = "midnight_to_midnight_in_";
    if (cells.size() == 5 && figure.substr(0, kZonePrefix.size()) == kZonePrefix)
        columns.zone = std::string(figure.substr(kZonePrefix.size()));
    if (CsvHeader(columns) != header.text)
        return std::nullopt;
    return columns;
}

std::optional<std::int64_t> Figure(std::string_view cell)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (error != std::errc() || end != cell.data() + cell.size() || value < 0)
        return std::nullopt;
    return value;
}

// The period and figures of a row with columns, when the row is one the
// counter writes, its source in source.
std::optional<PeriodRow> RowRead(const Record& record, const CsvColumns& columns, std::string& source)
{
    const std::size_t figuresFrom = columns.perSource ? 2 : 1;
    if (record.cells.size() != figuresFrom + (columns.zone ? 4 : 2))
        return std::nullopt;
    const std::optional<sys_days> first = ParsePeriod(record.cells[figuresFrom - 1], columns.period);
    if (!first)
        return std::nullopt;
    std::int64_t figures[4] = {};
    for (std::size_t i = figuresFrom; i < record.cells.size(); ++i) {
        const std::optional<std::int64_t> figure = Figure(record.cells[i]);
        if (!figure)
            return std::nullopt;
        figures[i - figuresFrom] = *figure;
    }
    PeriodRow row{PeriodHolding(*first, columns.period), {figures[0], figures[1]}, {}};
    if (columns.zone) {
        row.byClock = row.asWritten;
        row.asWritten = DayFigures{figures[2], figures[3]};
    }
    source = columns.perSource ? record.cells[0] : std::string();
    std::string written;
    AppendCsvRows(written, columns, {row}, source);
    if (written != record.text)
        return std::nullopt;
    return row;
}

// How a table was counted, as a person reads it: "by week in UTC per source".
std::string CountedAs(const CsvColumns& columns)
{
    std::string text = std::string(columns.posts ? "posts " : "") + "by " + std::string(PeriodName(columns.period));
    if (columns.zone)
        text += " in " + *columns.zone;
    if (columns.perSource)
        text += " per source";
    return text;
}

// The rows of one source, or of all sources as one, in one CSV.
struct Block {
    std::string source;
    std::vector<PeriodRow> rows;
    std::vector<std::int64_t> lines;  // the line each row stands on
};

class Merge {
public:
    void Add(const std::string& name)
    {
        std::unique_ptr<ExportSource> standardInput;
        std::unique_ptr<ByteSource> file;
        if (name == "-")
            standardInput = OpenStandardInputExport();
        else
            file = OpenExportBytes(name);
        CsvRecords records(standardInput ? standardInput->Bytes() : *file, name);

        Record record;
        if (!records.Next(record))
            throw records.Unmergeable("empty, where a CSV of tallywick-count --days has a header");
        const std::optional<CsvColumns> columns = ColumnsNamed(record);
        if (!columns)
            throw records.Unmergeable("not a CSV of tallywick-count --days: its first line is no header of one");
        if (!columns_) {
            columns_ = columns;
            firstName_ = name;
        } else if (*columns != *columns_) {
            throw records.Unmergeable("counted " + CountedAs(*columns) + ", but " + PrintableText(firstName_) + " " +
                                      CountedAs(*columns_) + ": merge CSVs counted alike");
        }
        std::unique_ptr<ByteSource> ids;
        if (columns->posts)
            ids = OpenIds(records, name);
        const std::string header = record.text;

        // Counting posts, the CSV's rows are kept until its copies are taken off.
        std::vector<Block> blocks;
        const auto take = [&](Block&& block) {
            Check(records, block);
            if (columns->posts)
                blocks.push_back(std::move(block));
            else
                Keep(records, std::move(block));
        };
        Block block;
        std::string source;
        while (records.Next(record)) {
            const std::optional<PeriodRow> row = RowRead(record, *columns, source);
            const std::string line = "line " + std::to_string(record.line);
            if (!row)
                throw records.Unmergeable(line + ": not a row as tallywick-count --days writes it");
            // By source, a source may follow itself (a file named twice);
            // otherwise rows go forward in time.
            const bool goesBack = !block.rows.empty() && row->span.first <= block.rows.back().span.last;
            if (goesBack && !columns->perSource)
                throw records.Unmergeable(line + ": rows out of order");
            if (!block.rows.empty() && (goesBack || source != block.source)) {
                take(std::move(block));
                block = Block();
            }
            block.source = source;
            block.rows.push_back(*row);
            block.lines.push_back(record.line);
        }
        if (!block.rows.empty())
            take(std::move(block));
        if (!columns->posts)
            return;
        TakeOffCopies(*ids, name + ".ids", header, blocks);
        for (Block& kept : blocks)
            Keep(records, std::move(kept));
    }

    // The CSV of the merge.
    std::string Result() const
    {
        std::string csv = CsvHeader(*columns_);
        if (columns_->perSource) {
            for (const Block& block : blocks_)
                AppendCsvRows(csv, *columns_, block.rows, block.source);
            return csv;
        }
        std::vector<PeriodRow> sums;
        sums.reserve(sums_.size());
        for (const auto& [first, row] : sums_)
            sums.push_back(row);
        AppendCsvRows(csv, *columns_, ListedPeriods(sums, columns_->period));
        return csv;
    }

private:
    // The list of the posts of the CSV name (its name with .ids), for a CSV
    // of posts.
    static std::unique_ptr<ByteSource> OpenIds(const CsvRecords& records, const std::string& name)
    {
        // A post found in two parts would count twice without its list.
        if (name == "-")
            throw records.Unmergeable("counts posts: give it as a file, with beside it the list of its posts "
                                      "(FILE.ids) that tallywick-count --days --posts --ids wrote");
        std::error_code error;
        const std::string ids = name + ".ids";
        if (!std::filesystem::exists(ids, error))
            throw records.Unmergeable("counts posts, and the list of its posts is missing: give it as " +
                                      PrintableText(ids) + ", as tallywick-count --days --posts --ids " +
                                      PrintableText(ids) + " writes it");
        return OpenExportBytes(name + ".ids");
    }

    // Reads the list of posts of the CSV whose header is header and rows
    // blocks (ids, named idsName), and takes each post whose Message-ID an
    // earlier CSV counted off the rows it added to.
    void TakeOffCopies(ByteSource& ids, const std::string& idsName, const std::string& header,
                       std::vector<Block>& blocks)
    {
        CsvRecords lines(ids, idsName);  // its lines are read as records are, LF alone ending them
        std::vector<PeriodRow*> rows;
        for (Block& block : blocks) {
            for (PeriodRow& row : block.rows)
                rows.push_back(&row);
        }
        const std::size_t figures = columns_->zone ? 4 : 2;
        std::string line;
        std::int64_t number = 0;
        const auto wrong = [&](const std::string& what) {
            return lines.Unmergeable("line " + std::to_string(number) + ": " + what);
        };
        if (!lines.NextLine(line) ||
            line != std::string(kPostIdsMagic) + header.substr(0, header.size() - 2))
            throw lines.Unmergeable("not the list of posts of its CSV: its first line names no such list, or "
                                    "another CSV's columns");
        number = 1;
        bool ended = false;
        while (lines.NextLine(line)) {
            ++number;
            if (ended)
                throw wrong("after the end of the list");
            if (line == "end " + std::to_string(rows.size())) {
                ended = true;
                continue;
            }
            std::uint64_t id = 0;
            std::size_t at = 16;  // past the hash
            if (line.size() < at)
                throw wrong("not a post's line");
            const auto [hashEnd, hashError] = std::from_chars(line.data(), line.data() + at, id, 16);
            if (hashError != std::errc() || hashEnd != line.data() + at || id == 0)
                throw wrong("not a post's line");
            std::uint32_t postRows[4] = {};
            for (std::size_t i = 0; i < figures; ++i) {
                if (at >= line.size() || line[at] != ' ')
                    throw wrong("not a post's line");
                ++at;
                if (at < line.size() && line[at] == '-' && (at + 1 == line.size() || line[at + 1] == ' ')) {
                    ++at;
                    continue;
                }
                const auto [end, error] = std::from_chars(line.data() + at, line.data() + line.size(), postRows[i]);
                if (error != std::errc() || postRows[i] == 0 || postRows[i] > rows.size() || line[at] == '0')
                    throw wrong("a row its CSV does not have");
                at = static_cast<std::size_t>(end - line.data());
            }
            if (at != line.size())
                throw wrong("not a post's line");
            if (seen_.Insert(id))
                continue;
            for (std::size_t i = 0; i < figures; ++i) {
                if (postRows[i] == 0)
                    continue;
                PeriodRow& row = *rows[postRows[i] - 1];
                DayFigures& sum = columns_->zone && i < 2 ? row.byClock : row.asWritten;
                std::int64_t& figure = i % 2 == 0 ? sum.midnightToMidnight : sum.elevenToEleven;
                if (figure == 0)
                    throw wrong("a post its CSV does not count");
                --figure;
            }
        }
        if (!ended)
            throw lines.Unmergeable("cut short, or the list of another CSV: its last line is not \"end " +
                                    std::to_string(rows.size()) + "\", for the rows of its CSV");
    }

    // Checks that block's quiet periods are the ones the counter lists.
    void Check(const CsvRecords& records, const Block& block) const
    {
        const CalendarPeriod period = columns_->period;
        const std::vector<PeriodRow> listed = ListedPeriods(block.rows, period);
        for (std::size_t i = 0; i < block.rows.size(); ++i) {
            if (i < listed.size() && listed[i].span == block.rows[i].span)
                continue;
            const std::string line = "line " + std::to_string(block.lines[i]);
            if (i < listed.size() && listed[i].span.first < block.rows[i].span.first)
                throw records.Unmergeable(line + ": quiet " + std::string(PeriodName(period)) +
                                          "s missing before it, which tallywick-count --days lists with 0");
            throw records.Unmergeable(line + ": a quiet " + std::string(PeriodName(period)) +
                                      " that tallywick-count --days does not list");
        }
    }

    // Keeps block's figures; by source, its periods listed anew, as copies
    // taken off may have left some quiet.
    void Keep(const CsvRecords& records, Block&& block)
    {
        if (columns_->perSource) {
            if (columns_->posts)
                block.rows = ListedPeriods(block.rows, columns_->period);
            if (!block.rows.empty())
                blocks_.push_back(std::move(block));
            return;
        }
        for (std::size_t i = 0; i < block.rows.size(); ++i) {
            const PeriodRow& row = block.rows[i];
            if (!row.HasPosts())
                continue;
            PeriodRow& sum = sums_.try_emplace(DayNumberOf(row.span.first), PeriodRow{row.span, {}, {}}).first->second;
            if (!AddTo(sum.asWritten, row.asWritten) || !AddTo(sum.byClock, row.byClock))
                throw records.Unmergeable("line " + std::to_string(block.lines[i]) +
                                          ": figures too large to add to those before");
        }
    }

    static bool AddTo(DayFigures& sum, const DayFigures& more)
    {
        return !__builtin_add_overflow(sum.midnightToMidnight, more.midnightToMidnight, &sum.midnightToMidnight) &&
               !__builtin_add_overflow(sum.elevenToEleven, more.elevenToEleven, &sum.elevenToEleven);
    }

    std::optional<CsvColumns> columns_;          // the first CSV's, which every other must have
    std::string firstName_;                      // the first CSV as it was given
    std::map<std::int32_t, PeriodRow> sums_;     // without sources: each period with posts, by its first day's number
    std::vector<Block> blocks_;                  // by source: the sources' rows in order
    PostIds seen_;                               // counting posts: the Message-IDs of the CSVs so far
};

}  // namespace

std::string MergeDaysCsvs(const std::vector<std::string>& names)
{
    Merge merge;
    for (const std::string& name : names)
        merge.Add(name);
    return merge.Result();
}
