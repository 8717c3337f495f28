/*
 * Drives a DaysChart through its public calls and simulated mouse, wheel and key events, then
 * checks the geometry it reports, its signals and the pixels of a grabbed image. Helpers build the
 * bars from day text, with bar indices counting from 0 in day order. The tests size the chart to
 * 760 by 320 and call SetBars before ShowBars or SetSelectedBar, which take indices into those
 * bars. Tests that press buttons or hover show the chart through ShownChart; wheel and key tests
 * send their events to a chart that is not shown.
 */
#include <chrono>
#include <cmath>
#include <cstdint>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "DaysChart.h"
#include "Calendar.h"

// Lets the unit stand in a column of test data, which takes only types known to Qt's metatype
// system.
Q_DECLARE_METATYPE(TimeUnit)

namespace {

// Days as the chart counts them: from 1 Jan 1970.
using DayNumber = std::int32_t;

// The parsed day is used unchecked, so text has to be a real date such as "06 Apr 2001", which
// gives 11418.
DayNumber Day(const char* text)
{
    return static_cast<DayNumber>(ParseDayWithoutWeekday(text)->time_since_epoch().count());
}

// count bars of one day each from first, with value(i) posts.
template <typename Value>
std::vector<ChartBar> Days(const char* first, int count, Value value)
{
    // value gets the index of the bar, not its day number, so a test can single out one bar by the
    // index it later asks the chart for.
    std::vector<ChartBar> bars;
    const DayNumber start = Day(first);
    for (int i = 0; i < count; ++i)
        bars.push_back({start + i, start + i, value(i)});
    return bars;
}

std::vector<ChartBar> Days(const char* first, int count)
{
    // Values go from 10 to 16 and start again every seventh bar. Tests rely on this: bar 0 is
    // among the shortest, and bar 4 has the 14 posts that a tooltip is expected to name.
    return Days(first, count, [](int i) { return std::int64_t{10 + i % 7}; });
}

// Nothing moves firstMonday to the start of its week, so it has to be a Monday; each bar then ends
// on the Sunday six days later.
std::vector<ChartBar> Weeks(const char* firstMonday, int count)
{
    std::vector<ChartBar> bars;
    const DayNumber start = Day(firstMonday);
    for (int i = 0; i < count; ++i)
        bars.push_back({start + 7 * i, start + 7 * i + 6, 70});
    return bars;
}

std::vector<ChartBar> Months(int firstYear, int count)
{
    static const char* const kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Takes months counted from January of year 0: 24012 is 2001 * 12 + 0, so it gives 01 Jan
    // 2001. The year is padded to four digits, which makes year 0 read "0000".
    const auto first = [](int month) {
        const QString text = QString("01 %1 %2").arg(kNames[month % 12]).arg(month / 12, 4, 10, QChar('0'));
        return Day(text.toLatin1().constData());
    };
    // A month ends on the day before the next one begins, which gets February right in leap years.
    // The month after the last bar is therefore parsed as well.
    std::vector<ChartBar> bars;
    for (int month = firstYear * 12; month < firstYear * 12 + count; ++month)
        bars.push_back({first(month), first(month + 1) - 1, 300});
    return bars;
}

QString DayText(DayNumber day)
{
    return QString::fromStdString(FormatDay(std::chrono::sys_days(std::chrono::days(day))));
}

// What a label of unit reads at the step that holds day, from the day's own text.
QString StepOf(TimeUnit unit, DayNumber day)
{
    // Positions in this text: the day and month start at 5, the month at 8, the year at 12. For 06
    // Apr 2001 that gives "06 Apr" for days and weeks, "Apr" for months and "2001" for years;
    // January is named by its year instead of "Jan".
    const QString text = DayText(day);  // "Fri, 06 Apr 2001"
    switch (unit) {
    case TimeUnit::Days:
    case TimeUnit::Weeks:
        return text.mid(5, 6);
    case TimeUnit::Months:
        return text.mid(8, 3) == "Jan" ? text.mid(12) : text.mid(8, 3);
    case TimeUnit::Years:
        break;
    }
    return text.mid(12);
}

// A chart of a size the expectations below are made for, shown.
struct ShownChart {
    // A QVERIFY in here would only leave the constructor and let the test run on, so the outcome
    // is kept in exposed, and each test that uses this type checks it first.
    explicit ShownChart(std::vector<ChartBar> bars)
    {
        chart.resize(760, 320);
        chart.SetBars(std::move(bars));
        chart.show();
        exposed = QTest::qWaitForWindowExposed(&chart);
    }
    DaysChart chart;
    bool exposed = false;
};

// A notch is 120 units of angle, and a positive count zooms in. All notches go in one event, so 12
// of them arrive as a single turn of 1440. sendEvent returns after the chart has handled it, so
// the view can be read straight away.
void Wheel(DaysChart& chart, QPoint position, int notches)
{
    QWheelEvent event(position, chart.mapToGlobal(position), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &event);
}

// Makes the mouse rest a tenth of a second before Qt asks for a tooltip, and every
// rest count as the first (no quick follow-up tips).
class RestingStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only these two delays differ; every other hint comes from the style in use.
        if (hint == SH_ToolTip_WakeUpDelay)
            return 100;
        if (hint == SH_ToolTip_FallAsleepDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Counts the ToolTip events on their way to the watched object. The counter belongs to the caller
// and has to live as long as events can arrive.
class RestCounter : public QObject {
public:
    explicit RestCounter(int* rests) : rests_(rests) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        *rests_ += event->type() == QEvent::ToolTip ? 1 : 0;
        // False passes the event on, so the chart still handles what is counted here.
        return false;
    }

private:
    int* rests_;
};

// The window that shows the tooltip, if one is shown.
QWidget* ShownTip()
{
    // The class of the tip window is private to Qt, so it can only be known by its name. Hidden
    // tips may remain among the top-level widgets and are passed over.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    return nullptr;
}

// Both ends are in view, hence the + 1: bars 10 to 40 are 31. Not for an empty chart, whose ends
// of -1 and -1 would count as one bar.
int BarsInView(const DaysChart& chart)
{
    return chart.VisibleBars().second - chart.VisibleBars().first + 1;
}

}  // namespace

// QTest calls the private slots one by one; a slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class TestDaysChart : public QObject {
    Q_OBJECT

private slots:
    void labelsFollowTheSpan_data();
    void labelsFollowTheSpan();
    void valueTicksAreWholeNumbers_data();
    void valueTicksAreWholeNumbers();
    void silenceIsAnEmptyStretch();
    void farOffDatesStandApart_data();
    void farOffDatesStandApart();
    void narrowBarsShowTheHighest();
    void wheelZoomKeepsTheBarUnderTheCursor_data();
    void wheelZoomKeepsTheBarUnderTheCursor();
    void zoomStopsAtAWeek();
    void dragPansWithoutClicking();
    void keysZoomPanAndRestore_data();
    void keysZoomPanAndRestore();
    void doubleClickShowsTheWholeSpan();
    void scrollBarShowsAndMovesTheView();
    void clickPicksTheBar_data();
    void clickPicksTheBar();
    void selectedBarIsHighlightedAndBroughtIntoView();
    void toolTipNamesTheBar_data();
    void toolTipNamesTheBar();
    void toolTipStaysWhileTheMouseRests();
    void emptyChartSaysNoPosts();
};

void TestDaysChart::labelsFollowTheSpan_data()
{
    QTest::addColumn<std::vector<ChartBar>>("bars");
    QTest::addColumn<TimeUnit>("unit");
    QTest::addColumn<QString>("oneLabel");
    QTest::newRow("a week of days") << Days("02 Apr 2001", 7) << TimeUnit::Days << "06 Apr";
    QTest::newRow("a month of days") << Days("01 Mar 2001", 31) << TimeUnit::Weeks << "12 Mar";
    QTest::newRow("a year of days") << Days("01 Jan 2001", 365) << TimeUnit::Months << "Jun";
    // Over two years the months are still named, and "2002" is the label that stands for January
    // of the second year.
    QTest::newRow("two years of days") << Days("01 Jan 2001", 730) << TimeUnit::Months << "2002";
    QTest::newRow("a decade of days") << Days("01 Jan 2001", 3652) << TimeUnit::Years << "2005";
    // Both ends count, which makes 3,652,425 bars. This row also shows that the chart copes with
    // far more bars than it has pixels.
    QTest::newRow("every day of ten thousand years")
        << Days("01 Jan 0000", Day("31 Dec 9999") - Day("01 Jan 0000") + 1) << TimeUnit::Years << "5000";
    QTest::newRow("ten weeks") << Weeks("02 Apr 2001", 10) << TimeUnit::Weeks << "16 Apr";
    QTest::newRow("a year of weeks") << Weeks("01 Jan 2001", 52) << TimeUnit::Months << "Jun";
    QTest::newRow("a decade of months") << Months(2001, 120) << TimeUnit::Years << "2005";
    QTest::newRow("years 0000 to 0009 in months") << Months(0, 120) << TimeUnit::Years << "0005";
}

void TestDaysChart::labelsFollowTheSpan()
{
    QFETCH(std::vector<ChartBar>, bars);
    QFETCH(TimeUnit, unit);
    QFETCH(QString, oneLabel);
    DaysChart chart;
    chart.resize(760, 320);
    chart.SetBars(bars);

    QCOMPARE(chart.LabelUnit(), unit);
    const std::vector<TimeLabel> labels = chart.TimeLabels();
    QVERIFY(labels.size() >= 2);
    QStringList texts;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        texts << labels[i].text;
        // A label may stand beyond the plot, but not beyond the widget, where it would be cut off.
        QVERIFY2(chart.rect().contains(chart.LabelRect(labels[i])), qPrintable(labels[i].text));
        if (i > 0)
            QVERIFY2(labels[i - 1].Right() <= labels[i].left,
                     qPrintable(labels[i - 1].text + " runs into " + labels[i].text));
    }
    QVERIFY2(texts.contains(oneLabel), qPrintable(texts.join(", ")));

    // Each label's tick stands where the step it names begins: at the left
    // edge of a bar that begins there.
    for (const TimeLabel& label : labels) {
        // A label may carry its year after the step, as in "02 Apr 2001"; the added space keeps
        // the step itself a whole word.
        QVERIFY2(label.text == StepOf(unit, label.day) || label.text.startsWith(StepOf(unit, label.day) + " "),
                 qPrintable(label.text));
        // Bars only one pixel wide are left out, as their place says too little about where the
        // day begins. For the others one pixel of rounding is allowed.
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (bars[i].firstDay == label.day && chart.BarRect(int(i)).width() > 1)
                QVERIFY2(std::abs(chart.BarRect(int(i)).left() - label.tick) <= 1, qPrintable(label.text));
        }
        if (unit == TimeUnit::Weeks)
            QVERIFY2(DayText(label.day).startsWith("Mon"), qPrintable(DayText(label.day)));
    }
}

void TestDaysChart::valueTicksAreWholeNumbers_data()
{
    QTest::addColumn<std::int64_t>("highest");
    QTest::addColumn<std::vector<std::int64_t>>("ticks");
    QTest::newRow("1") << std::int64_t{1} << std::vector<std::int64_t>{0, 1};
    QTest::newRow("3") << std::int64_t{3} << std::vector<std::int64_t>{0, 1, 2, 3};
    QTest::newRow("7") << std::int64_t{7} << std::vector<std::int64_t>{0, 2, 4, 6, 8};
    QTest::newRow("1000") << std::int64_t{1000} << std::vector<std::int64_t>{0, 200, 400, 600, 800, 1000};
    QTest::newRow("0") << std::int64_t{0} << std::vector<std::int64_t>{0, 1};
}

void TestDaysChart::valueTicksAreWholeNumbers()
{
    QFETCH(std::int64_t, highest);
    QFETCH(std::vector<std::int64_t>, ticks);
    DaysChart chart;
    chart.resize(760, 320);
    // The busiest day stands outside the view, which scales to the days in it.
    chart.SetBars(Days("01 Jan 2001", 60, [highest](int i) { return i == 0 ? highest * 50 + 9 : highest * (i % 2); }));
    // Leaves out bar 0. With a highest of 7 that bar has 359 posts, while those in view have 0 or
    // 7, so an axis scaled to all bars would miss the expected end at 8.
    chart.ShowBars(20, 39);
    QCOMPARE(chart.ValueTicks(), ticks);
}

void TestDaysChart::silenceIsAnEmptyStretch()
{
    // Two fortnights four years apart: the years between take their room,
    // and show nothing but the value grid.
    std::vector<ChartBar> bars = Days("02 Apr 2001", 14);
    const std::vector<ChartBar> later = Days("13 Mar 2005", 14);
    bars.insert(bars.end(), later.begin(), later.end());
    ShownChart shown(bars);
    QVERIFY(shown.exposed);
    DaysChart& chart = shown.chart;
    const QRect plot = chart.PlotRect();
    // Both fortnights have 182 posts, so neither is light enough to be set apart, and all 28 bars
    // share one time axis.
    QCOMPARE(chart.MainBars().first, 0);
    QCOMPARE(chart.MainBars().last, 27);
    // The last day takes room too, hence the + 1: 02 Apr 2001 to 26 Mar 2005 is 1455 days across
    // the plot.
    const double perDay = plot.width() / double(bars.back().lastDay + 1 - bars.front().firstDay);
    for (const int i : {0, 13, 14, 27})
        QVERIFY2(std::abs(chart.BarRect(i).left() - (plot.left() + (bars[std::size_t(i)].firstDay -
                                                                     bars.front().firstDay) * perDay)) <= 1,
                 qPrintable(QString::number(i)));
    const QImage image = chart.grab().toImage();
    const QColor base = chart.palette().color(QPalette::Base);
    // Three pixels below the middle, so that a grid line through the middle of the plot is not
    // taken for a bar.
    const int y = plot.top() + plot.height() / 2 + 3;
    int marked = 0;
    for (int x = chart.BarRect(13).right() + 2; x < chart.BarRect(14).left() - 1; ++x)
        marked += image.pixelColor(x, y) != base ? 1 : 0;
    QCOMPARE(marked, 0);
    // Every year between has its label.
    QStringList texts;
    for (const TimeLabel& label : chart.TimeLabels())
        texts << label.text;
    // 2001 is not asked for, since that year begins before the first bar.
    for (const char* year : {"2002", "2003", "2004", "2005"})
        QVERIFY2(texts.contains(year), qPrintable(texts.join(", ")));
}

void TestDaysChart::farOffDatesStandApart_data()
{
    QTest::addColumn<std::vector<ChartBar>>("bars");
    QTest::addColumn<int>("first");  // of the bars on the time axis
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("before");  // what the strips say
    QTest::addColumn<QString>("after");

    // The year takes indices 0 to 364, so the stray post is bar 365 and the only one expected off
    // the axis.
    std::vector<ChartBar> spam = Days("01 Jan 2001", 365);
    spam.push_back({Day("31 Dec 9999"), Day("31 Dec 9999"), 1});
    QTest::newRow("a post dated 9999 after a year") << spam << 0 << 364 << QString() << "9999";
    // These two bars move the list up to indices 2 to 701. They share the strip before the plot,
    // which names the years from the first to the last, while a strip with a single year names
    // just that.
    std::vector<ChartBar> both{{Day("08 May 1945"), Day("08 May 1945"), 1},
                               {Day("01 Jan 1960"), Day("01 Jan 1960"), 1}};
    const std::vector<ChartBar> list = Days("12 Mar 2003", 700);
    both.insert(both.end(), list.begin(), list.end());
    both.push_back({Day("31 Dec 9999"), Day("31 Dec 9999"), 2});
    QTest::newRow("posts dated 1945, 1960 and 9999 around two years") << both << 2 << 701 << "1945\u20131960"
                                                                       << "9999";
}

void TestDaysChart::farOffDatesStandApart()
{
    QFETCH(std::vector<ChartBar>, bars);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, before);
    QFETCH(QString, after);
    ShownChart shown(bars);
    QVERIFY(shown.exposed);
    DaysChart& chart = shown.chart;
    QCOMPARE(chart.MainBars().first, first);
    QCOMPARE(chart.MainBars().last, last);
    QCOMPARE(chart.StripText(DaysChart::End::Before), before);
    QCOMPARE(chart.StripText(DaysChart::End::After), after);

    // The time axis spans the rest, end to end.
    const QRect plot = chart.PlotRect();
    QVERIFY(std::abs(chart.BarRect(first).left() - plot.left()) <= 1);
    QVERIFY(std::abs(chart.BarRect(last).right() - plot.right()) <= 1);
    QCOMPARE(chart.VisibleBars(), std::make_pair(first, last));
    // The dates set apart stand in their strips, beside the plot, drawn and
    // picked by a click there.
    const QImage image = chart.grab().toImage();
    const QColor base = chart.palette().color(QPalette::Base);
    QSignalSpy clicked(&chart, &DaysChart::BarClicked);
    // Visits only the bars off the axis. As the bars are in day order, the index alone tells which
    // strip one belongs to.
    for (int i = 0; i < int(bars.size()); ++i) {
        if (i >= first && i <= last)
            continue;
        const DaysChart::End end = i < first ? DaysChart::End::Before : DaysChart::End::After;
        const QRect strip = chart.StripRect(end);
        QVERIFY(!strip.isEmpty() && !strip.intersects(plot));
        const QRect bar = chart.BarRect(i);
        QVERIFY(strip.contains(bar));
        // The lowest row of the bar is looked at, which is drawn even for a single post.
        QVERIFY(image.pixelColor(bar.center().x(), bar.bottom()) != base);
        QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(bar.center().x(), bar.bottom() - 1));
        // takeLast removes the signal again, so each round reads the click it made itself.
        QCOMPARE(clicked.takeLast().at(0).toInt(), i);
    }
    // Zoomed in, the strips stay.
    chart.ShowBars(first + 10, first + 20);
    // One bar of leeway, because the left edge of the view may cut into the bar before.
    QVERIFY(chart.VisibleBars().first >= first + 9);
    QCOMPARE(chart.StripText(DaysChart::End::After), after);
}

void TestDaysChart::narrowBarsShowTheHighest()
{
    // A decade in a few hundred pixels: each column holds several days, and a
    // single busy one among quiet ones still shows at its full height.
    const int busy = 1234;
    DaysChart chart;
    chart.resize(760, 320);
    // Bar 1234 has 100 posts and the others 1 to 3, so at nine tenths of the height only that one
    // can leave a mark.
    chart.SetBars(Days("01 Jan 2001", 3652, [](int i) { return std::int64_t{i == busy ? 100 : 1 + i % 3}; }));
    const QRect plot = chart.PlotRect();
    // Makes sure that the case is the intended one: bars one pixel wide, with more than three days
    // to each column.
    QVERIFY(chart.BarRect(busy).width() == 1 && plot.width() < 3652 / 3);

    const QImage image = chart.grab().toImage();
    const QColor base = chart.palette().color(QPalette::Base);
    const int y = plot.bottom() - plot.height() * 9 / 10;  // between grid lines, far above the quiet days
    QVERIFY(image.pixelColor(chart.BarRect(busy).left(), y) != base);
    int columns = 0;
    for (int x = plot.left(); x <= plot.right(); ++x)
        columns += image.pixelColor(x, y) != base ? 1 : 0;
    // Exactly one column: the busy day must neither get lost among its neighbours nor spread over
    // them.
    QCOMPARE(columns, 1);
}

void TestDaysChart::wheelZoomKeepsTheBarUnderTheCursor_data()
{
    QTest::addColumn<double>("where");  // across the plot, 0 to 1
    QTest::addColumn<int>("notches");
    QTest::newRow("in, near the left") << 0.2 << 3;
    QTest::newRow("in, in the middle") << 0.5 << 2;
    QTest::newRow("in, near the right") << 0.85 << 4;
    QTest::newRow("in, a long way") << 0.6 << 12;
}

void TestDaysChart::wheelZoomKeepsTheBarUnderTheCursor()
{
    QFETCH(double, where);
    QFETCH(int, notches);
    DaysChart chart;
    chart.resize(760, 320);
    chart.SetBars(Days("01 Jan 2001", 400));
    const QRect plot = chart.PlotRect();
    // Halfway down the plot, and a share of its width across, so the test does not depend on the
    // margins that the labels need.
    const QPoint cursor(plot.left() + static_cast<int>(where * plot.width()), plot.center().y());
    const int bar = chart.BarAt(cursor);

    Wheel(chart, cursor, notches);
    // Without this check a wheel that did nothing would pass, since the bar under the cursor would
    // stay the same.
    QVERIFY(BarsInView(chart) < 400);
    QCOMPARE(chart.BarAt(cursor), bar);
    // Zooming out has to hold the same point. One notch back leaves the chart zoomed in, so the
    // ends of the span do not interfere.
    Wheel(chart, cursor, -1);
    QCOMPARE(chart.BarAt(cursor), bar);
}

void TestDaysChart::zoomStopsAtAWeek()
{
    DaysChart chart;
    chart.resize(760, 320);
    chart.SetBars(Days("01 Jan 2001", 365));
    // Far more notches than it takes to reach the limit, so what remains in view is the limit
    // itself.
    Wheel(chart, chart.PlotRect().center(), 40);
    QVERIFY(BarsInView(chart) >= DaysChart::kFewestBarsInView);
    // A view of the smallest width may begin in the middle of a bar and then touches one bar more.
    QVERIFY(BarsInView(chart) <= DaysChart::kFewestBarsInView + 1);
}

void TestDaysChart::dragPansWithoutClicking()
{
    ShownChart shown(Days("01 Jan 2001", 1000));
    QVERIFY(shown.exposed);
    DaysChart& chart = shown.chart;
    // A view in the middle of the span, with room to pan to either side.
    chart.ShowBars(500, 599);
    QSignalSpy clicked(&chart, &DaysChart::BarClicked);
    const QRect plot = chart.PlotRect();
    const QPoint from(plot.left() + plot.width() * 3 / 4, plot.center().y());
    const QPoint to(plot.left() + plot.width() / 4, plot.center().y());
    const int bar = chart.BarAt(from);

    QTest::mousePress(&chart, Qt::LeftButton, {}, from);
    // The drag comes in two moves, the first of only 10 pixels, and both have to add up to the
    // whole way for the bar to end under the mouse.
    QTest::mouseMove(&chart, QPoint(from.x() - 10, from.y()));
    QTest::mouseMove(&chart, to);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);

    QCOMPARE(chart.BarAt(to), bar);  // the bar moved with the mouse
    // Dragging to the left brings later days into view, here by half a plot or about 50 bars.
    QVERIFY(chart.VisibleBars().first > 500);
    QCOMPARE(clicked.count(), 0);
}

void TestDaysChart::keysZoomPanAndRestore_data()
{
    // Only directions are tested, so the size of a zoom or pan step can change freely. Zooming in
    // from 400 to 499 moves the first bar on and lowers the count; panning moves the first bar and
    // has to keep the count exactly.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("firstChange");  // sign of the change of the first bar in view
    QTest::addColumn<int>("countChange");  // sign of the change of the number of bars in view
    QTest::newRow("+ zooms in") << int(Qt::Key_Plus) << 1 << -1;
    QTest::newRow("- zooms out") << int(Qt::Key_Minus) << -1 << 1;
    QTest::newRow("Up zooms in") << int(Qt::Key_Up) << 1 << -1;
    QTest::newRow("Down zooms out") << int(Qt::Key_Down) << -1 << 1;
    QTest::newRow("Right pans on") << int(Qt::Key_Right) << 1 << 0;
    QTest::newRow("Left pans back") << int(Qt::Key_Left) << -1 << 0;
    QTest::newRow("Page Down pans a page on") << int(Qt::Key_PageDown) << 1 << 0;
    QTest::newRow("Home shows all") << int(Qt::Key_Home) << -1 << 1;
}

void TestDaysChart::keysZoomPanAndRestore()
{
    QFETCH(int, key);
    QFETCH(int, firstChange);
    QFETCH(int, countChange);
    DaysChart chart;
    chart.resize(760, 320);
    chart.SetBars(Days("01 Jan 2001", 1000));
    // Away from both ends, where a pan or a zoom out would find no room and the sign would come
    // out as 0.
    chart.ShowBars(400, 499);
    const int first = chart.VisibleBars().first;
    const int count = BarsInView(chart);

    QTest::keyClick(&chart, static_cast<Qt::Key>(key));
    // 1 for a positive number, -1 for a negative one and 0 for none.
    const auto sign = [](int x) { return (x > 0) - (x < 0); };
    QCOMPARE(sign(chart.VisibleBars().first - first), firstChange);
    QCOMPARE(sign(BarsInView(chart) - count), countChange);
    if (key == Qt::Key_Home)
        QCOMPARE(chart.VisibleBars(), std::make_pair(0, 999));
}

void TestDaysChart::doubleClickShowsTheWholeSpan()
{
    ShownChart shown(Days("01 Jan 2001", 1000));
    QVERIFY(shown.exposed);
    // Narrows the view first, since a double-click on a chart that already shows everything would
    // prove nothing.
    shown.chart.ShowBars(400, 420);
    QTest::mouseDClick(&shown.chart, Qt::LeftButton, {}, shown.chart.PlotRect().center());
    QCOMPARE(shown.chart.VisibleBars(), std::make_pair(0, 999));
}

void TestDaysChart::scrollBarShowsAndMovesTheView()
{
    DaysChart chart;
    chart.resize(760, 320);
    chart.SetBars(Days("01 Jan 2001", 1000));
    auto* scrollBar = chart.findChild<QScrollBar*>("DaysInView");
    QVERIFY(scrollBar);
    // With the whole span in view there is nowhere to scroll to.
    QVERIFY(!scrollBar->isEnabled());

    // In days.
    const DayNumber first = Day("01 Jan 2001");
    chart.ShowBars(100, 199);
    QVERIFY(scrollBar->isEnabled());
    QCOMPARE(scrollBar->value(), first + 100);
    QCOMPARE(scrollBar->pageStep(), 100);
    // The maximum is the highest value the scroll bar can take, not the end of the span: with 100
    // of 1000 days in view, the last view begins at day 900.
    QCOMPARE(scrollBar->maximum(), first + 900);

    // The other direction: moving the scroll bar moves the view and keeps its width of 100 days.
    scrollBar->setValue(first + 600);
    QCOMPARE(chart.VisibleBars(), std::make_pair(600, 699));
}

void TestDaysChart::clickPicksTheBar_data()
{
    QTest::addColumn<std::vector<ChartBar>>("bars");
    QTest::addColumn<int>("first");  // the view, -1 for all
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("bar");
    QTest::addColumn<bool>("aboveTheBar");
    QTest::newRow("a week") << Days("02 Apr 2001", 7) << -1 << -1 << 3 << false;
    // The whole column counts, not just the painted part: bar 0 has 10 posts where the highest has
    // 16, and a click above it still picks it.
    QTest::newRow("a week, above the shortest bar") << Days("02 Apr 2001", 7) << -1 << -1 << 0 << true;
    QTest::newRow("zoomed into a year") << Days("01 Jan 2001", 365) << 100 << 130 << 117 << false;
    // 364 is 52 times 7, so this bar is a short one as well, and it stands at the right edge,
    // where a rounding error would point past the last bar.
    QTest::newRow("the last bar of a year") << Days("01 Jan 2001", 365) << -1 << -1 << 364 << true;
    // Several days to a pixel: the click picks the one that column shows.
    const auto spike = [](int i) { return std::int64_t{i == 2345 ? 500 : 1 + i % 5}; };
    QTest::newRow("a decade, a busy day") << Days("01 Jan 2001", 3652, spike) << -1 << -1 << 2345 << false;
    QTest::newRow("a decade, above a busy day") << Days("01 Jan 2001", 3652, spike) << -1 << -1 << 2345 << true;
    QTest::newRow("months") << Months(1990, 240) << 100 << 140 << 120 << false;
}

void TestDaysChart::clickPicksTheBar()
{
    QFETCH(std::vector<ChartBar>, bars);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, bar);
    QFETCH(bool, aboveTheBar);
    ShownChart shown(bars);
    QVERIFY(shown.exposed);
    DaysChart& chart = shown.chart;
    // -1 leaves the view that SetBars chose, which shows the whole span.
    if (first >= 0)
        chart.ShowBars(first, last);
    QSignalSpy clicked(&chart, &DaysChart::BarClicked);
    const QRect column = chart.BarRect(bar);
    QVERIFY(!column.isEmpty());
    // Two pixels inside the column at the top, or one at the bottom, so that the click does not
    // land on its very edge.
    const QPoint where(column.center().x(), aboveTheBar ? column.top() + 2 : column.bottom() - 1);

    QTest::mouseClick(&chart, Qt::LeftButton, {}, where);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), bar);

    // Under the plot is no bar.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(where.x(), column.bottom() + 8));
    // Still the one signal from before: a click among the date labels picks nothing.
    QCOMPARE(clicked.count(), 1);
}

void TestDaysChart::selectedBarIsHighlightedAndBroughtIntoView()
{
    DaysChart chart;
    chart.resize(760, 320);
    chart.SetBars(Days("01 Jan 2001", 365));
    chart.ShowBars(10, 40);
    chart.SetSelectedBar(300);
    QVERIFY(chart.VisibleBars().first <= 300 && 300 <= chart.VisibleBars().second);
    // The view moves to the bar but keeps its zoom: 10 to 40 was 31 bars, and so is the view
    // around bar 300.
    QCOMPARE(BarsInView(chart), 31);

    const QRect column = chart.BarRect(300);
    const QImage image = chart.grab().toImage();
    QCOMPARE(image.pixelColor(column.center().x(), column.bottom()), chart.palette().color(QPalette::Highlight));
    // The neighbour must not be highlighted, which shows that the colour marks one bar and not the
    // whole chart.
    QVERIFY(image.pixelColor(chart.BarRect(301).center().x(), column.bottom()) !=
            chart.palette().color(QPalette::Highlight));
}

void TestDaysChart::toolTipNamesTheBar_data()
{
    QTest::addColumn<std::vector<ChartBar>>("bars");
    QTest::addColumn<QString>("text");
    const DayNumber friday = Day("06 Apr 2001");
    QTest::newRow("a day") << std::vector<ChartBar>{{friday, friday, 42}} << "Fri, 06 Apr 2001: 42 posts";
    QTest::newRow("a day with one post") << std::vector<ChartBar>{{friday, friday, 1}} << "Fri, 06 Apr 2001: 1 post";
    // The days a bar covers decide how it is named: from friday - 4 to friday + 2 is Monday to
    // Sunday, read as a week, and the next row, friday - 5 to friday + 24, is 01 to 30 Apr, read
    // as a month.
    QTest::newRow("a week") << std::vector<ChartBar>{{friday - 4, friday + 2, 300}}
                            << "Week of Mon, 02 Apr 2001: 300 posts";
    QTest::newRow("a month") << std::vector<ChartBar>{{friday - 5, friday + 24, 1200}} << "Apr 2001: 1,200 posts";
    QTest::newRow("year 0000") << std::vector<ChartBar>{{Day("01 Jan 0000"), Day("01 Jan 0000"), 7}}
                               << "Sat, 01 Jan 0000: 7 posts";
}

void TestDaysChart::toolTipNamesTheBar()
{
    QFETCH(std::vector<ChartBar>, bars);
    QFETCH(QString, text);
    ShownChart shown(bars);
    QVERIFY(shown.exposed);
    const QRect column = shown.chart.BarRect(0);
    QTest::mouseMove(&shown.chart, QPoint(column.center().x(), column.bottom() - 2));
    // The tip need not be there as soon as the mouse has moved, so the check is repeated, with
    // events running in between, until it holds or time runs out. The same goes for its
    // disappearance below.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), text);

    // Off the bars, under the plot, the tip goes.
    QTest::mouseMove(&shown.chart, QPoint(column.center().x(), column.bottom() + 10));
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestDaysChart::toolTipStaysWhileTheMouseRests()
{
    ShownChart shown(Days("02 Apr 2001", 7));
    QVERIFY(shown.exposed);
    DaysChart& chart = shown.chart;
    // Qt sends a ToolTip event when the mouse has rested this long on the
    // chart; the tip has to outlive two such rests.
    RestingStyle style;
    chart.setStyle(&style);
    int rests = 0;
    RestCounter counter(&rests);
    chart.installEventFilter(&counter);

    const QRect column = chart.BarRect(4);
    QTest::mouseMove(&chart, QPoint(column.center().x(), column.bottom() - 2));
    QTRY_VERIFY(QToolTip::isVisible());
    // The pointer turns null if Qt deletes the tip window, so a tip that was closed and replaced
    // by a new one cannot pass for the old one.
    const QPointer<QWidget> tip = ShownTip();
    QVERIFY(tip);
    // Bar 4 from 02 Apr is 06 Apr, with 10 + 4 posts.
    QCOMPARE(QToolTip::text(), QString("Fri, 06 Apr 2001: 14 posts"));

    QTRY_VERIFY(rests == 1);
    // A move is needed for a second rest, as the mouse has to come to rest anew before Qt sends
    // another ToolTip event. Staying on the same bar must leave the tip alone.
    QTest::mouseMove(&chart, QPoint(column.center().x() + 1, column.top() + 3));  // still on the bar
    QTRY_VERIFY(rests == 2);
    // The same tip all along: never hidden and shown again.
    QVERIFY(tip && tip == ShownTip());
    QCOMPARE(QToolTip::text(), QString("Fri, 06 Apr 2001: 14 posts"));
}

void TestDaysChart::emptyChartSaysNoPosts()
{
    DaysChart chart;
    chart.resize(760, 320);
    chart.SetBars(Days("01 Jan 2001", 30));
    // Selects a bar that the next call takes away, so the empty chart also has to cope with a
    // selection that no longer has a bar.
    chart.SetSelectedBar(5);
    chart.SetBars({});
    QCOMPARE(chart.VisibleBars(), std::make_pair(-1, -1));
    QCOMPARE(chart.BarAt(chart.rect().center()), -1);
    QVERIFY(chart.TimeLabels().empty());
    // Zooming has nothing to work on here; the image below is taken afterwards, so it would show
    // any trace these events leave.
    QTest::keyClick(&chart, Qt::Key_Plus);
    Wheel(chart, chart.rect().center(), 2);

    // "No posts" in the middle, and nothing else drawn but the frame.
    const QImage image = chart.grab().toImage();
    const QColor base = chart.palette().color(QPalette::Base);
    const QFontMetrics metrics(chart.font());
    // Twice the width and height of the text and centred on the chart, so the words fall inside
    // even if they are set slightly off the middle.
    const QRect words(chart.rect().center() - QPoint(metrics.horizontalAdvance("No posts"), metrics.height()),
                      QSize(2 * metrics.horizontalAdvance("No posts"), 2 * metrics.height()));
    int inWords = 0;
    int elsewhere = 0;
    // Leaves out the frame at the edges; the scroll bar is left out by its own rectangle, since it
    // is drawn even when there is nothing to scroll.
    const QRect inside = chart.rect().adjusted(1, 1, -2, -2);
    const QRect scrollBar = chart.findChild<QScrollBar*>("DaysInView")->geometry();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixelColor(x, y) != base && !scrollBar.contains(x, y))
                ++(words.contains(x, y) ? inWords : elsewhere);
    // More than a few stray pixels, so the words were drawn; what they say is not read from the
    // image.
    QVERIFY(inWords > 20);
    QCOMPARE(elsewhere, 0);
}

// Creates a full QApplication before the tests run, which widgets need.
QTEST_MAIN(TestDaysChart)
#include "TestDaysChart.moc"
