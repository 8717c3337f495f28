/*
 * Fills a max tree from the bottom up once, then answers a run by joining the few nodes that
 * exactly cover it. Leaves are worked out from their node numbers, and the bar count need not be a
 * power of two.
 */
#include "BarPeaks.h"

#include <algorithm>

BarPeaks::BarPeaks(std::span<const ChartBar> bars) : bars_(bars)
{
    const int count = static_cast<int>(bars_.size());
    nodes_.assign(bars_.size(), 0);
    // Downwards, since node k reads nodes 2k and 2k + 1, which must be filled first.
    for (int k = count - 1; k >= 1; --k)
        nodes_[static_cast<std::size_t>(k)] = Higher(Node(2 * k), Node(2 * k + 1));
}

int BarPeaks::Higher(int a, int b) const
{
    if (a < 0 || b < 0)
        return std::max(a, b);
    const std::int64_t valueA = bars_[static_cast<std::size_t>(a)].value;
    const std::int64_t valueB = bars_[static_cast<std::size_t>(b)].value;
    return valueB > valueA || (valueB == valueA && b < a) ? b : a;
}

int BarPeaks::Node(int node) const
{
    const int count = static_cast<int>(bars_.size());
    return node >= count ? node - count : nodes_[static_cast<std::size_t>(node)];
}

int BarPeaks::Highest(int first, int last) const
{
    const int count = static_cast<int>(bars_.size());
    first = std::max(first, 0);
    last = std::min(last, count);
    int best = -1;
    // Bars 1 to 3 of 5: l = 6, r = 9 takes bar 3, then l = 3, r = 4 takes node 3, which stands for
    // bars 1 and 2.
    for (int l = first + count, r = last + count; l < r; l >>= 1, r >>= 1) {
        if (l & 1)
            best = Higher(best, Node(l++));
        if (r & 1)
            best = Higher(best, Node(--r));
    }
    return best;
}
