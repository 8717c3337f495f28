/*
 * Checks ValueTicks, BarPeaks, TotalBars and TimeAxisBars as plain computations, without a window.
 * Helpers turn day text and post counts into DayRow and ChartBar lists, data slots pair these with
 * the expected outcome, and the test slots compare. Days are counted from 1 Jan 1970, and the
 * lists are written in day order. Two kinds of range meet here: BarPeaks takes one past the last
 * bar, while the rows of TotalBars and the range from TimeAxisBars include their last index.
 */
#include <chrono>
#include <cstdint>
#include <limits>

#include <QTest>

#include "BarPeaks.h"
#include "BarTotals.h"
#include "ChartBar.h"
#include "Calendar.h"
#include "ValueTicks.h"

// Both types are used as columns of test data, which hold only types known to Qt's metatype
// system.
Q_DECLARE_METATYPE(Totals)
Q_DECLARE_METATYPE(std::vector<ChartBar>)

namespace {

// Counts days from 1 Jan 1970, so "06 Apr 2001" gives 11418. The parsed day is used unchecked:
// text has to be a real date in this form.
std::int32_t Day(const char* text)
{
    return static_cast<std::int32_t>(ParseDayWithoutWeekday(text)->time_since_epoch().count());
}

// The first pair fills the asWritten figures and the second the byClock ones; within a pair,
// midnight to midnight comes before eleven to eleven. A figure left out counts as 0.
DayRow Row(const char* day, std::int64_t midnight, std::int64_t eleven = 0, std::int64_t byClock = 0)
{
    return DayRow{*ParseDayWithoutWeekday(day), {midnight, eleven}, {byClock, 0}};
}

using Bars = std::vector<ChartBar>;

// A bar a day from first to last, posts on each.
Bars Days(const char* first, const char* last, std::int64_t posts = 10)
{
    // Both ends are included, so the same day given twice makes one bar, and a first day after the
    // last makes none.
    Bars bars;
    for (std::int32_t day = Day(first); day <= Day(last); ++day)
        bars.push_back({day, day, posts});
    return bars;
}

// Joins the parts in the order given and does not sort, so callers list them from the earliest day
// to the latest.
Bars Joined(std::initializer_list<Bars> parts)
{
    Bars bars;
    for (const Bars& part : parts)
        bars.insert(bars.end(), part.begin(), part.end());
    return bars;
}
using Rows = std::vector<std::pair<int, int>>;

}  // namespace

// The parts of the posts chart that need no widget: the value axis, the
// highest bar of a run, the week and month totals, and the dates set apart
// from the time axis.
class TestChartParts : public QObject {
    Q_OBJECT

private slots:
    void valueTicksAreWholeNumbers_data();
    void valueTicksAreWholeNumbers();
    void peaksNameTheFirstHighest_data();
    void peaksNameTheFirstHighest();
    void peaksOfManyBars();
    void totalsByDayWeekAndMonth_data();
    void totalsByDayWeekAndMonth();
    void totalsReadTheChosenFigure();
    void farOffDatesAreSetApart_data();
    void farOffDatesAreSetApart();
};

void TestChartParts::valueTicksAreWholeNumbers_data()
{
    QTest::addColumn<std::int64_t>("highest");
    QTest::addColumn<int>("plotHeight");
    QTest::addColumn<std::vector<std::int64_t>>("ticks");
    // 200 pixels and labels 16 high leave room for 5 intervals.
    QTest::newRow("0") << std::int64_t{0} << 200 << std::vector<std::int64_t>{0, 1};
    // The axis reaches 1 even when the highest value is 0, so there are two ticks to draw between
    // in either case.
    QTest::newRow("1") << std::int64_t{1} << 200 << std::vector<std::int64_t>{0, 1};
    QTest::newRow("3") << std::int64_t{3} << 200 << std::vector<std::int64_t>{0, 1, 2, 3};
    // Steps of 1 would need 7 intervals where 5 fit, so the step becomes 2 and the axis ends at 8,
    // the first multiple that covers 7.
    QTest::newRow("7") << std::int64_t{7} << 200 << std::vector<std::int64_t>{0, 2, 4, 6, 8};
    QTest::newRow("1000") << std::int64_t{1000} << 200 << std::vector<std::int64_t>{0, 200, 400, 600, 800, 1000};
    // One more than 1000 changes the step: by 200 the axis would have to reach 1200 in 6
    // intervals, so it goes by 500 to 1500 in 3.
    QTest::newRow("1001") << std::int64_t{1001} << 200 << std::vector<std::int64_t>{0, 500, 1000, 1500};
    QTest::newRow("1000, a low plot") << std::int64_t{1000} << 40 << std::vector<std::int64_t>{0, 1000};
    QTest::newRow("1000, a plot too low for two labels") << std::int64_t{1000} << 10
                                                         << std::vector<std::int64_t>{0, 1000};
    // Near 2.3 * 10^18, so five steps of 5 * 10^17 are needed to cover it. The last tick, 2.5 *
    // 10^18, still fits in 64 bits.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / 4;
    QTest::newRow("a quarter of the largest") << most << 200
                                              << std::vector<std::int64_t>{0,
                                                                           500'000'000'000'000'000,
                                                                           1'000'000'000'000'000'000,
                                                                           1'500'000'000'000'000'000,
                                                                           2'000'000'000'000'000'000,
                                                                           2'500'000'000'000'000'000};
}

void TestChartParts::valueTicksAreWholeNumbers()
{
    QFETCH(std::int64_t, highest);
    QFETCH(int, plotHeight);
    QFETCH(std::vector<std::int64_t>, ticks);
    QCOMPARE(ValueTicks(highest, plotHeight, 16), ticks);
}

void TestChartParts::peaksNameTheFirstHighest_data()
{
    QTest::addColumn<std::vector<std::int64_t>>("values");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");  // one past
    QTest::addColumn<int>("highest");
    // The two nines at 1 and 3 tell a search that keeps the first highest from one that keeps the
    // last.
    const std::vector<std::int64_t> values{3, 9, 1, 9, 4, 0, 7};
    QTest::newRow("all: the first of two nines") << values << 0 << 7 << 1;
    QTest::newRow("from the second nine") << values << 2 << 7 << 3;
    QTest::newRow("one bar") << values << 5 << 6 << 5;
    QTest::newRow("the end") << values << 4 << 7 << 6;
    QTest::newRow("nothing") << values << 3 << 3 << -1;
    // A run reaching beyond the bars is cut to them: -5 to 20 is read as 0 to 7.
    QTest::newRow("past the ends") << values << -5 << 20 << 1;
    QTest::newRow("no bars") << std::vector<std::int64_t>{} << 0 << 0 << -1;
    // Zero is a value like any other: the answer is the first bar, not the -1 that stands for an
    // empty run.
    QTest::newRow("all zero") << std::vector<std::int64_t>{0, 0, 0} << 0 << 3 << 0;
}

void TestChartParts::peaksNameTheFirstHighest()
{
    QFETCH(std::vector<std::int64_t>, values);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, highest);
    Bars bars;
    for (std::size_t i = 0; i < values.size(); ++i)
        bars.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(i), values[i]});
    QCOMPARE(BarPeaks(bars).Highest(first, last), highest);
}

void TestChartParts::peaksOfManyBars()
{
    // Every run of an odd count of bars, against a plain search.
    Bars bars;
    // 7919 leaves 50 when divided by 61, a prime, so the values run through 0 to 60 in mixed order
    // and repeat after 61 bars. Any longer run therefore holds equal values, and those of 122 bars
    // or more hold the highest at least twice.
    for (int i = 0; i < 203; ++i)
        bars.push_back({i, i, std::int64_t{i * 7919 % 61}});
    const BarPeaks peaks(bars);
    // Takes in the empty runs too, where first equals last, and the run that starts past the last
    // bar; for these expected stays -1.
    for (int first = 0; first <= 203; ++first)
        for (int last = first; last <= 203; ++last) {
            int expected = -1;
            // The strict comparison keeps the earlier of two equal bars, as Highest has to.
            for (int i = first; i < last; ++i)
                if (expected < 0 || bars[std::size_t(i)].value > bars[std::size_t(expected)].value)
                    expected = i;
            QCOMPARE(peaks.Highest(first, last), expected);
        }
}

void TestChartParts::totalsByDayWeekAndMonth_data()
{
    // The rows column gives, for each bar, the first and last index into days that went into it,
    // both included.
    QTest::addColumn<std::vector<DayRow>>("days");
    QTest::addColumn<Totals>("totals");
    QTest::addColumn<Bars>("bars");
    QTest::addColumn<Rows>("rows");

    // Fri 30 Mar to Tue 03 Apr 2001, then a silence, then a Wednesday.
    const std::vector<DayRow> days{Row("30 Mar 2001", 1), Row("31 Mar 2001", 2), Row("01 Apr 2001", 0),
                                   Row("02 Apr 2001", 4), Row("03 Apr 2001", 8), Row("16 May 2001", 16)};
    QTest::newRow("by day") << days << Totals::ByDay
                            << Bars{{Day("30 Mar 2001"), Day("30 Mar 2001"), 1},
                                    {Day("31 Mar 2001"), Day("31 Mar 2001"), 2},
                                    {Day("01 Apr 2001"), Day("01 Apr 2001"), 0},
                                    {Day("02 Apr 2001"), Day("02 Apr 2001"), 4},
                                    {Day("03 Apr 2001"), Day("03 Apr 2001"), 8},
                                    {Day("16 May 2001"), Day("16 May 2001"), 16}}
                            << Rows{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    // A bar covers its whole week even where days has only part of it: 30 Mar to 01 Apr add up to
    // 1 + 2 + 0 = 3 under a bar from Monday 26 Mar. The silent weeks before 14 May get no bar.
    QTest::newRow("by week, Monday to Sunday")
        << days << Totals::ByWeek
        << Bars{{Day("26 Mar 2001"), Day("01 Apr 2001"), 3},
                {Day("02 Apr 2001"), Day("08 Apr 2001"), 12},
                {Day("14 May 2001"), Day("20 May 2001"), 16}}
        << Rows{{0, 2}, {3, 4}, {5, 5}};
    // The same days split elsewhere: 01 Apr moves from the first bar to the second, which has rows
    // 2 to 4 and 0 + 4 + 8 = 12 posts.
    QTest::newRow("by month") << days << Totals::ByMonth
                              << Bars{{Day("01 Mar 2001"), Day("31 Mar 2001"), 3},
                                      {Day("01 Apr 2001"), Day("30 Apr 2001"), 12},
                                      {Day("01 May 2001"), Day("31 May 2001"), 16}}
                              << Rows{{0, 1}, {2, 4}, {5, 5}};
    QTest::newRow("no days") << std::vector<DayRow>{} << Totals::ByMonth << Bars{} << Rows{};

    // The first week of year 0000 began in year -1, the last of 9999 ends in 10000.
    const std::vector<DayRow> edges{Row("01 Jan 0000", 5), Row("31 Dec 9999", 6)};
    // 01 Jan 0000 is a Saturday, so its bar keeps only two days of the week; 31 Dec 9999 is a
    // Friday, so that bar stops after five.
    QTest::newRow("weeks cut at the days that can be written")
        << edges << Totals::ByWeek
        << Bars{{Day("01 Jan 0000"), Day("02 Jan 0000"), 5}, {Day("27 Dec 9999"), Day("31 Dec 9999"), 6}}
        << Rows{{0, 0}, {1, 1}};
}

void TestChartParts::totalsByDayWeekAndMonth()
{
    QFETCH(std::vector<DayRow>, days);
    QFETCH(Totals, totals);
    QFETCH(Bars, bars);
    QFETCH(Rows, rows);
    const TotalledBars totalled = TotalBars(days, totals, &DayRow::asWritten, &DayFigures::midnightToMidnight);
    // A failed QCOMPARE leaves the test, so unequal sizes end it here, before the loop indexes
    // both lists.
    QCOMPARE(totalled.bars.size(), bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        QCOMPARE(totalled.bars[i].firstDay, bars[i].firstDay);
        QCOMPARE(totalled.bars[i].lastDay, bars[i].lastDay);
        QCOMPARE(totalled.bars[i].value, bars[i].value);
    }
    QCOMPARE(totalled.rows, rows);
}

void TestChartParts::totalsReadTheChosenFigure()
{
    // Each figure has its own power of ten, so a sum read from the wrong member shows at once: 10
    // + 20 = 30 for the eleven o'clock figure, 100 + 200 = 300 by the clock.
    const std::vector<DayRow> days{Row("02 Apr 2001", 1, 10, 100), Row("03 Apr 2001", 2, 20, 200)};
    QCOMPARE(TotalBars(days, Totals::ByWeek, &DayRow::asWritten, &DayFigures::elevenToEleven).bars[0].value, 30);
    QCOMPARE(TotalBars(days, Totals::ByWeek, &DayRow::byClock, &DayFigures::midnightToMidnight).bars[0].value, 300);
}

void TestChartParts::farOffDatesAreSetApart_data()
{
    QTest::addColumn<Bars>("bars");
    QTest::addColumn<QString>("firstDay");  // of the time axis
    QTest::addColumn<QString>("lastDay");

    // 295 days at 10 posts each, 2950 in all, against which a stray post or three weigh next to
    // nothing.
    const Bars list = Days("12 Mar 2003", "31 Dec 2003");
    const Bars later = Days("01 Jan 2020", "02 Feb 2021");
    // The silence of 16 years separates two heavy parts, 2950 and 3990 posts, so neither is set
    // apart.
    QTest::newRow("none") << Joined({list, later}) << "12 Mar 2003" << "02 Feb 2021";
    QTest::newRow("a post dated 9999 after a year") << Joined({list, Days("31 Dec 9999", "31 Dec 9999", 1)})
                                                     << "12 Mar 2003" << "31 Dec 2003";
    QTest::newRow("a post dated 1945 before a year") << Joined({Days("08 May 1945", "08 May 1945", 1), list})
                                                      << "12 Mar 2003" << "31 Dec 2003";
    QTest::newRow("far off at both ends")
        << Joined({Days("08 May 1945", "08 May 1945", 1), list, Days("31 Dec 9999", "31 Dec 9999", 1)})
        << "12 Mar 2003" << "31 Dec 2003";
    QTest::newRow("two far off before, years apart")
        << Joined({Days("08 May 1945", "08 May 1945", 1), Days("01 Jan 1960", "01 Jan 1960", 2), list, later})
        << "12 Mar 2003" << "02 Feb 2021";
    // A silence in the middle, however long, is time like any other.
    QTest::newRow("a light tail after years of silence")
        << Joined({Days("12 Mar 2003", "31 Dec 2012"), Days("01 Jan 2015", "03 Jan 2015", 1)}) << "12 Mar 2003"
        << "03 Jan 2015";
    // Three posts follow again, but now 11 years of silence stand against less than one year of
    // posts, so the tail goes.
    QTest::newRow("a light tail after a silence far longer than the rest")
        << Joined({list, Days("01 Jan 2015", "03 Jan 2015", 1)}) << "12 Mar 2003" << "31 Dec 2003";
    QTest::newRow("a few posts a year later") << Joined({Days("01 Apr 2001", "07 Apr 2001"),
                                                         Days("01 Jun 2002", "01 Jun 2002", 1)})
                                              << "01 Apr 2001" << "07 Apr 2001";
    QTest::newRow("a few posts half a year later") << Joined({Days("01 Apr 2001", "07 Apr 2001"),
                                                              Days("01 Oct 2001", "01 Oct 2001", 1)})
                                                   << "01 Apr 2001" << "01 Oct 2001";
    // Far off, but a twentieth of the posts and more.
    QTest::newRow("many posts far off") << Joined({Days("01 Jan 1990", "01 Jan 1990", 200), list})
                                        << "01 Jan 1990" << "31 Dec 2003";
    // Each day holds half of the posts, so neither is light enough to be set apart, however far
    // they lie from each other.
    QTest::newRow("two days far apart, a post each")
        << Joined({Days("06 Apr 2001", "06 Apr 2001", 1), Days("31 Dec 9999", "31 Dec 9999", 1)})
        << "06 Apr 2001" << "31 Dec 9999";
    QTest::newRow("one day") << Days("06 Apr 2001", "06 Apr 2001") << "06 Apr 2001" << "06 Apr 2001";
}

void TestChartParts::farOffDatesAreSetApart()
{
    QFETCH(Bars, bars);
    QFETCH(QString, firstDay);
    QFETCH(QString, lastDay);
    const BarRange main = TimeAxisBars(bars);
    // The range has to be non-empty before its ends are used as indices below. Both ends are
    // included: the axis begins with the first day of one bar and ends with the last day of the
    // other.
    QVERIFY(!main.Empty());
    QCOMPARE(bars[std::size_t(main.first)].firstDay, Day(qPrintable(firstDay)));
    QCOMPARE(bars[std::size_t(main.last)].lastDay, Day(qPrintable(lastDay)));
    QVERIFY(TimeAxisBars(Bars{}).Empty());
}

// Starts without a GUI application, which is enough as long as no test here creates a widget.
QTEST_GUILESS_MAIN(TestChartParts)
#include "TestChartParts.moc"
