#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ChartBar.h"

// The highest of any run of bars in O(log n), for the pixel columns of a chart
// that holds many bars to a pixel: a max tree over the bars' values. It reads
// the bars it was built on, which must outlive it unchanged.
class BarPeaks {
public:
    BarPeaks() = default;
    explicit BarPeaks(std::span<const ChartBar> bars);

    // The index of the highest of bars first..last-1, the first of equals, so
    // that the column a click picks and the one a tooltip names are the same
    // bar; -1 when the run is empty.
    int Highest(int first, int last) const;

private:
    int Higher(int a, int b) const;  // of bars a and b (-1 for none), the higher, or the earlier of equals
    int Node(int node) const;        // the bar that node stands for

    std::span<const ChartBar> bars_;
    // Node k (1 <= k < n) holds the index of the highest bar under it; node
    // n + i is bar i itself and is not stored.
    std::vector<std::int32_t> nodes_;
};
