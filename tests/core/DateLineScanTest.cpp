#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <stop_token>
#include <thread>
#include <vector>

#include "DateLineScan.h"
#include "EInOutError.h"
#include "FakeSource.h"
#include "FileSource.h"
#include "LineSearch.h"
#include "PeriodCounts.h"
#include "DateLineList.h"
#include "Reference.h"
#include "ScanLayout.h"
#include "UsableCpus.h"
#include "TempDir.h"

namespace {

struct Capture {
    std::size_t headSize;
    bool unfold;
};
// What the counts take (25 bytes of the line), and what the overview and the
// clock take: whole lines, folded ones too, within a limit.
const Capture kCaptures[] = {{25, false}, {40, true}, {7, true}, {DateLineText::kMailLineLimit, true}};

std::vector<reference::DateLine> Scan(std::unique_ptr<ByteSource> source, const Capture& capture,
                                      const ScanLayout& layout, const ScanControl& control = {})
{
    DateLineList list(capture.headSize, capture.unfold);
    ScanDateLines(*source, list, control, layout);
    return list.lines;
}

ScanLayout Layout(std::size_t blockSize, std::int64_t rangeSize, unsigned threads)
{
    ScanLayout layout;
    layout.blockSize = blockSize;
    layout.rangeSize = rangeSize;
    layout.threads = threads;
    return layout;
}

// A regular file held in memory, read at most maxRead bytes at a time.
std::unique_ptr<FakeSource> MemoryFile(const std::string& data, std::size_t maxRead = SIZE_MAX,
                                       std::optional<std::size_t> failAt = {},
                                       std::optional<std::int64_t> claimedSize = {})
{
    FakeSource::Options options;
    options.readableAt = true;
    options.maxRead = maxRead;
    options.failAt = failAt;
    options.claimedSize = claimedSize;
    return std::make_unique<FakeSource>(data, options);
}

// Random exports from pieces that matter to the rules, Ctrl+Z included.
class RandomExports {
public:
    std::string Next()
    {
        static const std::string pieces[] = {
            "Date: Fri, 06 Apr 2001 10:00:00 +0100", "Date: Thu, 05 Apr 2001 23:01", "Date: 06 Apr 2001 09:30 GMT",
            "Date:", "Date: ", "Dat", "Da", "D", "a", "Date: Fri, 06 Apr 2001", "xDate: Fri", "body text",
            "\r", "\n", "\r\n", "\r\n", "\n", "\x1a", std::string(1, '\0'), "\xff", " folded", "\tfolded",
        };
        std::string data;
        for (std::size_t n = length_(random_); n > 0; --n) {
            const std::string& piece = pieces[pick_(random_)];
            // Ctrl+Z anywhere, but not so often that little is left after it.
            if (piece == "\x1a" && pick_(random_) % 4 != 0)
                continue;
            data += piece;
        }
        return data;
    }

private:
    std::mt19937 random_{20010406};
    std::uniform_int_distribution<std::size_t> pick_{0, 21};
    std::uniform_int_distribution<std::size_t> length_{0, 120};
};

// Every hit of a search up to the data's end, gathered with as small batches as
// it allows; where the data ends is returned in dataEnd.
std::vector<const char*> AllHits(SearchLoop loop, const char* begin, const char* end, const char*& dataEnd)
{
    std::vector<const char*> all;
    // Room for kLineStartBatch hits, then a guard that must stay untouched.
    std::vector<const char*> hits(2 * kLineStartBatch, nullptr);
    for (const char* p = begin; p != end;) {
        const LineStartSearch search = FindLineStartsWith(loop, p, end, hits.data(), kLineStartBatch);
        EXPECT_LE(search.found, kLineStartBatch);
        EXPECT_EQ(std::count(hits.begin() + kLineStartBatch, hits.end(), nullptr), kLineStartBatch)
            << "written past the room given";
        all.insert(all.end(), hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(search.found));
        if (search.ctrlZ) {
            dataEnd = search.resume;
            return all;
        }
        // It stops short of the end only for want of room for more hits.
        EXPECT_TRUE(search.found > 0 || search.resume == end) << "stopped early";
        p = search.resume;
    }
    dataEnd = end;
    return all;
}

std::vector<SearchLoop> LoopsOfThisProcessor()
{
    std::vector<SearchLoop> loops = {SearchLoop::Portable};
    if (ChosenSearchLoop() != SearchLoop::Portable)
        loops.push_back(SearchLoop::Avx2);
    if (ChosenSearchLoop() == SearchLoop::Avx512)
        loops.push_back(SearchLoop::Avx512);
    return loops;
}

TEST(FindLineStarts, AgreesWithAByteByByteSearch)
{
    // Every offset of a hit and of a Ctrl+Z relative to the 64-byte steps of
    // the vector loops, every length of the stretch left over after them, and
    // batches cut short.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> pick(0, 8);
    const char alphabet[] = {'D', ':', kCR, kLF, 'x', 'D', '\t', 't', kCtrlZ};
    for (int round = 0; round < 300; ++round) {
        std::string text(1 + 200 + round % 37 + (round % 4 == 0 ? 600 : 0), 'x');
        for (char& c : text) {
            c = alphabet[pick(random)];
            if (c == kCtrlZ && pick(random) != 0)
                c = 'y';  // now and then a Ctrl+Z, mostly far on
        }
        // Now and then lines that all start with "Date:": more hits than a batch holds.
        if (round % 5 == 0) {
            for (std::size_t i = 0; i + 6 <= text.size(); i += 6 + pick(random) % 2)
                text.replace(i, 6, "\nDate:");
        }
        for (std::size_t from = 1; from < 70; from += 1 + round % 5) {
            const char* begin = text.data() + from;
            const char* end = text.data() + text.size() - round % 3;
            const char* expectedEnd = std::find(begin, end, kCtrlZ);
            std::vector<const char*> expected;
            for (const char* p = begin; p != expectedEnd; ++p) {
                if (*p == 'D' && IsLineEnd(p[-1]) && (end - p <= 4 || p[4] == ':'))
                    expected.push_back(p);
            }
            for (const SearchLoop loop : LoopsOfThisProcessor()) {
                const char* dataEnd = nullptr;
                ASSERT_EQ(AllHits(loop, begin, end, dataEnd), expected) << int(loop) << ": " << text;
                ASSERT_EQ(dataEnd, expectedEnd) << int(loop) << ": " << text;
            }
        }
    }
}

TEST(ScanDateLines, RangesAndBlocksGiveTheLinesOfAReadingInOrder)
{
    // Tiny ranges, blocks and reads cut every piece at every offset; three
    // threads on two ranges or one thread on many change the order in which
    // ranges finish.
    const std::int64_t rangeSizes[] = {0, 1, 2, 3, 5, 8, 24, 25, 26, 64};
    const std::size_t blockSizes[] = {1, 2, 4, 7, 64, 4096};
    RandomExports exports;
    for (int round = 0; round < 500; ++round) {
        const std::string data = exports.Next();
        for (int variant = 0; variant < 3; ++variant) {
            const Capture& capture = kCaptures[(round + variant) % std::size(kCaptures)];
            const auto expected = reference::DateLines(data, capture.headSize, capture.unfold);
            const std::int64_t rangeSize = rangeSizes[(round + variant) % std::size(rangeSizes)];
            const std::size_t blockSize = blockSizes[(round / 3 + variant) % std::size(blockSizes)];
            const unsigned threads = 1 + static_cast<unsigned>(round + 2 * variant) % 3;
            const std::size_t maxRead = round % 3 == 0 ? SIZE_MAX : 1 + static_cast<std::size_t>(round) % 9;
            ASSERT_EQ(Scan(MemoryFile(data, maxRead), capture, Layout(blockSize, rangeSize, threads)), expected)
                << "ranges of " << rangeSize << ", blocks of " << blockSize << ", " << threads << " threads, head "
                << capture.headSize << (capture.unfold ? " unfolded" : "") << ", data \""
                << testing::PrintToString(data) << '"';
        }
    }
}

TEST(ScanDateLines, LinesBetweenAFullBatchAndACtrlZ)
{
    // More date lines than one search hands over at a time, then a Ctrl+Z
    // that the last of them reaches: the lines between where the search
    // stopped and the Ctrl+Z still count.
    for (std::size_t lines : {200, 260, 300, 520}) {
        for (std::size_t tail = 0; tail < 70; tail += 7) {
            std::string data = "x\n";
            for (std::size_t i = 0; i < lines; ++i)
                data += "Date:\n";
            data += std::string(tail, 'y') + "\x1a";
            for (const Capture& capture : kCaptures) {
                ASSERT_EQ(Scan(MemoryFile(data), capture, Layout(ScanLayout::kDefaultBlockSize, 0, 1)),
                          reference::DateLines(data, capture.headSize, capture.unfold))
                    << lines << " lines, " << tail << " bytes, head " << capture.headSize;
            }
        }
    }
}

TEST(ScanDateLines, RangesOfARealFile)
{
    TempDir dir;
    RandomExports exports;
    for (int round = 0; round < 40; ++round) {
        const std::string data = exports.Next();
        const std::string path = dir.Write("export.txt", data);
        const Capture& capture = kCaptures[round % std::size(kCaptures)];
        EXPECT_EQ(Scan(FileSource::Open(path), capture, Layout(1 + round % 5, 1 + round % 7, 2)),
                  reference::DateLines(data, capture.headSize, capture.unfold))
            << testing::PrintToString(data);
    }
}

TEST(ScanDateLines, FileChangedSinceOpening)
{
    // The size known at opening only plans the ranges: what the file holds
    // when it is read is what counts, as for a reading in order.
    std::string data;
    for (int i = 0; i < 40; ++i)
        data += "Date: Fri, 06 Apr 2001 1" + std::to_string(i % 10) + ":00\r\nbody\r\n";
    const auto expected = reference::DateLines(data, 25, false);
    const struct {
        const char* what;
        std::int64_t claimedSize;
    } cases[] = {{"cut to a third since", static_cast<std::int64_t>(data.size() * 3)},
                 {"grown to three times its size since", static_cast<std::int64_t>(data.size() / 3)}};
    for (const auto& c : cases)
        EXPECT_EQ(Scan(MemoryFile(data, SIZE_MAX, std::nullopt, c.claimedSize), kCaptures[0], Layout(16, 50, 2)),
                  expected)
            << c.what;
}

TEST(ScanDateLines, ReadFailures)
{
    std::string data;
    for (int i = 0; i < 100; ++i)
        data += "Date: Fri, 06 Apr 2001 10:00:00\r\n";  // 33 bytes
    std::string cutShort = data;
    cutShort[1000] = kCtrlZ;
    const struct {
        const char* what;
        const std::string& data;
        std::size_t failAt;
        bool fails;
    } cases[] = {
        {"in the first range", data, 10, true},
        {"in a later range", data, 3000, true},
        {"in the last byte", data, data.size() - 1, true},
        {"after the Ctrl+Z that ends the data", cutShort, 2000, false},
    };
    for (const auto& c : cases) {
        for (unsigned threads : {1u, 2u, 3u}) {
            try {
                const auto lines = Scan(MemoryFile(c.data, SIZE_MAX, c.failAt), kCaptures[0], Layout(8, 100, threads));
                EXPECT_FALSE(c.fails) << c.what << ": no error";
                EXPECT_EQ(lines, reference::DateLines(c.data, 25, false)) << c.what;
            } catch (const EInOutError& error) {
                EXPECT_TRUE(c.fails) << c.what << ": " << error.what();
                EXPECT_EQ(error.code(), IoCode::DeviceIoError) << c.what;
            }
        }
    }
}

// Asks the scan to stop once it has seen a number of date lines, as the
// window's Cancel does from another thread.
class StopAfter final : public DateLineAccumulator {
public:
    StopAfter(std::stop_source& stop, std::atomic<int>& seen) : stop_(stop), seen_(seen) {}
    std::size_t HeadSize() const override { return 25; }
    std::unique_ptr<DateLineAccumulator> Fresh() const override { return std::make_unique<StopAfter>(stop_, seen_); }
    void Add(const DateLineText&) override
    {
        if (++seen_ == 300)
            stop_.request_stop();
    }
    void Merge(DateLineAccumulator&) override {}

private:
    std::stop_source& stop_;
    std::atomic<int>& seen_;
};

TEST(ScanDateLines, ProgressIsSummedAndStopEndsEveryThread)
{
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += "Date: Fri, 06 Apr 2001 10:00:00\r\nbody\r\n";

    std::atomic<std::int64_t> highest{0};
    ScanControl control;
    control.progress = [&](const ScanProgress& progress) {
        EXPECT_EQ(progress.total, static_cast<std::int64_t>(data.size()));
        std::int64_t seen = highest.load();
        while (progress.done > seen && !highest.compare_exchange_weak(seen, progress.done)) {
        }
    };
    EXPECT_EQ(Scan(MemoryFile(data), kCaptures[0], Layout(64, 1000, 2), control).size(), 1000u);
    EXPECT_EQ(highest.load(), static_cast<std::int64_t>(data.size()));

    for (const std::int64_t rangeSize : {std::int64_t{0}, std::int64_t{1000}}) {
        std::stop_source stop;
        std::atomic<int> seen{0};
        StopAfter accumulator(stop, seen);
        ScanControl stopping;
        stopping.stop = stop.get_token();
        auto source = MemoryFile(data);
        EXPECT_THROW(ScanDateLines(*source, accumulator, stopping, Layout(64, rangeSize, 2)), ScanCancelled);
        EXPECT_LT(seen.load(), 1000);
    }
}

TEST(ScanDateLines, CountsOfALargeFileMatchAReadingInOrder)
{
    // Large enough for the counts to split it by themselves, with date lines
    // of every length so that some straddle the ranges' boundaries.
    std::string data;
    for (int i = 0; data.size() < (std::size_t{9} << 20); ++i)
        data += "Date: Fri, 06 Apr 2001 " + std::to_string(i % 24) + ":00" + std::string(i % 29, ' ') + "\r\n";
    TempDir dir;
    const std::string path = dir.Write("export.txt", data);
    const DateKeys day = MakeDateKeys("Fri, 06 Apr 2001");
    const DateKeys previous = MakeDateKeys("Thu, 05 Apr 2001");
    const reference::Counts want =
        reference::Count(data, reference::MakeKeys("Fri, 06 Apr 2001"), reference::MakeKeys("Thu, 05 Apr 2001"));
    ExportSource forMidnight(FileSource::Open(path));
    ExportSource forEleven(FileSource::Open(path));
    EXPECT_EQ(CountMidnightToMidnight(forMidnight, day), want.midnight);
    EXPECT_EQ(CountElevenToEleven(forEleven, day, previous), want.eleven);
}

TEST(FileSource, ReadAtReadsAnyOffsetOfARegularFileOnly)
{
    TempDir dir;
    auto file = FileSource::Open(dir.Write("export.txt", "0123456789"));
    ASSERT_TRUE(file->CanReadAt());
    char buffer[8] = {};
    EXPECT_EQ(file->ReadAt(buffer, 4, 6), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file->ReadAt(buffer, 4, 10), 0u);
    // Reading by offset leaves the reading in order where it was.
    EXPECT_EQ(file->Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "012");

    // Another reader of the same file reads the file that was opened, even
    // when a new file has taken its name since.
    std::filesystem::rename(dir.Write("new.txt", "abcdefghij"), dir.path() / "export.txt");
    const std::unique_ptr<ByteSource> another = file->AnotherReader();
    ASSERT_TRUE(another);
    EXPECT_EQ(another->ReadAt(buffer, 4, 2), 4u);
    EXPECT_EQ(std::string(buffer, 4), "2345");

    EXPECT_FALSE(FileSource::StandardInput()->CanReadAt());
    EXPECT_FALSE(FileSource::StandardInput()->AnotherReader());
    try {
        FileSource::Unusable()->ReadAt(buffer, 1, 0);
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.code(), IoCode::InvalidHandle);
    }
}

TEST(UsableCpus, AtLeastOneAndNoMoreThanTheMachineHas)
{
    const unsigned cpus = UsableCpus();
    EXPECT_GE(cpus, 1u);
    EXPECT_LE(cpus, std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
