#include "DateLineScan.h"

#include <algorithm>

namespace date_scan_detail {

namespace {

// Copying from the page cache stops getting faster beyond a few cores.
constexpr unsigned kMaxThreads = 4;
// Ranges small enough that a thread slowed by other programs leaves little
// for the rest to wait on, large enough that starting one costs nothing.
constexpr std::int64_t kMinRangeSize = std::int64_t{4} << 20;
constexpr std::int64_t kMaxRangeSize = std::int64_t{64} << 20;
constexpr std::int64_t kRangesPerThread = 8;

}  // namespace

RangePlan PlanRanges(std::int64_t size, std::size_t blockSize, const DateScanLayout& layout)
{
    RangePlan plan;
    plan.threads = layout.threads != 0 ? layout.threads
                                       : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    if (size <= 0)
        return plan;
    std::int64_t rangeSize = layout.rangeSize;
    if (rangeSize <= 0) {
        if (plan.threads < 2)
            return plan;
        const auto block = static_cast<std::int64_t>(blockSize);
        rangeSize = std::clamp(size / (plan.threads * kRangesPerThread), kMinRangeSize, kMaxRangeSize);
        rangeSize = (rangeSize + block - 1) / block * block;
    }
    plan.rangeSize = rangeSize;
    plan.ranges = static_cast<std::size_t>((size - 1) / rangeSize + 1);
    return plan;
}

}  // namespace date_scan_detail
