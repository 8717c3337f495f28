#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DateLineScan.h"
#include "EInOutError.h"
#include "FileSource.h"
#include "LineBytes.h"
#include "MemorySource.h"
#include "PeriodCounts.h"
#include "TempDir.h"
#include "TextLineReader.h"

namespace {

// A regular file held in memory: it can be read at any offset, hands out at
// most maxRead bytes a read, fails on reading byte failAt (a bad sector), and
// can claim a size other than its own, as a file cut or grown after opening.
class MemoryFile : public ByteSource {
public:
    explicit MemoryFile(std::string data, std::size_t maxRead = SIZE_MAX, std::optional<std::size_t> failAt = {},
                        std::optional<std::int64_t> claimedSize = {})
        : data_(std::move(data)), maxRead_(maxRead), failAt_(failAt), claimedSize_(claimedSize)
    {
    }

    std::size_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t n = ReadAt(buffer, size, static_cast<std::int64_t>(offset_));
        offset_ += n;
        return n;
    }

    std::int64_t Size() const override { return claimedSize_.value_or(static_cast<std::int64_t>(data_.size())); }
    bool CanReadAt() const override { return true; }

    std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) override
    {
        const auto at = static_cast<std::size_t>(offset);
        if (at >= data_.size())
            return 0;
        const std::size_t n = std::min({size, maxRead_, data_.size() - at});
        if (failAt_ && at <= *failAt_ && *failAt_ < at + n)
            throw EInOutError(IoCode::DeviceIoError);
        std::memcpy(buffer, data_.data() + at, n);
        return n;
    }

private:
    std::string data_;
    std::size_t offset_ = 0;  // where Read goes on
    std::size_t maxRead_;
    std::optional<std::size_t> failAt_;
    std::optional<std::int64_t> claimedSize_;
};

// Keeps every head it is given, in order.
struct HeadList {
    void operator()(std::string_view head) { heads.emplace_back(head); }
    void Merge(HeadList&& later)
    {
        heads.insert(heads.end(), std::make_move_iterator(later.heads.begin()),
                     std::make_move_iterator(later.heads.end()));
    }
    std::vector<std::string> heads;
};

// The heads as the rules state them: the first 25 bytes of every line that
// ReadLine delivers and that begins with "Date:".
std::vector<std::string> HeadsByLines(const std::string& data)
{
    TextLineReader reader(3);
    reader.Open(std::make_unique<MemorySource>(data));
    std::vector<std::string> heads;
    while (!reader.AtEnd()) {
        const std::string line = reader.ReadLine();
        if (line.compare(0, 5, "Date:") == 0)
            heads.push_back(line.substr(0, DateLineFinder::kHeadSize));
    }
    return heads;
}

std::vector<std::string> ScanHeads(std::unique_ptr<ByteSource> source, std::size_t blockSize,
                                   const DateScanLayout& layout, ScanProgress* progress = nullptr)
{
    TextLineReader reader(blockSize);
    reader.Open(std::move(source));
    std::vector<std::string> heads = ScanDateLines(reader, HeadList{}, progress, layout).heads;
    EXPECT_TRUE(reader.AtEnd());
    return heads;
}

DateScanLayout Layout(std::int64_t rangeSize, unsigned threads)
{
    DateScanLayout layout;
    layout.rangeSize = rangeSize;
    layout.threads = threads;
    return layout;
}

// Random exports from pieces that matter to the rules, Ctrl+Z included.
class RandomExports {
public:
    std::string Next()
    {
        static const std::string pieces[] = {
            "Date: Fri, 06 Apr 2001 10:00:00 +0100", "Date: Thu, 05 Apr 2001 23:01", "Date: 06 Apr 2001 09:30 GMT",
            "Date:", "Date: ", "Dat", "Da", "D", "a", "Date: Fri, 06 Apr 2001", "xDate: Fri", "body text",
            "\r", "\n", "\r\n", "\r\n", "\n", "\x1a", std::string(1, '\0'), "\xff",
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
    std::uniform_int_distribution<std::size_t> pick_{0, 19};
    std::uniform_int_distribution<std::size_t> length_{0, 120};
};

// Every hit of a search, gathered with as small batches as it allows.
template <class Find>
std::vector<const char*> AllHits(Find find, const char* begin, const char* end, std::string_view prefix)
{
    std::vector<const char*> all;
    // Room for kLineStartBatch hits, then a guard that must stay untouched.
    std::vector<const char*> hits(2 * kLineStartBatch, nullptr);
    for (const char* p = begin; p != end;) {
        const std::size_t found = find(p, end, prefix, hits.data(), kLineStartBatch, &p);
        EXPECT_LE(found, kLineStartBatch);
        EXPECT_EQ(std::count(hits.begin() + kLineStartBatch, hits.end(), nullptr), kLineStartBatch)
            << "written past the room given";
        all.insert(all.end(), hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(found));
    }
    return all;
}

TEST(FindLineStarts, AgreesWithAByteByByteSearch)
{
    // Every offset of a hit relative to the 64-byte steps of a vector search,
    // every length of the stretch left over after them, and batches cut short.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> pick(0, 7);
    const char alphabet[] = {'D', ':', kCR, kLF, 'x', 'D', '\t', 't'};
    for (int round = 0; round < 300; ++round) {
        const std::string_view prefix = round % 2 == 0 ? "Date:" : "Dt";
        std::string text(1 + 200 + round % 37 + (round % 4 == 0 ? 600 : 0), 'x');
        for (char& c : text)
            c = alphabet[pick(random)];
        // Now and then lines that all start with the prefix: more hits than a batch holds.
        if (round % 5 == 0) {
            for (std::size_t i = 0; i + 6 <= text.size(); i += 6 + pick(random) % 2)
                text.replace(i, 6, "\nDate:");
        }
        for (std::size_t from = 1; from < 70; from += 1 + round % 5) {
            const char* begin = text.data() + from;
            const char* end = text.data() + text.size() - round % 3;
            std::vector<const char*> expected;
            for (const char* p = begin; p != end; ++p) {
                const std::size_t last = prefix.size() - 1;
                if (*p == 'D' && IsLineEnd(p[-1]) && (end - p <= static_cast<std::ptrdiff_t>(last) || p[last] == prefix.back()))
                    expected.push_back(p);
            }
            ASSERT_EQ(AllHits(FindLineStarts, begin, end, prefix), expected) << text;
            ASSERT_EQ(AllHits(FindLineStartsPortable, begin, end, prefix), expected) << text;
        }
    }
}

TEST(ScanDateLines, RangesGiveTheHeadsOfAReadingInOrder)
{
    // Tiny ranges, blocks and reads cut every piece at every offset; three
    // threads on two ranges or one thread on many change the order in which
    // ranges finish.
    const std::int64_t rangeSizes[] = {1, 2, 3, 5, 8, 24, 25, 26, 64};
    const std::size_t blockSizes[] = {1, 2, 4, 7, 64, 4096};
    RandomExports exports;
    for (int round = 0; round < 500; ++round) {
        const std::string data = exports.Next();
        const std::vector<std::string> expected = HeadsByLines(data);
        for (int variant = 0; variant < 3; ++variant) {
            const std::int64_t rangeSize = rangeSizes[(round + variant) % std::size(rangeSizes)];
            const std::size_t blockSize = blockSizes[(round / 3 + variant) % std::size(blockSizes)];
            const unsigned threads = 1 + static_cast<unsigned>(round + 2 * variant) % 3;
            const std::size_t maxRead = round % 3 == 0 ? SIZE_MAX : 1 + static_cast<std::size_t>(round) % 9;
            ASSERT_EQ(ScanHeads(std::make_unique<MemoryFile>(data, maxRead), blockSize, Layout(rangeSize, threads)),
                      expected)
                << "ranges of " << rangeSize << ", blocks of " << blockSize << ", " << threads << " threads, data \""
                << testing::PrintToString(data) << '"';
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
        TextLineReader reader(1 + static_cast<std::size_t>(round) % 5);
        reader.Open(path);
        EXPECT_EQ(ScanDateLines(reader, HeadList{}, nullptr, Layout(1 + round % 7, 2)).heads, HeadsByLines(data))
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
    const std::vector<std::string> expected = HeadsByLines(data);
    const struct {
        const char* what;
        std::int64_t claimedSize;
    } cases[] = {{"cut to a third since", static_cast<std::int64_t>(data.size() * 3)},
                 {"grown to three times its size since", static_cast<std::int64_t>(data.size() / 3)}};
    for (const auto& c : cases)
        EXPECT_EQ(ScanHeads(std::make_unique<MemoryFile>(data, SIZE_MAX, std::nullopt, c.claimedSize), 16,
                            Layout(50, 2)),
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
                const auto heads = ScanHeads(std::make_unique<MemoryFile>(c.data, SIZE_MAX, c.failAt), 8,
                                             Layout(100, threads));
                EXPECT_FALSE(c.fails) << c.what << ": no error";
                EXPECT_EQ(heads, HeadsByLines(c.data)) << c.what;
            } catch (const EInOutError& error) {
                EXPECT_TRUE(c.fails) << c.what << ": " << error.what();
                EXPECT_EQ(error.code(), IoCode::DeviceIoError) << c.what;
            }
        }
    }
}

TEST(ScanDateLines, ProgressIsSummedAndCancelStopsEveryThread)
{
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += "Date: Fri, 06 Apr 2001 10:00:00\r\nbody\r\n";

    ScanProgress progress;
    EXPECT_EQ(ScanHeads(std::make_unique<MemoryFile>(data), 64, Layout(1000, 2), &progress).size(), 1000u);
    EXPECT_EQ(progress.bytesDone.load(), data.size());

    // Asked to stop by the window's thread, here by the scan itself half way.
    struct StopHalfWay {
        void operator()(std::string_view)
        {
            if (++*seen == 300)
                progress->cancelRequested = true;
        }
        void Merge(StopHalfWay&&) {}
        ScanProgress* progress;
        std::atomic<int>* seen;
    };
    ScanProgress stopping;
    std::atomic<int> seen{0};
    TextLineReader reader(64);
    reader.Open(std::make_unique<MemoryFile>(data));
    EXPECT_THROW(ScanDateLines(reader, StopHalfWay{&stopping, &seen}, &stopping, Layout(1000, 2)), CountCancelled);
    EXPECT_LT(seen.load(), 1000);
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

    TextLineReader inOrder;
    inOrder.Open(std::make_unique<MemorySource>(data));
    const std::int64_t midnight = CountMidnightToMidnight(inOrder, day);
    inOrder.Open(std::make_unique<MemorySource>(data));
    const std::int64_t eleven = CountElevenToEleven(inOrder, day, previous);

    TextLineReader file;
    file.Open(path);
    EXPECT_EQ(CountMidnightToMidnight(file, day), midnight);
    file.Open(path);
    EXPECT_EQ(CountElevenToEleven(file, day, previous), eleven);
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

    EXPECT_FALSE(FileSource::StandardInput()->CanReadAt());
    try {
        FileSource::Unusable()->ReadAt(buffer, 1, 0);
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.code(), IoCode::InvalidHandle);
    }
}

}  // namespace
