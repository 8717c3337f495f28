#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ChartBar.h"
#include "DaysTally.h"

// What one bar of the posts chart totals: a day, a week (Monday to Sunday) or a month.
enum class Totals { ByDay, ByWeek, ByMonth };

struct TotalledBars {
    std::vector<ChartBar> bars;
    // For each bar, the rows of the days it totals: [first, last].
    std::vector<std::pair<int, int>> rows;
};

// The bars of days (in date order) for totals: one for each period of the
// core's GroupDays, the sum of figure of those of its days that are rows (the
// rows' quiet stretches stay left out). A week or a month is cut at 1 Jan 0000
// and 31 Dec 9999, the days that can be written.
TotalledBars TotalBars(const std::vector<DayRow>& days, Totals totals, DayFigures DayRow::*figures,
                       std::int64_t DayFigures::*figure);
