#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DateLineScan.h"
#include "EInOutError.h"
#include "TextLineReader.h"

// A disk that goes bad part way through a file, as Linux reports it: a read
// that reaches the bad spot returns the bytes before it, and the next read
// fails with EIO. Whatever reads the file, ranges or blocks, must meet the
// failure exactly when a reading in order would.

namespace {

class FailingDisk : public ByteSource {
public:
    FailingDisk(std::string data, std::size_t badAt) : data_(std::move(data)), badAt_(badAt) {}

    std::size_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t n = ReadAt(buffer, size, static_cast<std::int64_t>(offset_));
        offset_ += n;
        return n;
    }

    std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
    bool CanReadAt() const override { return true; }

    std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) override
    {
        const auto at = static_cast<std::size_t>(offset);
        if (at >= badAt_)
            throw EInOutError(IoCode::DeviceIoError);
        const std::size_t n = std::min({size, data_.size() - std::min(at, data_.size()), badAt_ - at});
        std::memcpy(buffer, data_.data() + at, n);
        return n;
    }

private:
    std::string data_;
    std::size_t offset_ = 0;  // where Read goes on
    std::size_t badAt_;       // the first byte that cannot be read
};

struct HeadCount {
    void operator()(std::string_view) { ++heads; }
    void Merge(HeadCount&& later) { heads += later.heads; }
    int heads = 0;
};

TEST(FailingDisk, DataEndingBeforeTheBadSpotIsReadWithoutError)
{
    // A range ends inside the head of the second date line, whose data end
    // (Ctrl+Z) comes right after its date and right before the bad spot.
    const std::string data = "Date: Fri, 06 Apr 2001 10:00:00\r\n"
                             "Date: Fri, 06 Apr 2001\x1a"
                             "xxxxxxxxxxxxxxxxxxxx";
    const std::size_t badAt = data.find('x');
    const std::int64_t rangeEnd = 40;
    ASSERT_EQ(data.compare(static_cast<std::size_t>(rangeEnd) - 7, 7, "Date: F"), 0);

    for (const unsigned threads : {1u, 2u}) {
        TextLineReader reader(16);
        reader.Open(std::make_unique<FailingDisk>(data, badAt));
        DateScanLayout layout;
        layout.rangeSize = rangeEnd;
        layout.threads = threads;
        EXPECT_EQ(ScanDateLines(reader, HeadCount{}, nullptr, layout).heads, 2) << threads << " threads";
    }
    TextLineReader inOrder(16);
    inOrder.Open(std::make_unique<FailingDisk>(data, badAt));
    EXPECT_EQ(ScanDateLines(inOrder, HeadCount{}, nullptr, DateScanLayout{}).heads, 2) << "read in order";
}

}  // namespace
