#include "BarTotals.h"

#include <algorithm>
#include <chrono>

#include "Calendar.h"

using namespace std::chrono;

namespace {

// The days the bar that holds day covers: [first, last].
std::pair<sys_days, sys_days> BarSpan(sys_days day, Totals totals)
{
    sys_days first = day;
    sys_days last = day;
    if (totals == Totals::ByWeek) {
        first = day - (weekday(day) - Monday);
        last = first + days(6);
    } else if (totals == Totals::ByMonth) {
        const year_month_day date(day);
        first = sys_days(date.year() / date.month() / 1);
        last = sys_days(date.year() / date.month() / std::chrono::last);
    }
    return {std::max(first, kFirstWritableDay), std::min(last, kLastWritableDay)};
}

}  // namespace

TotalledBars TotalBars(const std::vector<DayRow>& days, Totals totals, DayFigures DayRow::*figures,
                       std::int64_t DayFigures::*figure)
{
    TotalledBars result;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const std::int64_t value = days[i].*figures.*figure;
        const auto [first, last] = BarSpan(days[i].day, totals);
        const int row = static_cast<int>(i);
        if (!result.bars.empty() && result.bars.back().firstDay == DayNumberOf(first)) {
            result.bars.back().value += value;
            result.rows.back().second = row;
        } else {
            result.bars.push_back(ChartBar{DayNumberOf(first), DayNumberOf(last), value});
            result.rows.emplace_back(row, row);
        }
    }
    return result;
}
