#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

// What the parts of the posts chart share: the bars, and where they stand.

struct ChartBar {
    std::int32_t firstDay;  // days since 1 Jan 1970 (std::chrono::sys_days), from 1 Jan 0000 to 31 Dec 9999
    std::int32_t lastDay;   // the bar covers firstDay..lastDay: one day, a week (Mon..Sun) or a month
    std::int64_t value;     // posts, >= 0
};

// Bars stand side by side in slots of equal width, bar i in the slot from i
// to i + 1, whatever the days between them. The plot's pixels from left to
// left + width show the slots from start on.
struct BarScale {
    int left = 0;
    int width = 1;
    double start = 0;            // the slot at the plot's left edge
    double pixelsPerBar = 1.0;   // > 0

    double X(double slot) const { return left + (slot - start) * pixelsPerBar; }
    double Slot(double x) const { return start + (x - left) / pixelsPerBar; }

    // The bars of count whose centres fall in the plot's pixel column column
    // (0 at its left edge), [first, last); the column that shows them when bars
    // are narrower than a pixel.
    std::pair<int, int> BarsInColumn(int column, int count) const
    {
        const auto firstFrom = [&](double x) {
            const double slot = std::ceil(Slot(x) - 0.5);  // bar i's centre is i + 0.5
            return static_cast<int>(std::clamp(slot, 0.0, static_cast<double>(count)));
        };
        return {firstFrom(left + column), firstFrom(left + column + 1.0)};
    }
};

// Pixel p covers x from p to p + 1. A bar wider than a pixel takes the pixels
// whose centres it covers; a narrower one belongs to the pixel its centre is in.
inline int PixelAt(double x)
{
    return static_cast<int>(std::ceil(x - 0.5));  // the first pixel whose centre lies at or right of x
}

inline int PixelHolding(double x)
{
    return static_cast<int>(std::floor(x));
}
