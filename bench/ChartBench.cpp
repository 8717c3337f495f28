// Times the Posts per Day chart on every day from 0000 to 9999 (3.65 million
// bars): handing it the bars, and painting it whole, at a decade and at a
// month; prints the medians.
//   QT_QPA_PLATFORM=offscreen tallywick-chart-bench [RUNS]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QPixmap>

#include "Calendar.h"
#include "DaysChart.h"
#include "Median.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    // Days as the chart counts them: from 1 Jan 1970.
    using DayNumber = std::int32_t;
    const auto number = [](const char* text) {
        return static_cast<DayNumber>(ParseDayWithoutWeekday(text)->time_since_epoch().count());
    };
    const DayNumber first = number("01 Jan 0000");
    const DayNumber last = number("31 Dec 9999");
    std::vector<ChartBar> days;
    days.reserve(static_cast<std::size_t>(last - first + 1));
    for (DayNumber day = first; day <= last; ++day) {
        const std::int64_t n = day - first;
        days.push_back({day, day, n * 7919 % 97 + (n % 365 == 0 ? 400 : 0)});
    }

    DaysChart chart;
    chart.resize(1000, 400);
    std::vector<ChartBar> copy;
    const double set = MedianMilliseconds(
        runs, [&] { copy = days; }, [&] { chart.SetBars(std::move(copy)); });
    std::printf("SetBars, %zu bars:              %8.2f ms\n", days.size(), set);

    QPixmap pixmap;
    const auto paint = [&] { pixmap = chart.grab(); };
    chart.ShowWholeSpan();
    std::printf("paint, ten thousand years:         %8.2f ms\n", MedianMilliseconds(runs, [] {}, paint));
    const int decade = number("01 Jan 2001") - first;
    chart.ShowBars(decade, decade + 3652);
    std::printf("paint, a decade:                   %8.2f ms\n", MedianMilliseconds(runs, [] {}, paint));
    chart.ShowBars(decade, decade + 30);
    std::printf("paint, a month:                    %8.2f ms\n", MedianMilliseconds(runs, [] {}, paint));
    return 0;
}
