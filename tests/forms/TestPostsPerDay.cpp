/*
 * Tests a window that shows posts counted per day as a table, a chart, a note and CSV on the
 * clipboard. Overview() counts date lines written out in a test, and the test hands the result to
 * the form with ShowOverview(). When the user picks a clock, the form emits ZoneChosen and shows
 * figures by that clock once a matching overview comes back; the test plays the main window and
 * supplies it. So the zone has to be chosen first and the overview by the same zone given after.
 * Widgets are reached by object name, and real clicks and key presses drive them where focus
 * matters.
 */
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "Calendar.h"
#include "ClockZone.h"
#include "DaysChart.h"
#include "DaysCsv.h"
#include "DaysTally.h"
#include "ErrorBox.h"
#include "FakeCollaborators.h"
#include "FakeSource.h"
#include "PostsPerDayWindow.h"

// Lets a QVariant hold the type. QSignalSpy keeps signal arguments as QVariants, and the tests
// read the zone sent with ZoneChosen back through value<std::optional<ClockZone>>().
Q_DECLARE_METATYPE(std::optional<ClockZone>)

namespace {

// Counts the date lines in data: as written when zone is null, else by that zone's clock as well.
// The result of ClockZone::Find is dereferenced without a check, so zone must be a name it knows,
// such as "UTC" or "+0530".
DaysOverview Overview(const std::string& data, const char* zone = nullptr)
{
    FakeSource bytes(data);
    ExportSource source(bytes);
    return zone ? CountDays(source, *ClockZone::Find(zone)) : CountDays(source);
}

// Three days, one quiet; a post late on the 6th in +0100 is on the 6th in UTC.
const std::string kSample = "Date: Fri, 06 Apr 2001 10:00:00 +0100\n"
                            "Date: Fri, 06 Apr 2001 23:10:00 +0100\n"
                            "Date: Sun, 08 Apr 2001 09:00:00 +0100\n"
                            "Date: Sun Apr  8 09:00:00 2001\n";

// The window as the main window makes it, with an error box that notes.
struct Window {
    // The order of these three members matters: errorBox is built on presenter and form on
    // errorBox, and members are built from top to bottom and destroyed in reverse. The presenter
    // also keeps the error boxes raised, which localZoneEntryFollowsTz() reads.
    FakePresenter presenter;
    ErrorBox errorBox{presenter};
    PostsPerDayWindow form{errorBox};

    // Searches the form's whole tree of children for type and object name together. The result is
    // null when nothing matches, so a widget renamed in the form has to be renamed here too.
    template <class T>
    T* find(const char* name) const
    {
        return form.findChild<T*>(QString::fromLatin1(name));
    }
    QTableView* table() const { return find<QTableView>("DayTable"); }
    QComboBox* zones() const { return find<QComboBox>("ZoneBox"); }
    // Reads the model and not the painted view, so it works without the window being shown.
    QString cell(int row, int column) const { return table()->model()->index(row, column).data().toString(); }
    QString header(int column) const { return table()->model()->headerData(column, Qt::Horizontal).toString(); }

    // What Copy as CSV copies.
    QString copied() const
    {
        // Cleared first, so that text left from an earlier copy can't pass for a new one. click()
        // does nothing on a disabled button, in which case the result is empty.
        QApplication::clipboard()->clear();
        find<QPushButton>("CopyButton")->click();
        return QApplication::clipboard()->text();
    }

    // Shows the form and waits until it is the active window. Qt gives keyboard focus only within
    // an active window, so tests that call setFocus() or read QApplication::focusWidget() need
    // this first.
    void showActive()
    {
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }

    // Types text into the zone box as a person does, then Enter or a click
    // elsewhere.
    void typeZone(const QString& text, bool enter)
    {
        QLineEdit* edit = zones()->lineEdit();
        edit->setFocus();
        // Selects what the box already holds so that the typed text replaces it; without this
        // "+0530" would be added to "UTC".
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            table()->setFocus();
    }

    // Counting by zone, its overview shown as the main window hands it over.
    void showByZone(const std::string& data, const char* zone)
    {
        // Enter makes the form take the zone before the overview arrives. Figures by a zone that
        // isn't the chosen one are not shown, as figuresNeverShowAnotherZone() checks, so swapping
        // these two lines would leave the table without them.
        typeZone(QString::fromLatin1(zone), true);
        form.ShowOverview("export.txt", Overview(data, zone));
    }
};

}  // namespace

// Qt Test runs initTestCase() first and then the private slots in the order declared. A slot whose
// name ends in _data is not a test: it builds the rows, and the slot of the same name without the
// ending runs once for each row, reading it with QFETCH. A new test must be declared here to be
// run.
class TestPostsPerDay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<std::optional<ClockZone>>(); }
    void tableAndNote();
    void pickingADayNamesItAndTheDayBefore_data();
    void pickingADayNamesItAndTheDayBefore();
    void copyPutsTheCsvOnTheClipboardAndSaysSo();
    void periodSwitchKeepsTheTable();
    void tableKeys_data();
    void tableKeys();
    void chartFollowsPeriodAndTotals();
    void clickingABarPicksItsDay();
    void countingByAZone();
    void unknownZoneIsNamedNotCounted();
    void typedZoneTakesEffect_data();
    void typedZoneTakesEffect();
    void figuresNeverShowAnotherZone();
    void passingThroughTheZoneBoxChangesNothing_data();
    void passingThroughTheZoneBoxChangesNothing();
    void asWrittenAfterAZoneIsAsWritten();
    void headersAreWhole_data();
    void headersAreWhole();
    void copyingDoesNotMoveTheChart();
    void zoneBoxIsNamed();
    void localZoneEntryFollowsTz_data();
    void localZoneEntryFollowsTz();
    void notes_data();
    void notes();
    void clearedAndRefilled();
    void escapeCloses();
    void opensWhollyOnTheScreen();
};

void TestPostsPerDay::tableAndNote()
{
    Window w;
    // 8 April 2001 was a Sunday, so the added line's "Thu" contradicts its date. It counts among
    // the 5 date lines but names no day, which gives the note its "1 with a weekday that does not
    // fit".
    w.form.ShowOverview("export.txt", Overview(kSample + "Date: Thu Apr  8 09:00:00 2001\n"));
    QCOMPARE(w.table()->model()->rowCount(), 3);
    QCOMPARE(w.table()->model()->columnCount(), 3);
    QCOMPARE(w.cell(0, 0), QString("Fri, 06 Apr 2001"));
    // Column 1 counts from midnight to midnight, column 2 from eleven to eleven. The post at 23:10
    // on the 6th comes after 23:00, so in column 2 it belongs to the 7th: the two days read 2 and
    // 0 in column 1, but 1 and 1 in column 2.
    QCOMPARE(w.table()->model()->index(0, 1).data().toLongLong(), 2);
    QCOMPARE(w.table()->model()->index(0, 2).data().toLongLong(), 1);
    QCOMPARE(w.table()->model()->index(1, 1).data().toLongLong(), 0);
    QCOMPARE(w.table()->model()->index(1, 2).data().toLongLong(), 1);
    QCOMPARE(w.form.windowTitle(), QString("The Tallywick - Posts per Day"));
    QCOMPARE(w.find<QLabel>("Title")->text(), QString("export.txt: Fri, 06 Apr 2001 to Sun, 08 Apr 2001"));
    const QString note = w.find<QLabel>("Note")->text();
    QVERIFY2(note.startsWith("5 date line(s). 1 name no day as the buttons read it"), qPrintable(note));
    QVERIFY2(note.contains("1 with a weekday that does not fit the date, the first: Date: Thu Apr  8 09:00:00 2001"),
             qPrintable(note));
}

void TestPostsPerDay::pickingADayNamesItAndTheDayBefore_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("previous");
    // The day before is taken from the calendar and not from the row above: 5 April has no row in
    // the table, yet it is named for the first one.
    QTest::newRow("first") << 0 << "Fri, 06 Apr 2001" << "Thu, 05 Apr 2001";
    // The 7th has no post by midnight but keeps its own row, so it can be picked like the others.
    QTest::newRow("a day without posts") << 1 << "Sat, 07 Apr 2001" << "Fri, 06 Apr 2001";
}

void TestPostsPerDay::pickingADayNamesItAndTheDayBefore()
{
    QFETCH(int, row);
    QFETCH(QString, day);
    QFETCH(QString, previous);
    Window w;
    w.form.ShowOverview("export.txt", Overview(kSample));
    w.form.show();
    QSignalSpy picked(&w.form, &PostsPerDayWindow::DaySelected);
    // visualRect() answers in the viewport's coordinates, which is why the click goes to the
    // viewport and not to the table itself.
    const QRect cell = w.table()->visualRect(w.table()->model()->index(row, 0));
    QTest::mouseClick(w.table()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toString(), day);
    QCOMPARE(picked.at(0).at(1).toString(), previous);
    // With one bar for each day, bar and row numbers agree, so the picked row's number is also the
    // bar's.
    QCOMPARE(w.find<DaysChart>("Chart")->SelectedBar(), row);
}

void TestPostsPerDay::copyPutsTheCsvOnTheClipboardAndSaysSo()
{
    Window w;
    const DaysOverview overview = Overview(kSample);
    w.form.ShowOverview("export.txt", overview);
    QApplication::clipboard()->clear();
    QTest::mouseClick(w.find<QPushButton>("CopyButton"), Qt::LeftButton);
    // Compared with DaysCsv() of the same overview, so this checks that the window copies that
    // text unchanged, not how the CSV is laid out.
    QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(DaysCsv(overview)));
    QCOMPARE(w.find<QLabel>("Message")->text(), QString("3 days copied."));
}

void TestPostsPerDay::periodSwitchKeepsTheTable()
{
    Window w;
    w.form.ShowOverview("export.txt", Overview(kSample));
    // The table has a column for each period, so the switch has nothing to change there; what it
    // does to the bars is checked in chartFollowsPeriodAndTotals().
    w.find<QRadioButton>("ElevenBars")->setChecked(true);
    QCOMPARE(w.table()->model()->rowCount(), 3);
}

void TestPostsPerDay::tableKeys_data()
{
    QTest::addColumn<QList<QKeyCombination>>("keys");  // pressed with the focus on the table's first row
    QTest::addColumn<bool>("leaves");                  // the focus is no longer in the table
    QTest::addColumn<QList<int>>("copied");            // the rows Ctrl+C copies then

    QTest::newRow("Tab moves on") << QList<QKeyCombination>{Qt::Key_Tab} << true << QList<int>{};
    // Qt reports Shift+Tab as Key_Backtab with the shift modifier, not as Key_Tab.
    QTest::newRow("Shift+Tab moves back") << QList<QKeyCombination>{Qt::ShiftModifier | Qt::Key_Backtab} << true
                                          << QList<int>{};
    QTest::newRow("Ctrl+C copies the row selected") << QList<QKeyCombination>{Qt::Key_Down} << false
                                                    << QList<int>{1};
    // Starting from row 0, Shift+Down twice stretches the selection to rows 0, 1 and 2, while the
    // plain Down of the row above moves it to row 1 alone.
    QTest::newRow("Ctrl+C copies the rows selected")
        << QList<QKeyCombination>{Qt::ShiftModifier | Qt::Key_Down, Qt::ShiftModifier | Qt::Key_Down} << false
        << QList<int>{0, 1, 2};
}

void TestPostsPerDay::tableKeys()
{
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(bool, leaves);
    QFETCH(QList<int>, copied);
    Window w;
    const DaysOverview overview = Overview(kSample);
    w.form.ShowOverview("export.txt", overview);
    w.showActive();
    // A click on the first row gives the table the focus and sets the row that the arrow keys
    // start from.
    QTest::mouseClick(w.table()->viewport(), Qt::LeftButton, {},
                      w.table()->visualRect(w.table()->model()->index(0, 1)).center());
    QCOMPARE(QApplication::focusWidget(), w.table());

    // The focus widget is looked up anew for each key, since a key such as Tab may have moved the
    // focus.
    for (const QKeyCombination key : keys)
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    QCOMPARE(QApplication::focusWidget() != w.table(), leaves);
    if (leaves)
        return;
    QApplication::clipboard()->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    // The expected text comes from a copy of the overview with only the selected days left in it,
    // so whatever else DaysCsv() takes from an overview stays the same. For rows {1} that is the
    // CSV of 7 April alone.
    DaysOverview rows = overview;
    rows.days.clear();
    for (const int row : copied)
        rows.days.push_back(overview.days[static_cast<std::size_t>(row)]);
    QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(DaysCsv(rows)));
    QCOMPARE(w.find<QLabel>("Message")->text(),
             copied.size() == 1 ? QString("1 day copied.") : QString("%1 days copied.").arg(copied.size()));
}

void TestPostsPerDay::chartFollowsPeriodAndTotals()
{
    // 40 days from Mon, 02 Apr 2001, one post on each, two on the first.
    std::string data = "Date: Mon, 02 Apr 2001 23:30:00 +0000\n";
    // Adding days to a sys_days carries over the end of the month: day 28 is 30 April and day 29
    // is 1 May. With the late post above, 41 posts fall on 40 days.
    for (int day = 0; day < 40; ++day) {
        const auto date = std::chrono::sys_days(std::chrono::year(2001) / std::chrono::April / 2) + std::chrono::days(day);
        data += "Date: " + FormatDay(date) + " 10:00:00 +0000\n";
    }
    Window w;
    w.form.ShowOverview("export.txt", Overview(data));
    auto* chart = w.find<DaysChart>("Chart");
    QCOMPARE(chart->Bars().size(), std::size_t{40});  // 2 Apr to 11 May
    QCOMPARE(chart->Bars().front().value, 2);
    // The 23:30 post of 2 April now counts for 3 April, so the first two bars go from 2 and 1 to 1
    // and 2.
    w.find<QRadioButton>("ElevenBars")->setChecked(true);
    QCOMPARE(chart->Bars().front().value, 1);
    QCOMPARE(chart->Bars()[1].value, 2);

    auto* totals = w.find<QComboBox>("TotalsBox");
    // The enum's value serves as the index in the box, so the box's entries must stand in the
    // order of PostsPerDayWindow::Totals.
    totals->setCurrentIndex(static_cast<int>(PostsPerDayWindow::Totals::ByWeek));
    QCOMPARE(chart->Bars().size(), std::size_t{6});  // weeks from Mon, 02 Apr to Mon, 07 May
    // Seven daily posts and the late one. Moving from the 2nd to the 3rd keeps the late post
    // within the week, so eleven to eleven gives 8 as well.
    QCOMPARE(chart->Bars().front().value, 8);
    // lastDay is the last day within the bar, not the one after it: Monday the 2nd to Sunday the
    // 8th differ by 6.
    QCOMPARE(chart->Bars().front().lastDay - chart->Bars().front().firstDay, 6);
    totals->setCurrentIndex(static_cast<int>(PostsPerDayWindow::Totals::ByMonth));
    QCOMPARE(chart->Bars().size(), std::size_t{2});
    // April has 29 days from the 2nd on and 30 posts, May has 11 of each; no post may be lost or
    // counted twice at the turn of the month.
    QCOMPARE(chart->Bars().front().value + chart->Bars().back().value, 41);
    // The table lists every day whatever the chart's totals.
    QCOMPARE(w.table()->model()->rowCount(), 40);
}

void TestPostsPerDay::clickingABarPicksItsDay()
{
    Window w;
    w.form.resize(900, 700);
    w.form.ShowOverview("export.txt", Overview(kSample));
    w.form.show();
    // BarRect() is asked for below, so the window is given a size and waited for until it is on
    // the screen and the bars have their places.
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    QSignalSpy picked(&w.form, &PostsPerDayWindow::DaySelected);
    auto* chart = w.find<DaysChart>("Chart");
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarRect(2).center());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toString(), QString("Sun, 08 Apr 2001"));
    // The pick goes from the chart to the table too: bar 2 selects row 2.
    QCOMPARE(w.table()->selectionModel()->selectedRows().value(0).row(), 2);

    // A month's bar opens into its days instead.
    w.find<QComboBox>("TotalsBox")->setCurrentIndex(static_cast<int>(PostsPerDayWindow::Totals::ByMonth));
    QCOMPARE(chart->Bars().size(), std::size_t{1});
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarRect(0).center());
    QCOMPARE(w.find<QComboBox>("TotalsBox")->currentIndex(), static_cast<int>(PostsPerDayWindow::Totals::ByDay));
    QCOMPARE(chart->Bars().size(), std::size_t{3});
    // Still the one pick from before: opening a month changes the totals back to days but selects
    // no day.
    QCOMPARE(picked.count(), 1);
}

void TestPostsPerDay::countingByAZone()
{
    Window w;
    w.form.ShowOverview("export.txt", Overview(kSample));
    // An empty Zone() means the days are counted as written.
    QVERIFY(!w.form.Zone());
    QSignalSpy chosen(&w.form, &PostsPerDayWindow::ZoneChosen);
    auto* zones = w.find<QComboBox>("ZoneBox");
    QVERIFY(zones->itemText(0).startsWith("Local ("));
    QCOMPARE(zones->itemText(1), QString("UTC"));

    // Choosing the clock asks for an overview by it; the table then shows its
    // figures beside those as written.
    w.find<QRadioButton>("ByZone")->setChecked(true);
    // Checking the button is enough to ask once, before anything is done in the zone box.
    QCOMPARE(chosen.count(), 1);
    zones->setCurrentIndex(1);
    // setCurrentIndex() alone doesn't emit activated(), which Qt keeps for a choice made by the
    // user, so the test emits it by hand.
    emit zones->activated(1);
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(w.form.Zone()->Name(), "UTC");
    w.form.ShowOverview("export.txt", Overview(kSample, "UTC"));
    // The day, two columns by the zone's clock, then the same two as written. Columns 1 and 3 are
    // therefore a pair, and so are 2 and 4.
    QCOMPARE(w.table()->model()->columnCount(), 5);
    QCOMPARE(w.table()->model()->headerData(1, Qt::Horizontal).toString(), QString("00.00 - 00.00"));
    QCOMPARE(w.table()->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QString("00.00 - 00.00 in UTC"));
    QCOMPARE(w.table()->model()->headerData(3, Qt::Horizontal).toString(), QString("00.00 - 00.00 as written"));
    // Sun 08 Apr: 09:00 +0100 is 08:00 UTC, and the ctime line is read as UTC.
    QCOMPARE(w.cell(2, 1), QString("2"));
    QCOMPARE(w.cell(2, 3), QString("2"));
    // Fri 06 Apr: 23:10 +0100 is 22:10 UTC, before 23:00 in UTC and not as written.
    QCOMPARE(w.cell(0, 2), QString("2"));
    QCOMPARE(w.cell(0, 4), QString("1"));
    // Bold marks a figure by the zone that differs from the one as written: 2 against 1 in column
    // 2. Column 1 has 2 on both sides, so it carries no font of its own.
    QVERIFY(w.table()->model()->index(0, 2).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(!w.table()->model()->index(0, 1).data(Qt::FontRole).isValid());
    const QString note = w.find<QLabel>("Note")->text();
    QVERIFY2(note.contains("By the clock in UTC, every date line could be read."), qPrintable(note));
    QVERIFY2(note.contains("1 written like Fri Apr  2 02:39:26 2004 carry no zone and were read as UTC."),
             qPrintable(note));

    // The CSV follows the choice.
    QTest::mouseClick(w.find<QPushButton>("CopyButton"), Qt::LeftButton);
    QVERIFY(QApplication::clipboard()->text().startsWith("day,midnight_to_midnight_in_UTC,"));

    // Back to the days as written: no new count is needed.
    w.find<QRadioButton>("ByNamedDay")->setChecked(true);
    // The count is still 2 from before, so the switch sent no signal; the form already has what it
    // needs for the figures as written.
    QCOMPARE(chosen.count(), 2);
    QVERIFY(!w.form.Zone());
    QCOMPARE(w.table()->model()->columnCount(), 3);
    QTest::mouseClick(w.find<QPushButton>("CopyButton"), Qt::LeftButton);
    QVERIFY(QApplication::clipboard()->text().startsWith("day,midnight_to_midnight,eleven_to_eleven\r\n"));
}

void TestPostsPerDay::unknownZoneIsNamedNotCounted()
{
    Window w;
    w.showActive();
    w.showByZone(kSample, "UTC");
    // Set up after showByZone(), so the choice of UTC made there isn't among the signals counted.
    QSignalSpy chosen(&w.form, &PostsPerDayWindow::ZoneChosen);
    w.typeZone("Mars/Olympus", true);
    // A refused name must leave no trace but the message: no signal goes out, and the form keeps
    // both its zone and the figures that belong to it.
    QCOMPARE(chosen.count(), 0);
    const QString told = w.find<QLabel>("Message")->text();
    QCOMPARE(told, QString("Unknown zone 'Mars/Olympus': give UTC, an offset such as +0100, a name such as "
                           "Europe/Amsterdam, or local."));
    // The figures by UTC stay, and so does the box's name for them.
    QCOMPARE(w.zones()->currentText(), QString("UTC"));
    QCOMPARE(w.form.Zone()->Name(), "UTC");
    QCOMPARE(w.table()->model()->rowCount(), 3);
    QVERIFY(w.copied().startsWith("day,midnight_to_midnight_in_UTC,"));
}

void TestPostsPerDay::typedZoneTakesEffect_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("zone");
    QTest::newRow("an offset, Enter") << "+0530" << true << "+0530";
    // Leaving the box counts as a choice just as Enter does. The name comes back without the
    // colon, so "+05:30" is known as "+0530" from then on.
    QTest::newRow("an offset, leaving the box") << "+05:30" << false << "+0530";
    // Together with the offsets this shows that the box takes zones that are typed in, not only
    // picked from its list.
    QTest::newRow("a zone of the database, Enter")
        << "America/Argentina/Buenos_Aires" << true << "America/Argentina/Buenos_Aires";
    QTest::newRow("a zone of the database, leaving the box")
        << "America/Argentina/Buenos_Aires" << false << "America/Argentina/Buenos_Aires";
    QTest::newRow("a listed zone typed") << "Asia/Tokyo" << true << "Asia/Tokyo";
}

void TestPostsPerDay::typedZoneTakesEffect()
{
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(QString, zone);
    Window w;
    w.showActive();
    w.showByZone(kSample, "UTC");
    QSignalSpy chosen(&w.form, &PostsPerDayWindow::ZoneChosen);
    w.typeZone(typed, enter);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(QString::fromStdString(chosen.at(0).at(0).value<std::optional<ClockZone>>()->Name()), zone);
    QCOMPARE(QString::fromStdString(w.form.Zone()->Name()), zone);

    // The test answers the signal as the main window would. From here on the box, the line above
    // the table, the note and the CSV header must all name the same zone.
    w.form.ShowOverview("export.txt", Overview(kSample, zone.toLatin1().constData()));
    QCOMPARE(w.zones()->currentText(), zone);
    QCOMPARE(w.find<QLabel>("TableClock")->text(), "By the clock in " + zone + ", then as written:");
    QVERIFY(w.find<QLabel>("TableClock")->isVisible());
    QVERIFY2(w.find<QLabel>("Note")->text().contains("By the clock in " + zone), qPrintable(zone));
    QVERIFY(w.copied().startsWith("day,midnight_to_midnight_in_" + zone + ","));
    // Leaving the box again asks for nothing more.
    w.zones()->lineEdit()->setFocus();
    // The text is the zone already in use, so leaving the box must not ask for the same count a
    // second time.
    w.table()->setFocus();
    QCOMPARE(chosen.count(), 1);
}

void TestPostsPerDay::figuresNeverShowAnotherZone()
{
    Window w;
    w.showActive();
    w.showByZone(kSample, "UTC");
    QSignalSpy chosen(&w.form, &PostsPerDayWindow::ZoneChosen);
    w.typeZone("+0530", true);
    QCOMPARE(chosen.count(), 1);
    // Until the count by +0530 is in, nothing by UTC is shown, even an
    // overview by UTC that was still on its way.
    for (int late = 0; late < 2; ++late) {
        // The first pass looks at the window right after the choice, the second after an overview
        // by UTC has come in late. Both must find it empty, with the copy button off.
        QCOMPARE(w.table()->model()->rowCount(), 0);
        QVERIFY2(!w.header(1).contains("UTC"), qPrintable(w.header(1)));
        QVERIFY(!w.find<QLabel>("Note")->text().contains("UTC"));
        QVERIFY(!w.find<QPushButton>("CopyButton")->isEnabled());
        QVERIFY(w.find<DaysChart>("Chart")->Bars().empty());
        w.form.ShowOverview("export.txt", Overview(kSample, "UTC"));
    }
    // Only the overview by the chosen zone fills the window again.
    w.form.ShowOverview("export.txt", Overview(kSample, "+0530"));
    QCOMPARE(w.table()->model()->rowCount(), 3);
    QVERIFY(w.copied().startsWith("day,midnight_to_midnight_in_+0530,"));
}

void TestPostsPerDay::passingThroughTheZoneBoxChangesNothing_data()
{
    QTest::addColumn<QList<int>>("keys");  // pressed with the focus on "Count by"
    QTest::addColumn<QString>("typed");    // then, in the zone box
    QTest::addColumn<bool>("byZone");
    // One Tab from "Count by" lands in the zone box. These keys pass through it without typing,
    // which must not be taken for choosing a zone.
    QTest::newRow("Tab three times") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << QString() << false;
    QTest::newRow("Tab there and back")
        << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab} << QString() << false;
    QTest::newRow("Enter in the box untouched") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << QString() << false;
    QTest::newRow("a zone typed, then Tab") << QList<int>{Qt::Key_Tab} << "+0100" << true;
}

void TestPostsPerDay::passingThroughTheZoneBoxChangesNothing()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, typed);
    QFETCH(bool, byZone);
    Window w;
    w.form.ShowOverview("export.txt", Overview(kSample));
    w.showActive();
    QSignalSpy chosen(&w.form, &PostsPerDayWindow::ZoneChosen);
    auto* byNamedDay = w.find<QRadioButton>("ByNamedDay");
    byNamedDay->setFocus();
    for (const int key : keys)
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    if (!typed.isEmpty()) {
        // An editable combo box is the focus proxy of its line edit, so the box itself is the
        // focus widget and hands the typed keys on.
        QCOMPARE(QApplication::focusWidget(), w.zones());
        w.zones()->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(chosen.count(), byZone ? 1 : 0);
    QCOMPARE(w.form.Zone().has_value(), byZone);
    QCOMPARE(byNamedDay->isChecked(), !byZone);
    // With a zone typed the table is empty, since no overview by +0100 has been given yet;
    // otherwise the three days stay as they were.
    QCOMPARE(w.table()->model()->rowCount(), byZone ? 0 : 3);
}

void TestPostsPerDay::asWrittenAfterAZoneIsAsWritten()
{
    // As written the days run from 01 Jan to 15 Feb; by UTC the late post
    // of 15 Feb moves to 16 Feb, a day that the figures as written lack.
    const std::string data = "Date: Mon, 01 Jan 2001 10:00:00 +0000\n"
                             "Date: Thu, 15 Feb 2001 22:30:00 -0400\n"
                             "Date: Sat Jan 20 10:00:00 2001\n";
    Window w;
    w.showActive();
    w.form.ShowOverview("export.txt", Overview(data));
    const QString asWritten = w.copied();
    // Fixes the text to come back to: the later comparison would prove little if the first copy
    // were wrong already.
    QCOMPARE(asWritten, QString::fromStdString(DaysCsv(Overview(data))));
    const QString note = w.find<QLabel>("Note")->text();

    w.showByZone(data, "UTC");
    // 22:30 at -0400 is 02:30 UTC on the next day, so the table runs to 16 February: 31 days of
    // January and 16 of February make 47.
    QCOMPARE(w.table()->model()->rowCount(), 47);
    w.find<QRadioButton>("ByNamedDay")->click();
    // Without that extra day it is 31 + 15 = 46 again. The window still holds the overview counted
    // by UTC, whose last day must not stay behind as an empty row or bar.
    QCOMPARE(w.table()->model()->rowCount(), 46);
    QCOMPARE(w.copied(), asWritten);
    QCOMPARE(w.find<QLabel>("Note")->text(), note);
    QCOMPARE(w.find<DaysChart>("Chart")->Bars().size(), std::size_t{46});
}

void TestPostsPerDay::headersAreWhole_data()
{
    QTest::addColumn<QString>("zone");
    QTest::newRow("as written") << QString();
    QTest::newRow("a long zone name") << "America/Argentina/ComodRivadavia";
}

void TestPostsPerDay::headersAreWhole()
{
    QFETCH(QString, zone);
    Window w;
    w.showActive();
    if (!zone.isEmpty())
        w.showByZone(kSample, qPrintable(zone));
    else
        w.form.ShowOverview("export.txt", Overview(kSample));
    // As narrow as the window goes.
    w.form.resize(w.form.minimumSizeHint());
    QHeaderView* header = w.table()->horizontalHeader();
    QTRY_VERIFY(header->isVisible());
    for (int column = 0; column < header->count(); ++column) {
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(w.header(column))
                                .arg(header->sectionSize(column))
                                .arg(header->sectionSizeHint(column))));
    }
    // Even columns, narrow or wide, that fill a wide table.
    for (const int width : {w.form.minimumSize().width(), 1200}) {
        w.form.resize(width, 600);
        // The new size may take a moment to arrive, so this waits for it before the columns are
        // measured.
        QTRY_COMPARE(w.form.width(), width);
        for (int column = 1; column < header->count(); ++column)
            QCOMPARE(header->sectionSize(column), header->sectionSize(0));
        // Equal whole-pixel columns can't always fill the width exactly, so one pixel is allowed
        // for each: three columns in 1000 pixels take 333 each, 999 in all, and 997 would do.
        QVERIFY(header->length() >= w.table()->viewport()->width() - header->count());
    }
    // The zone is named once, above the table.
    auto* named = w.find<QLabel>("TableClock");
    QVERIFY(named);
    // isVisible() is true only for a widget whose window is shown too, which showActive() has seen
    // to.
    QCOMPARE(named->isVisible(), !zone.isEmpty());
}

void TestPostsPerDay::copyingDoesNotMoveTheChart()
{
    Window w;
    w.form.ShowOverview("export.txt", Overview(kSample));
    w.showActive();
    auto* chart = w.find<DaysChart>("Chart");
    // Taken before the copy puts its message up; a message that took room from the chart would
    // change this rectangle.
    const QRect before = chart->geometry();
    QVERIFY(w.copied().startsWith("day,"));
    QCOMPARE(w.find<QLabel>("Message")->text(), QString("3 days copied."));
    // A change of layout is carried out through the event queue, so the queue is emptied before
    // the chart is measured again.
    QApplication::processEvents();
    QCOMPARE(chart->geometry(), before);
}

void TestPostsPerDay::zoneBoxIsNamed()
{
    Window w;
    w.showActive();
    // The box that takes the typing is what a screen reader names.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(w.zones()->lineEdit());
    QVERIFY(box);
    QCOMPARE(box->text(QAccessible::Name), QString("Time zone"));
}

void TestPostsPerDay::localZoneEntryFollowsTz_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("zone");  // empty: refused, with a word why
    // TZ may hold a name, a path after a colon or a POSIX rule. The path is cut to the zone's
    // name, so the first two rows give the same entry, while a rule is kept as it stands.
    QTest::newRow("a zone's name") << QByteArray("Asia/Tokyo") << "Local (Asia/Tokyo)" << "Asia/Tokyo";
    QTest::newRow("a zone file's path") << QByteArray(":/usr/share/zoneinfo/Asia/Tokyo") << "Local (Asia/Tokyo)"
                                        << "Asia/Tokyo";
    QTest::newRow("a POSIX rule") << QByteArray("JST-9") << "Local (JST-9)" << "JST-9";
    QTest::newRow("no zone at all") << QByteArray("Mars/Olympus") << "Local (unusable TZ)" << QString();
}

void TestPostsPerDay::localZoneEntryFollowsTz()
{
    QFETCH(QByteArray, tz);
    QFETCH(QString, entry);
    QFETCH(QString, zone);
    // Asked separately, because qgetenv() gives an empty array both for a variable that is empty
    // and for one that isn't set, and the two are put back differently below.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", tz);
    {
        // Made after TZ is changed, so that the form sees the new value, and ended with this block
        // before the old value is put back.
        Window w;
        w.form.ShowOverview("export.txt", Overview(kSample));
        QCOMPARE(w.find<QComboBox>("ZoneBox")->itemText(0), entry);
        QSignalSpy chosen(&w.form, &PostsPerDayWindow::ZoneChosen);
        w.find<QRadioButton>("ByZone")->setChecked(true);
        if (zone.isEmpty()) {
            // Never another zone than the one asked for: nothing is counted.
            QCOMPARE(chosen.count(), 0);
            // The refusal comes as one error box, kept by the presenter, and not as a signal that
            // the main window would have to turn down.
            QCOMPARE(w.presenter.errorBoxes.size(), std::size_t{1});
            QVERIFY(w.presenter.errorBoxes.front().text.startsWith("TZ='Mars/Olympus' names no zone"));
        } else {
            QCOMPARE(chosen.count(), 1);
            QCOMPARE(QString::fromStdString(chosen.at(0).at(0).value<std::optional<ClockZone>>()->Name()), zone);
        }
    }
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
}

void TestPostsPerDay::notes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("note");
    QTest::newRow("no date lines") << QByteArray("Subject: hello\n")
                                   << "No date lines: no line of this file starts with \"Date:\".";
    QTest::newRow("empty file") << QByteArray() << "No date lines: no line of this file starts with \"Date:\".";
    QTest::newRow("all matched") << QByteArray("Date: Fri, 6 Apr 2001 10:00\n")
                                 << "1 date line(s). Each names a day as the buttons read it.";
    QTest::newRow("a post far from the rest")
        << QByteArray("Date: Fri, 06 Apr 2001 10:00\nDate: Sat, 07 Apr 2001 10:00\nDate: Fri, 31 Dec 9999 10:00\n")
        << "3 date line(s). Each names a day as the buttons read it.\n"
           "Set apart at the ends of the chart, far from the rest: Fri, 31 Dec 9999 (1 post).";
    // Bytes that are not printable appear as \x and two hex digits: the escape byte becomes \x1B,
    // and the two bytes C2 9B are written out one by one. The printable "[2J" between them stays
    // as it is.
    QTest::newRow("control characters shown safely")
        << QByteArray("Date: \x1b[2J\xc2\x9b\n")
        << "1 date line(s). 1 name no day as the buttons read it and are not in the figures as written:\n"
           "    1 with no date that can be read, the first: Date: \\x1B[2J\\xC2\\x9B";
}

void TestPostsPerDay::notes()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, note);
    Window w;
    const DaysOverview overview = Overview(data.toStdString());
    w.form.ShowOverview("export.txt", overview);
    QCOMPARE(w.find<QLabel>("Note")->text(), note);
    // Copy as CSV is there when there is a day to copy.
    QCOMPARE(w.find<QPushButton>("CopyButton")->isEnabled(), !overview.days.empty());
}

void TestPostsPerDay::clearedAndRefilled()
{
    std::string many;
    // These dates have no weekday and are still read, one post a day, so the table gets 28 rows.
    for (int day = 1; day <= 28; ++day)
        many += "Date: " + std::to_string(day) + " Feb 2001 10:00:00 +0000\n";
    Window w;
    w.form.resize(600, 500);
    w.form.show();
    w.form.ShowOverview("many.txt", Overview(many));
    w.table()->scrollToBottom();
    // Makes sure the 28 rows really overflow the table at this window size; otherwise the check
    // for the top at the end would hold without any scrolling.
    QVERIFY(w.table()->verticalScrollBar()->value() > 0);

    QCOMPARE(w.copied(), QString::fromStdString(DaysCsv(Overview(many))));
    QCOMPARE(w.find<QLabel>("Message")->text(), QString("28 days copied."));

    // Clear() must undo what the overview and the copy left behind: the rows, the bars, the title,
    // the message and the button's state.
    w.form.Clear();
    QCOMPARE(w.table()->model()->rowCount(), 0);
    // Nothing said of the days that have gone, and nothing to copy.
    QCOMPARE(w.find<QLabel>("Message")->text(), QString());
    QVERIFY(!w.find<QPushButton>("CopyButton")->isEnabled());
    QVERIFY(w.find<DaysChart>("Chart")->Bars().empty());
    QCOMPARE(w.find<QLabel>("Title")->text(), QString("No export counted"));

    // A refilled table starts at its top.
    w.form.ShowOverview("many.txt", Overview(many));
    w.table()->scrollToBottom();
    // The same overview a second time, given while the table stands at its end, so that the refill
    // itself has to bring it back to the top.
    w.form.ShowOverview("many.txt", Overview(many));
    QCOMPARE(w.table()->verticalScrollBar()->value(), 0);
}

void TestPostsPerDay::escapeCloses()
{
    Window w;
    w.form.show();
    QApplication::setActiveWindow(&w.form);
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QTest::keyClick(&w.form, Qt::Key_Escape);
    // The form is a member of Window and not made on the heap, so it still exists after closing
    // and can be asked.
    QVERIFY(w.form.isHidden());
}

void TestPostsPerDay::opensWhollyOnTheScreen()
{
    Window w;
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // availableGeometry() leaves out the room that panels and the like take, and frameGeometry()
    // includes the title bar and borders, so the frame must fit in as well as the contents.
    const QRect screen = w.form.screen()->availableGeometry();
    QVERIFY2(screen.contains(w.form.frameGeometry()), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                                     .arg(w.form.frameGeometry().width())
                                                                     .arg(w.form.frameGeometry().height())
                                                                     .arg(w.form.x())
                                                                     .arg(w.form.y())));
}

QTEST_MAIN(TestPostsPerDay)
#include "TestPostsPerDay.moc"
