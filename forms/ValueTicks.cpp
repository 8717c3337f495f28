/*
 * Picks a round step for a chart's value axis, then lays ticks from 0 until one reaches highest.
 */
#include "ValueTicks.h"

#include <algorithm>
#include <limits>

std::vector<std::int64_t> ValueTicks(std::int64_t highest, int plotHeight, int labelHeight)
{
    highest = std::max<std::int64_t>(highest, 1);
    const std::int64_t intervals = std::max(1, plotHeight * 2 / (5 * std::max(1, labelHeight)));
    // The first step of 1, 2, 5, 10, 20, ... that needs no more intervals than fit.
    std::int64_t step = 1;
    // With highest 37 and room for 4 intervals, step goes 1, 2, 5, 10, giving ticks 0 to 40.
    for (int i = 0; (highest + step - 1) / step > intervals && step <= std::numeric_limits<std::int64_t>::max() / 5;
         ++i)
        step = i % 3 == 1 ? step / 2 * 5 : step * 2;
    std::vector<std::int64_t> ticks{0};
    while (ticks.back() < highest && ticks.back() <= std::numeric_limits<std::int64_t>::max() - step)
        ticks.push_back(ticks.back() + step);
    return ticks;
}
