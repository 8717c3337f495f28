#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DateLineScan.h"
#include "FakeSource.h"
#include "ScanLayout.h"

// A disk that goes bad part way through a file, as Linux reports it: a read
// that reaches the bad spot returns the bytes before it, and the next read
// fails with EIO. Whatever reads the file, ranges or blocks, must meet the
// failure exactly when a reading in order would.

namespace {

class LineCount final : public DateLineAccumulator {
public:
    std::size_t HeadSize() const override { return 25; }
    std::unique_ptr<DateLineAccumulator> Fresh() const override { return std::make_unique<LineCount>(); }
    void Add(const DateLineText&) override { ++lines; }
    void Merge(DateLineAccumulator& later) override { lines += static_cast<LineCount&>(later).lines; }
    int lines = 0;
};

TEST(FailingDisk, DataEndingBeforeTheBadSpotIsReadWithoutError)
{
    // A range ends inside the head of the second date line, whose data end
    // (Ctrl+Z) comes right after its date and right before the bad spot.
    const std::string data = "Date: Fri, 06 Apr 2001 10:00:00\r\n"
                             "Date: Fri, 06 Apr 2001\x1a"
                             "xxxxxxxxxxxxxxxxxxxx";
    const std::int64_t rangeEnd = 40;
    ASSERT_EQ(data.compare(static_cast<std::size_t>(rangeEnd) - 7, 7, "Date: F"), 0);

    FakeSource::Options disk;
    disk.failAt = data.find('x');
    disk.readableAt = true;
    for (const std::int64_t rangeSize : {std::int64_t{0}, rangeEnd}) {
        for (const unsigned threads : {1u, 2u}) {
            FakeSource source(data, disk);
            LineCount count;
            ScanLayout layout;
            layout.blockSize = 16;
            layout.rangeSize = rangeSize;
            layout.threads = threads;
            ScanDateLines(source, count, {}, layout);
            EXPECT_EQ(count.lines, 2) << threads << " threads, ranges of " << rangeSize;
        }
    }
}

}  // namespace
