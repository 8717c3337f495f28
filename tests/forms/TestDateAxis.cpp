#include <chrono>
#include <cstdint>

#include <QTest>

#include "Calendar.h"
#include "DateAxis.h"

Q_DECLARE_METATYPE(TimeUnit)

namespace {

namespace chrono = std::chrono;

// Days as the chart counts them: from 1 Jan 1970.
using DayNumber = std::int32_t;

DayNumber Day(const char* text)
{
    return static_cast<DayNumber>(ParseDayWithoutWeekday(text)->time_since_epoch().count());
}

int YearOf(DayNumber day)
{
    return int(chrono::year_month_day{chrono::sys_days{chrono::days{day}}}.year());
}

DayNumber MonthStart(int year, int month)  // month from 0, and on past December
{
    return static_cast<DayNumber>(
        chrono::sys_days{chrono::year{year + month / 12} / chrono::month{unsigned(month % 12) + 1} / 1}
            .time_since_epoch()
            .count());
}

std::vector<ChartBar> Days(DayNumber first, DayNumber last)
{
    std::vector<ChartBar> bars;
    for (DayNumber day = first; day <= last; ++day)
        bars.push_back({day, day, 1});
    return bars;
}

std::vector<ChartBar> Days(const char* first, const char* last)
{
    return Days(Day(first), Day(last));
}

std::vector<ChartBar> Weeks(const char* firstMonday, int count)
{
    std::vector<ChartBar> bars;
    for (int i = 0; i < count; ++i)
        bars.push_back({Day(firstMonday) + 7 * i, Day(firstMonday) + 7 * i + 6, 1});
    return bars;
}

std::vector<ChartBar> Months(int firstYear, int firstMonth, int count)
{
    std::vector<ChartBar> bars;
    for (int m = firstMonth; m < firstMonth + count; ++m)
        bars.push_back({MonthStart(firstYear, m), MonthStart(firstYear, m + 1) - 1, 1});
    return bars;
}

std::vector<ChartBar> Joined(std::vector<std::vector<ChartBar>> parts)
{
    std::vector<ChartBar> bars;
    for (const auto& part : parts)
        bars.insert(bars.end(), part.begin(), part.end());
    return bars;
}

// A mailing list of eighteen years, Jul 1999 to Aug 2019: busy until 2011,
// then fading, with silences of months between its last posts.
std::vector<ChartBar> FadingListMonths()
{
    std::vector<ChartBar> bars = Months(1999, 6, 12 * 12 + 6 + 5);  // Jul 1999 to May 2012
    for (const auto& [year, month] : {std::pair{2012, 9}, {2012, 10}, {2013, 1}, {2013, 2}, {2013, 5}, {2014, 0},
                                     {2014, 7}, {2015, 3}, {2015, 4}, {2016, 2}, {2016, 10}, {2017, 6}, {2018, 7},
                                     {2019, 2}, {2019, 7}})
        bars.push_back({MonthStart(year, month), MonthStart(year, month + 1) - 1, 1});
    return bars;
}

std::vector<ChartBar> FadingListDays()
{
    std::vector<ChartBar> bars = Days("01 Jul 1999", "31 May 2012");
    for (const ChartBar& month : FadingListMonths())
        if (month.firstDay > Day("31 May 2012"))
            for (DayNumber day = month.firstDay + 3; day <= month.lastDay; day += 9)
                bars.push_back({day, day, 1});
    return bars;
}

// A font in which every character is 7 pixels wide.
int TextWidth(const QString& text)
{
    return 7 * static_cast<int>(text.size());
}

constexpr int kPlotLeft = 40;

struct Axis {
    std::vector<ChartBar> bars;
    std::vector<int> breaks;
    DateAxisInput input;
    DateLabels result;
};

// The axis of bars first..last (-1: all) on a plot width pixels wide.
Axis Label(const std::vector<ChartBar>& bars, int first, int last, int width)
{
    Axis axis;
    axis.bars = bars;
    axis.breaks = BarBreaks(axis.bars);
    if (first < 0) {
        first = 0;
        last = static_cast<int>(bars.size()) - 1;
    }
    DateAxisInput& in = axis.input;
    in.bars = axis.bars;
    in.breaks = axis.breaks;
    for (const ChartBar& bar : bars)
        in.longestBar = std::max(in.longestBar, bar.lastDay - bar.firstDay + 1);
    in.firstBar = first;
    in.lastBar = last;
    in.scale = BarScale{kPlotLeft, width, static_cast<double>(first), width / double(last - first + 1)};
    in.roomLeft = 4;
    in.roomRight = kPlotLeft + width + 30;
    in.textWidth = TextWidth;
    axis.result = LabelDates(in);
    return axis;
}

bool HasYear(const TimeLabel& label)
{
    return label.text.contains(QStringLiteral("%1").arg(YearOf(label.day), 4, 10, QLatin1Char('0')));
}

// What every axis keeps to: labels inside their room and apart, ticks over the
// plot, each label at the first bar of its step or at a break, the year on
// the first label, the labels after breaks and every change of year, no label
// saying what the one before it says.
QString Faults(const Axis& axis)
{
    const DateAxisInput& in = axis.input;
    const auto& labels = axis.result.labels;
    QStringList faults;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const TimeLabel& label = labels[i];
        const QString name = QStringLiteral("\"%1\"").arg(label.text);
        if (label.left < in.roomLeft || label.Right() > in.roomRight)
            faults << name + " stands outside its room";
        if (label.width != TextWidth(label.text))
            faults << name + " has the wrong width";
        if (label.tick < in.scale.left || label.tick > in.scale.left + in.scale.width)
            faults << name + " has its tick outside the plot";
        // Where bars are a pixel or wider, the bar under a tick is the bar it names.
        const int bar = static_cast<int>(std::floor(in.scale.Slot(label.tick + 0.5)));
        if (in.scale.pixelsPerBar < 1)
            ;
        else if (bar < in.firstBar || bar > in.lastBar)
            faults << name + " stands under no bar in view";
        else if (label.afterBreak != std::binary_search(axis.breaks.begin(), axis.breaks.end(), bar))
            faults << name + (label.afterBreak ? " is no break" : " stands at a break");
        else if (label.afterBreak ? axis.bars[std::size_t(bar)].firstDay != label.day
                                  : axis.bars[std::size_t(bar)].firstDay < label.day ||
                                        (bar > 0 && axis.bars[std::size_t(bar) - 1].firstDay >= label.day))
            faults << name + " is not at the first bar of its step";
        const bool newYear = i == 0 || label.afterBreak || YearOf(label.day) != YearOf(labels[i - 1].day);
        if (newYear && !HasYear(label))
            faults << name + " lacks its year";
        if (i > 0 && labels[i - 1].Right() >= label.left)
            faults << labels[i - 1].text + " runs into " + label.text;
        if (i > 0 && labels[i - 1].text == label.text)
            faults << name + " twice";
    }
    return faults.join("; ");
}

QString Texts(const std::vector<TimeLabel>& labels)
{
    QStringList texts;
    for (const TimeLabel& label : labels)
        texts << label.text;
    return texts.join(", ");
}

}  // namespace

class TestDateAxis : public QObject {
    Q_OBJECT

private slots:
    void labelsFollowTheSpan_data();
    void labelsFollowTheSpan();
    void labelsGiveWayToYearsAndTheEnd();
    void breaksAreListed();
};

void TestDateAxis::labelsFollowTheSpan_data()
{
    QTest::addColumn<std::vector<ChartBar>>("bars");
    QTest::addColumn<int>("first");  // the view, -1 for all
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("width");  // of the plot
    QTest::addColumn<TimeUnit>("unit");
    QTest::addColumn<QString>("labels");  // the first ones, or all ending in "."

    QTest::newRow("a week of days") << Days("02 Apr 2001", "08 Apr 2001") << -1 << -1 << 700 << TimeUnit::Days
                                    << "02 Apr 2001, 03 Apr, 04 Apr, 05 Apr, 06 Apr, 07 Apr, 08 Apr.";
    QTest::newRow("a month of days") << Days("01 Mar 2001", "31 Mar 2001") << -1 << -1 << 700 << TimeUnit::Weeks
                                     << "05 Mar 2001, 12 Mar, 19 Mar, 26 Mar.";
    QTest::newRow("a year of days") << Days("01 Jan 2001", "31 Dec 2001") << -1 << -1 << 700 << TimeUnit::Months
                                    << "2001, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dec.";
    QTest::newRow("a year of days from April") << Days("15 Apr 2001", "14 Apr 2002") << -1 << -1 << 700
                                               << TimeUnit::Months << "May 2001, Jun, Jul";
    QTest::newRow("a decade of days") << Days("01 Jan 2001", "31 Dec 2010") << -1 << -1 << 700 << TimeUnit::Years
                                      << "2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010.";
    QTest::newRow("every day of ten thousand years")
        << Days("01 Jan 0000", "31 Dec 9999") << -1 << -1 << 700 << TimeUnit::Years
        << "0000, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000.";
    QTest::newRow("ten weeks") << Weeks("02 Apr 2001", 10) << -1 << -1 << 700 << TimeUnit::Weeks
                               << "02 Apr 2001, 16 Apr, 23 Apr";
    QTest::newRow("a year of weeks") << Weeks("01 Jan 2001", 52) << -1 << -1 << 700 << TimeUnit::Months
                                     << "2001, Feb, Mar";
    QTest::newRow("weeks across a new year") << Weeks("03 Dec 2001", 8) << -1 << -1 << 700 << TimeUnit::Weeks
                                             << "03 Dec 2001, 17 Dec, 24 Dec, 31 Dec, 07 Jan 2002, 21 Jan.";
    QTest::newRow("a decade of months") << Months(2001, 0, 120) << -1 << -1 << 700 << TimeUnit::Years << "2001, 2002";
    QTest::newRow("years 0000 to 0009 in months") << Months(0, 0, 120) << -1 << -1 << 700 << TimeUnit::Years
                                                  << "0000, 0001";

    const auto spam = Joined({Days("01 Jan 2001", "31 Dec 2001"), Days("31 Dec 9999", "31 Dec 9999")});
    QTest::newRow("an export of 2001 and a post dated 9999") << spam << -1 << -1 << 700 << TimeUnit::Months
                                                             << "2001, Feb, Mar";
    const auto fortnights = Joined({Days("02 Apr 2001", "15 Apr 2001"), Days("13 Mar 2005", "26 Mar 2005")});
    QTest::newRow("two fortnights four years apart")
        << fortnights << -1 << -1 << 700 << TimeUnit::Weeks << "02 Apr 2001, 09 Apr, 13 Mar 2005, 21 Mar.";

    // The archive of eighteen years, as the whole span and zoomed in.
    const int bars = static_cast<int>(FadingListMonths().size());
    QTest::newRow("eighteen years by month, the labels reach the end")
        << FadingListMonths() << -1 << -1 << 700 << TimeUnit::Years << "2000, 2001, 2002";
    QTest::newRow("eighteen years by day, the labels reach the end")
        << FadingListDays() << -1 << -1 << 700 << TimeUnit::Years << "2000, 2001, 2002";
    QTest::newRow("eighteen years by month, narrow, no label runs into another")
        << FadingListMonths() << 140 << bars - 1 << 240 << TimeUnit::Months << "2012, Oct 2012, Aug 2019.";
    const int days = static_cast<int>(FadingListDays().size());
    QTest::newRow("by month, the last breaks near the edge do not run into each other")
        << FadingListMonths() << bars - 15 << bars - 1 << 120 << TimeUnit::Months << "Oct 2012, Aug 2019.";
    QTest::newRow("by day, the last breaks near the edge do not run into each other")
        << FadingListDays() << days - 21 << days - 1 << 120 << TimeUnit::Months << "Mar 2016, Aug 2019.";
    QTest::newRow("by month, the first label has its year") << FadingListMonths() << 0 << 23 << 700
                                                            << TimeUnit::Months << "Jul 1999, Oct, 2000, Apr";
    QTest::newRow("by month, the busiest months with their year")
        << FadingListMonths() << 60 << 80 << 700 << TimeUnit::Months << "Jul 2004, Oct, 2005, Apr";
    QTest::newRow("by month, a year with a break in it is named once")
        << FadingListMonths() << 120 << bars - 1 << 300 << TimeUnit::Years << "2010, 2011, 2012, 2013";
}

void TestDateAxis::labelsFollowTheSpan()
{
    QFETCH(std::vector<ChartBar>, bars);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, width);
    QFETCH(TimeUnit, unit);
    QFETCH(QString, labels);
    const Axis axis = Label(bars, first, last, width);

    QCOMPARE(axis.result.unit, unit);
    const QString texts = Texts(axis.result.labels);
    if (labels.endsWith('.'))
        QCOMPARE(texts, labels.chopped(1));
    else
        QVERIFY2(texts.startsWith(labels), qPrintable(texts));
    const QString faults = Faults(axis);
    QVERIFY2(faults.isEmpty(), qPrintable(faults + " in " + texts));

    // The last label names the step of the last bar in view, or a later break.
    const int stepDays[] = {1, 7, 31 * axis.result.step, 366 * axis.result.step};
    const DayNumber lastDay = bars[static_cast<std::size_t>(axis.input.lastBar)].firstDay;
    const DayNumber endDay = axis.result.labels.back().day;
    QVERIFY2(endDay <= lastDay && lastDay - endDay < stepDays[int(unit)], qPrintable(texts));
}

void TestDateAxis::labelsGiveWayToYearsAndTheEnd()
{
    // Whole span of the fading list: the busy years have a label each, the
    // fading ones share what room is left, and the last names 2019.
    const Axis months = Label(FadingListMonths(), -1, -1, 700);
    QCOMPARE(months.result.labels.back().text, QString("2019"));
    const Axis days = Label(FadingListDays(), -1, -1, 700);
    QCOMPARE(days.result.labels.back().text, QString("2019"));
    QVERIFY(Texts(days.result.labels).startsWith("2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010"));
}

void TestDateAxis::breaksAreListed()
{
    const auto bars = Joined({Days("01 Jan 2001", "03 Jan 2001"), Days("05 Jan 2001", "05 Jan 2001"),
                              Weeks("05 Feb 2001", 1), Days("12 Feb 2001", "12 Feb 2001")});
    QCOMPARE(BarBreaks(bars), (std::vector<int>{3, 4}));
    QCOMPARE(BarBreaks(std::vector<ChartBar>{}), std::vector<int>{});
}

QTEST_GUILESS_MAIN(TestDateAxis)
#include "TestDateAxis.moc"
