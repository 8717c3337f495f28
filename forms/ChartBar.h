#pragma once

#include <cmath>
#include <cstdint>
#include <span>

// What the parts of the posts chart share: the bars, and where time stands.

struct ChartBar {
    std::int32_t firstDay;  // days since 1 Jan 1970 (std::chrono::sys_days), from 1 Jan 0000 to 31 Dec 9999
    std::int32_t lastDay;   // the bar covers firstDay..lastDay: one day, a week (Mon..Sun) or a month
    std::int64_t value;     // posts, >= 0
};

// Bars by index, [first, last]; empty when last < first.
struct BarRange {
    int first = 0;
    int last = -1;

    bool Empty() const noexcept { return last < first; }
    bool Holds(int index) const noexcept { return index >= first && index <= last; }
};

// Time as the chart draws it: equal spans of days take equal room. The plot's
// pixels from left to left + width show the days from start on, a day taking
// pixelsPerDay; day d covers [d, d + 1).
struct TimeScale {
    int left = 0;
    int width = 1;
    double start = 0;
    double pixelsPerDay = 1.0;  // > 0

    double X(double day) const { return left + (day - start) * pixelsPerDay; }
    double Day(double x) const { return start + (x - left) / pixelsPerDay; }
    double End() const { return Day(left + width); }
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

// The bars the chart draws on its time axis: all but the dates far outside
// the rest (a post dated 1945 or 9999 among those of 2003 to 2021), which it
// sets apart at the axis's ends. A run of bars at either end stands apart
// when the silence between it and the rest lasts at least a year and longer
// than twice the rest's span, and it holds few posts (at most 3, or a
// twentieth of them all) and fewer than the rest; of the runs that do, the
// longest. bars are in date order and never overlap.
BarRange TimeAxisBars(std::span<const ChartBar> bars);
