#include <chrono>
#include <cmath>
#include <cstdint>

#include <QTest>

#include "Calendar.h"
#include "DateAxis.h"

// The posts chart's time axis: which days it labels, in which words, and where.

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

// A font in which every character is 7 pixels wide.
int TextWidth(const QString& text)
{
    return 7 * static_cast<int>(text.size());
}

constexpr int kPlotLeft = 40;

// The axis of the days first to last (inclusive), on a plot width pixels
// wide, for bars of shortestStep days.
struct Axis {
    DateAxisInput input;
    DateLabels result;
};

Axis Label(const char* first, const char* last, int width, int shortestStep = 1)
{
    Axis axis;
    DateAxisInput& in = axis.input;
    const double days = Day(last) + 1.0 - Day(first);
    in.scale = TimeScale{kPlotLeft, width, static_cast<double>(Day(first)), width / days};
    in.shortestStep = shortestStep;
    in.roomLeft = 4;
    in.roomRight = kPlotLeft + width + 30;
    in.textWidth = TextWidth;
    axis.result = LabelDates(in);
    return axis;
}

// What a label of unit reads at the step that begins on day, without its year.
QString StepText(TimeUnit unit, DayNumber day)
{
    const QString text = QString::fromStdString(FormatDay(chrono::sys_days{chrono::days{day}}));  // "Fri, 06 Apr 2001"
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

bool HasYear(const TimeLabel& label)
{
    return label.text.contains(QStringLiteral("%1").arg(YearOf(label.day), 4, 10, QLatin1Char('0')));
}

// What every axis keeps to: labels inside their room and apart, ticks in the
// plot at the start of the step each names, labels of one-unit steps over the
// step they name, the year on the first label and on every change of year, no
// label saying what the one before it says.
QString Faults(const Axis& axis)
{
    const DateAxisInput& in = axis.input;
    const TimeScale& scale = in.scale;
    const auto& labels = axis.result.labels;
    QStringList faults;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const TimeLabel& label = labels[i];
        const QString name = QStringLiteral("\"%1\"").arg(label.text);
        if (label.left < in.roomLeft || label.Right() > in.roomRight)
            faults << name + " stands outside its room";
        if (label.width != TextWidth(label.text))
            faults << name + " has the wrong width";
        if (label.tick != PixelAt(scale.X(label.day)))
            faults << name + " has its tick away from its day";
        if (label.text != StepText(axis.result.unit, label.day) &&
            !label.text.startsWith(StepText(axis.result.unit, label.day) + " "))
            faults << name + " names another step than its own";
        if (axis.result.step == 1 && label.left > in.roomLeft && label.Right() < in.roomRight &&
            (label.left > scale.X(label.day + 31.0 * 12) || label.Right() < scale.X(label.day)))
            faults << name + " stands away from its step";
        const bool newYear = i == 0 || YearOf(label.day) != YearOf(labels[i - 1].day);
        if (newYear && !HasYear(label))
            faults << name + " lacks its year";
        if (i > 0 && labels[i - 1].Right() >= label.left)
            faults << labels[i - 1].text + " runs into " + label.text;
        if (i > 0 && labels[i - 1].text == label.text)
            faults << name + " twice";
    }
    for (const int tick : axis.result.ticks) {
        if (tick < scale.left || tick > scale.left + scale.width)
            faults << QStringLiteral("a tick outside the plot at %1").arg(tick);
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
    void equalSpansTakeEqualRoom();
    void everyYearThatFitsIsNamed_data();
    void everyYearThatFitsIsNamed();
};

void TestDateAxis::labelsFollowTheSpan_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("width");  // of the plot
    QTest::addColumn<int>("shortestStep");
    QTest::addColumn<TimeUnit>("unit");
    QTest::addColumn<QString>("labels");  // the first ones, or all ending in "."

    QTest::newRow("a week of days") << "02 Apr 2001" << "08 Apr 2001" << 700 << 1 << TimeUnit::Days
                                    << "02 Apr 2001, 03 Apr, 04 Apr, 05 Apr, 06 Apr, 07 Apr, 08 Apr.";
    QTest::newRow("a month of days") << "01 Mar 2001" << "31 Mar 2001" << 700 << 1 << TimeUnit::Weeks
                                     << "05 Mar 2001, 12 Mar, 19 Mar, 26 Mar.";
    QTest::newRow("a year of days") << "01 Jan 2001" << "31 Dec 2001" << 700 << 1 << TimeUnit::Months
                                    << "2001, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dec.";
    QTest::newRow("a year of days from mid April") << "15 Apr 2001" << "14 Apr 2002" << 700 << 1
                                                   << TimeUnit::Months << "May 2001, Jun, Jul";
    QTest::newRow("a decade of days") << "01 Jan 2001" << "31 Dec 2010" << 700 << 1 << TimeUnit::Years
                                      << "2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010.";
    QTest::newRow("ten thousand years") << "01 Jan 0000" << "31 Dec 9999" << 700 << 1 << TimeUnit::Years
                                        << "0000, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000.";
    QTest::newRow("ten weeks of weeks") << "02 Apr 2001" << "10 Jun 2001" << 700 << 7 << TimeUnit::Weeks
                                        << "02 Apr 2001, 16 Apr, 23 Apr";
    QTest::newRow("a year of weeks") << "01 Jan 2001" << "30 Dec 2001" << 700 << 7 << TimeUnit::Months
                                     << "2001, Feb, Mar";
    QTest::newRow("weeks across a new year") << "03 Dec 2001" << "27 Jan 2002" << 700 << 7 << TimeUnit::Weeks
                                             << "03 Dec 2001, 10 Dec, 17 Dec, 24 Dec, 31 Dec, 07 Jan 2002, 14 Jan, "
                                                "21 Jan.";
    QTest::newRow("a few weeks of months") << "01 Apr 2001" << "31 May 2001" << 700 << 30 << TimeUnit::Months
                                           << "Apr 2001, May.";
    QTest::newRow("a decade of months") << "01 Jan 2001" << "31 Dec 2010" << 700 << 31 << TimeUnit::Years
                                        << "2001, 2002";
    QTest::newRow("years 0000 to 0009") << "01 Jan 0000" << "31 Dec 0009" << 700 << 31 << TimeUnit::Years
                                        << "0000, 0001";
    // Too narrow for every year: every other one, at its start.
    QTest::newRow("eighteen years, narrow") << "01 Jan 1999" << "31 Dec 2017" << 240 << 1 << TimeUnit::Years
                                            << "2000, 2005, 2010, 2015.";
    QTest::newRow("a century of months") << "01 Jan 1950" << "31 Dec 2049" << 700 << 31 << TimeUnit::Years
                                         << "1950, 1960, 1970";
}

void TestDateAxis::labelsFollowTheSpan()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, width);
    QFETCH(int, shortestStep);
    QFETCH(TimeUnit, unit);
    QFETCH(QString, labels);
    const Axis axis = Label(qPrintable(first), qPrintable(last), width, shortestStep);

    QCOMPARE(axis.result.unit, unit);
    const QString texts = Texts(axis.result.labels);
    if (labels.endsWith('.'))
        QCOMPARE(texts, labels.chopped(1));
    else
        QVERIFY2(texts.startsWith(labels), qPrintable(texts));
    const QString faults = Faults(axis);
    QVERIFY2(faults.isEmpty(), qPrintable(faults + " in " + texts));
}

void TestDateAxis::equalSpansTakeEqualRoom()
{
    // A decade: every year's tick as far from the one before as a year takes,
    // leap years a day's share more.
    const Axis axis = Label("01 Jan 2001", "31 Dec 2010", 700);
    const std::vector<int>& ticks = axis.result.ticks;
    QCOMPARE(ticks.size(), std::size_t{10});
    const double perDay = axis.input.scale.pixelsPerDay;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const int days = YearOf(axis.result.labels[i - 1].day) % 4 == 0 ? 366 : 365;
        QVERIFY2(std::abs(ticks[i] - ticks[i - 1] - days * perDay) <= 1.0, qPrintable(QString::number(i)));
    }
}

void TestDateAxis::everyYearThatFitsIsNamed_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("labels");

    // A list of eighteen years, at the widths of a window on a small screen
    // and on a large one: a label for every year, or every other year, all
    // the way; a part year at either end with too little room goes without.
    QTest::newRow("2003 to 2021 at 519 pixels")
        << "12 Mar 2003" << "02 Feb 2021" << 519 << "2004, 2006, 2008, 2010, 2012, 2014, 2016, 2018, 2020";
    QTest::newRow("2003 to 2021 at 1000 pixels")
        << "12 Mar 2003" << "02 Feb 2021" << 1000
        << "2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017, 2018, 2019, 2020";
    QTest::newRow("1999 to 2017 at 800 pixels")
        << "01 Jul 1999" << "30 Jun 2017" << 800
        << "2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016";
}

void TestDateAxis::everyYearThatFitsIsNamed()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, width);
    QFETCH(QString, labels);
    const Axis axis = Label(qPrintable(first), qPrintable(last), width);
    QCOMPARE(axis.result.unit, TimeUnit::Years);
    QCOMPARE(Texts(axis.result.labels), labels);
    // Every year that begins in the plot has its tick, whatever posts it holds.
    const int years = YearOf(Day(qPrintable(last))) - YearOf(Day(qPrintable(first)));
    QCOMPARE(int(axis.result.ticks.size() + axis.result.minorTicks.size()), years);
    const QString faults = Faults(axis);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

QTEST_GUILESS_MAIN(TestDateAxis)
#include "TestDateAxis.moc"
