/*
 * Turns each period that GroupDays yields into a bar and, at the same index, the pair of rows it
 * totals; the two member pointers choose which number becomes the bar's value.
 */
#include "BarTotals.h"

#include "Calendar.h"
#include "CalendarPeriods.h"

namespace {

CalendarPeriod PeriodOf(Totals totals)
{
    switch (totals) {
    case Totals::ByWeek:
        return CalendarPeriod::Week;
    case Totals::ByMonth:
        return CalendarPeriod::Month;
    default:
        return CalendarPeriod::Day;
    }
}

}  // namespace

TotalledBars TotalBars(const std::vector<DayRow>& days, Totals totals, DayFigures DayRow::*figures,
                       std::int64_t DayFigures::*figure)
{
    TotalledBars result;
    for (const GroupedDays& group : GroupDays(days, PeriodOf(totals))) {
        const PeriodRow& period = group.period;
        // The period's sums in the shape of a DayRow, so that the same member pointers read a
        // total as they would a single day's figure.
        const DayRow sums{period.span.first, period.asWritten, period.byClock};
        result.bars.push_back(
            ChartBar{DayNumberOf(period.span.first), DayNumberOf(period.span.last), sums.*figures.*figure});
        result.rows.emplace_back(static_cast<int>(group.firstDay), static_cast<int>(group.lastDay));
    }
    return result;
}
