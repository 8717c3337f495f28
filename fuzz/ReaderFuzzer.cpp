// Feeds arbitrary day texts and file bytes through TextLineReader and both
// counts, and holds every result to the plain rules of Reference.h: the same
// file is read at many block sizes, through reads of random sizes, through a
// stream that fails part way, and as a real file opened by its path.
//
// An input is DAY LF PREVIOUS LF FILE: its first line is the text of the day
// box, its second that of the previous-day box, the rest the export file.
// Parts that are missing are empty.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "ByteSource.h"
#include "DateLineScan.h"
#include "EInOutError.h"
#include "PeriodCounts.h"
#include "Reference.h"
#include "ScanProgress.h"
#include "TextLineReader.h"

namespace {

// With these and the default size, every boundary of a 25-byte line head falls
// on a block edge.
constexpr std::size_t kSmallBlockSizes[] = {1, 2, 3, 7, 25, 26};

struct Case {
    std::string_view day;
    std::string_view previous;
    std::string_view file;
    DateKeys dayKeys;
    DateKeys previousKeys;
    reference::Counts counts;
    std::vector<std::string> lines;
    std::size_t dataEnd = 0;  // offset of the first byte 26, or the file's size
};

std::string Escaped(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127 && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        }
    }
    return out;
}

[[noreturn]] void Fail(const Case& c, const std::string& where, const std::string& what)
{
    std::fprintf(stderr,
                 "\n*** %s: %s\n    day      \"%s\"\n    previous \"%s\"\n    file     \"%s\"\n", where.c_str(),
                 what.c_str(), Escaped(c.day).c_str(), Escaped(c.previous).c_str(), Escaped(c.file).c_str());
    std::abort();
}

std::string Describe(const std::vector<std::string>& lines)
{
    std::string out = std::to_string(lines.size()) + " lines [";
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? ", \"" : "\"") + Escaped(lines[i]) + "\"";
    return out + "]";
}

enum class Reads { AsAsked, OfRandomSize };

// Hands out the data as much as each read asks for, or in reads of random size
// as a pipe or a network file system may, and fails with an I/O error once
// failAfter bytes are out. With byOffset it can also be read at any offset, by
// several threads at once, as a regular file can.
class TestSource : public ByteSource {
public:
    TestSource(std::string_view data, Reads reads, std::uint32_t salt = 0, std::size_t failAfter = SIZE_MAX,
               bool byOffset = false)
        : data_(data), reads_(reads), salt_(salt), random_(salt), failAfter_(failAfter), byOffset_(byOffset)
    {
    }

    std::size_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t n = Serve(buffer, size, offset_, static_cast<std::uint32_t>(random_()));
        offset_ += n;
        return n;
    }

    std::int64_t Size() const override { return byOffset_ ? static_cast<std::int64_t>(data_.size()) : -1; }

    bool CanReadAt() const override { return byOffset_; }

    std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) override
    {
        // The size of a read depends only on where it starts, so that the
        // threads need not share a generator and a run can be repeated.
        const auto at = static_cast<std::size_t>(offset);
        return Serve(buffer, size, at, static_cast<std::uint32_t>(std::minstd_rand(salt_ ^ (at * 2654435761u))()));
    }

private:
    std::size_t Serve(char* buffer, std::size_t size, std::size_t at, std::uint32_t dice) const
    {
        if (at >= failAfter_)
            throw EInOutError(IoCode::DeviceIoError);
        if (at >= data_.size())
            return 0;
        std::size_t n = std::min({size, data_.size() - at, failAfter_ - at});
        if (reads_ == Reads::OfRandomSize && n > 1) {
            // Mostly tiny reads, now and then as much as was asked for.
            const std::size_t most = dice % 4 == 0 ? n : std::min<std::size_t>(n, 9);
            n = 1 + (dice >> 2) % most;
        }
        std::memcpy(buffer, data_.data() + at, n);
        return n;
    }

    std::string_view data_;
    std::size_t offset_ = 0;  // where Read goes on
    Reads reads_;
    std::uint32_t salt_;
    std::minstd_rand random_;  // the sizes of Read
    std::size_t failAfter_;
    bool byOffset_;
};

using Opener = std::function<void(TextLineReader&)>;

std::vector<std::string> ReadLines(TextLineReader& reader)
{
    std::vector<std::string> lines;
    while (!reader.AtEnd())
        lines.push_back(reader.ReadLine());
    return lines;
}

void ExpectCounts(const Case& c, const std::string& where, std::int64_t midnight, std::int64_t eleven)
{
    if (midnight != c.counts.midnight || eleven != c.counts.eleven)
        Fail(c, where,
             "counts midnight " + std::to_string(midnight) + ", eleven " + std::to_string(eleven) +
                 "; expected midnight " + std::to_string(c.counts.midnight) + ", eleven " +
                 std::to_string(c.counts.eleven));
}

// Lines and both counts through reader, on streams that open hands over.
void CheckStream(const Case& c, const std::string& where, TextLineReader& reader, const Opener& open)
{
    open(reader);
    const std::vector<std::string> lines = ReadLines(reader);
    if (lines != c.lines)
        Fail(c, where, "read " + Describe(lines) + "; expected " + Describe(c.lines));
    if (!reader.AtEnd() || !reader.ReadLine().empty())
        Fail(c, where, "the reader left its end");

    open(reader);
    const std::int64_t midnight = CountMidnightToMidnight(reader, c.dayKeys);
    open(reader);
    const std::int64_t eleven = CountElevenToEleven(reader, c.dayKeys, c.previousKeys);
    ExpectCounts(c, where, midnight, eleven);
}

void CheckKeys(const Case& c)
{
    const auto check = [&c](std::string_view text, const DateKeys& keys) {
        const reference::Keys expected = reference::MakeKeys(text);
        if (keys.Full != expected.full || keys.Short != expected.noDay)
            Fail(c, "MakeDateKeys(\"" + Escaped(text) + "\")",
                 "gave \"" + Escaped(keys.Full) + "\" / \"" + Escaped(keys.Short) + "\"; expected \"" +
                     Escaped(expected.full) + "\" / \"" + Escaped(expected.noDay) + "\"");
    };
    check(c.day, c.dayKeys);
    check(c.previous, c.previousKeys);
}

void CheckBlocks(const Case& c, std::uint32_t salt)
{
    TextLineReader reader(7);
    reader.Open(std::make_unique<TestSource>(c.file, Reads::OfRandomSize, salt));
    std::string data;
    for (std::string_view block = reader.ReadBlock(); !block.empty(); block = reader.ReadBlock())
        data.append(block);
    if (data != c.file.substr(0, c.dataEnd))
        Fail(c, "ReadBlock, block size 7, reads of random size", "gave \"" + Escaped(data) + "\"");
}

void CheckProgress(const Case& c)
{
    ScanProgress progress;
    TextLineReader reader(3);
    reader.Open(std::make_unique<TestSource>(c.file, Reads::OfRandomSize, 1));
    const std::int64_t midnight = CountMidnightToMidnight(reader, c.dayKeys, &progress);
    if (midnight != c.counts.midnight || progress.bytesDone.load() > c.file.size())
        Fail(c, "midnight count with progress, block size 3",
             "count " + std::to_string(midnight) + ", bytes done " + std::to_string(progress.bytesDone.load()));
}

// A stream that fails part way must end every operation with its error, unless
// the data ended at a byte 26 before the failure; lines delivered before the
// failure are those of the rules.
void CheckReadFailure(const Case& c, std::uint32_t salt)
{
    if (c.file.empty())
        return;
    const std::size_t failAfter = salt % c.file.size();
    const bool failureExpected = c.dataEnd >= failAfter;
    const std::string where = "stream failing after " + std::to_string(failAfter) + " bytes, block size 5";
    const Opener open = [&](TextLineReader& reader) {
        reader.Open(std::make_unique<TestSource>(c.file, Reads::OfRandomSize, salt, failAfter));
    };
    const auto expectOutcome = [&](const char* what, bool failed) {
        if (failed != failureExpected)
            Fail(c, where, std::string(what) + (failed ? " failed" : " did not fail"));
    };

    TextLineReader reader(5);
    open(reader);
    std::vector<std::string> lines;
    bool failed = false;
    try {
        while (!reader.AtEnd())
            lines.push_back(reader.ReadLine());
    } catch (const EInOutError& error) {
        failed = error.code() == IoCode::DeviceIoError;
    }
    expectOutcome("reading lines", failed);
    if (lines.size() > c.lines.size() || !std::equal(lines.begin(), lines.end(), c.lines.begin()))
        Fail(c, where, "read " + Describe(lines) + "; expected the start of " + Describe(c.lines));
    if (!failed && lines != c.lines)
        Fail(c, where, "read " + Describe(lines) + "; expected " + Describe(c.lines));

    std::int64_t counts[2] = {-1, -1};
    for (int which = 0; which < 2; ++which) {
        open(reader);
        failed = false;
        try {
            counts[which] = which == 0 ? CountMidnightToMidnight(reader, c.dayKeys)
                                       : CountElevenToEleven(reader, c.dayKeys, c.previousKeys);
        } catch (const EInOutError& error) {
            failed = error.code() == IoCode::DeviceIoError;
        }
        expectOutcome(which == 0 ? "the midnight count" : "the eleven count", failed);
    }
    if (!failureExpected)
        ExpectCounts(c, where, counts[0], counts[1]);
}

// Both counts in one pass, as an accumulator of ScanDateLines.
struct BothCounts {
    const DateKeys* day;
    const DateKeys* previous;
    std::int64_t midnight = 0;
    std::int64_t eleven = 0;

    void operator()(std::string_view head)
    {
        const DateLine slices(head);
        midnight += MidnightTestsPassed(slices, *day);
        eleven += ElevenTestsPassed(slices, *day, *previous);
    }
    void Merge(BothCounts&& later)
    {
        midnight += later.midnight;
        eleven += later.eleven;
    }
};

// The scan that splits a regular file into ranges read by several threads, on
// sources that open hands over, with ranges so small that a range boundary
// falls on every byte for one size or another.
void CheckRanges(const Case& c, const std::string& where, const Opener& open,
                 std::initializer_list<std::int64_t> rangeSizes)
{
    const BothCounts empty{&c.dayKeys, &c.previousKeys};
    std::size_t i = 0;
    for (const std::int64_t rangeSize : rangeSizes) {
        // Threads cost far more than ranges under the sanitizers, so most scans
        // run on the caller's thread alone: the ranges are the same, only the
        // order in which they finish differs.
        const DateScanLayout layout{rangeSize, rangeSize == 7 ? 3u : 1u};
        const std::string at = where + ", ranges of " + std::to_string(layout.rangeSize) + " bytes, " +
                               std::to_string(layout.threads) + " threads";
        TextLineReader reader(i++ % 2 == 0 ? 4 : 64);
        open(reader);
        ScanProgress progress;
        const BothCounts counts = ScanDateLines(reader, empty, &progress, layout);
        ExpectCounts(c, at, counts.midnight, counts.eleven);
        if (!reader.AtEnd() || progress.bytesDone.load() > c.file.size())
            Fail(c, at, "not at the end, or " + std::to_string(progress.bytesDone.load()) + " bytes done");
    }
}

// Ranges on a source that fails part way: the failure that a reading in order
// meets, or the counts when the data ends before it.
void CheckRangesFailing(const Case& c, std::uint32_t salt)
{
    if (c.file.empty())
        return;
    const std::size_t failAfter = salt % c.file.size();
    const bool failureExpected = c.dataEnd >= failAfter;
    const BothCounts empty{&c.dayKeys, &c.previousKeys};
    for (const std::int64_t rangeSize : {1, 7, 26}) {
        const unsigned threads = rangeSize == 7 ? 2 : 1;
        const std::string where = "ranges of " + std::to_string(rangeSize) + " bytes, " + std::to_string(threads) +
                                  " threads, failing after " + std::to_string(failAfter) + " bytes";
        TextLineReader reader(5);
        reader.Open(std::make_unique<TestSource>(c.file, Reads::OfRandomSize, salt, failAfter, true));
        bool failed = false;
        BothCounts counts = empty;
        try {
            counts = ScanDateLines(reader, empty, nullptr, DateScanLayout{rangeSize, threads});
        } catch (const EInOutError& error) {
            failed = error.code() == IoCode::DeviceIoError;
        }
        if (failed != failureExpected)
            Fail(c, where, failed ? "failed" : "did not fail");
        if (!failed)
            ExpectCounts(c, where, counts.midnight, counts.eleven);
    }
}

// The file as a real one, opened by its path, so that whatever the reader does
// for files on disk is held to the same rules.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view data) : fd_(::memfd_create("tallywick-fuzz", MFD_CLOEXEC))
    {
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        for (std::size_t done = 0; done < data.size();) {
            const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
            if (n <= 0) {
                std::perror("write");
                std::abort();
            }
            done += static_cast<std::size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

std::uint32_t Hash(std::string_view bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

std::string_view TakeLine(std::string_view& rest)
{
    const std::size_t lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    return line;
}

void CheckInput(std::string_view input)
{
    Case c;
    std::string_view rest = input;
    c.day = TakeLine(rest);
    c.previous = TakeLine(rest);
    c.file = rest;
    c.dayKeys = MakeDateKeys(c.day);
    c.previousKeys = MakeDateKeys(c.previous);
    c.counts = reference::Count(c.file, reference::MakeKeys(c.day), reference::MakeKeys(c.previous));
    c.lines = reference::Lines(c.file);
    c.dataEnd = std::min(c.file.find('\x1a'), c.file.size());
    const std::uint32_t salt = Hash(input);

    CheckKeys(c);
    // One reader of the default size serves every check at that size, in every
    // run: making its buffer would take more time than the checks. Each check
    // opens it afresh, which any state left from an earlier run must survive.
    static TextLineReader large;
    const Opener wholeReads = [&](TextLineReader& reader) {
        reader.Open(std::make_unique<TestSource>(c.file, Reads::AsAsked));
    };
    for (const std::size_t blockSize : kSmallBlockSizes) {
        TextLineReader reader(blockSize);
        CheckStream(c, "block size " + std::to_string(blockSize), reader, wholeReads);
    }
    CheckStream(c, "default block size", large, wholeReads);
    std::uint32_t readSalt = salt;
    const Opener randomReads = [&](TextLineReader& reader) {
        reader.Open(std::make_unique<TestSource>(c.file, Reads::OfRandomSize, ++readSalt));
    };
    for (const std::size_t blockSize : {4, 64}) {
        TextLineReader reader(blockSize);
        CheckStream(c, "block size " + std::to_string(blockSize) + ", reads of random size", reader, randomReads);
    }
    CheckStream(c, "default block size, reads of random size", large, randomReads);
    CheckBlocks(c, salt);
    CheckProgress(c);
    CheckReadFailure(c, salt);
    CheckRanges(c, "reads of random size at any offset", [&](TextLineReader& reader) {
        reader.Open(std::make_unique<TestSource>(c.file, Reads::OfRandomSize, salt, SIZE_MAX, true));
    }, {1, 2, 3, 7, 25, 26, 64});
    CheckRangesFailing(c, salt);

    const MemoryFile file(c.file);
    const Opener byPath = [&](TextLineReader& reader) { reader.Open(file.path()); };
    TextLineReader tiny(3);
    CheckStream(c, "file opened by path, block size 3", tiny, byPath);
    CheckStream(c, "file opened by path, default block size", large, byPath);
    // Each range costs a few system calls here: fewer sizes, and not the tiniest.
    CheckRanges(c, "file opened by path", byPath, {3, 7, 26});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        CheckInput(input);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "\n*** unexpected exception: %s\n    input \"%s\"\n", error.what(),
                     Escaped(input).c_str());
        std::abort();
    }
    return 0;
}
