#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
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
#include "Unit4.h"

Q_DECLARE_METATYPE(std::optional<ClockZone>)

namespace {

DaysOverview Overview(const std::string& data, const char* zone = nullptr)
{
    FakeSource source(data);
    return zone ? CountDays(source, *ClockZone::Find(zone)) : CountDays(source);
}

// Three days, one quiet; a post late on the 6th in +0100 is on the 6th in UTC.
const std::string kSample = "Date: Fri, 06 Apr 2001 10:00:00 +0100\n"
                            "Date: Fri, 06 Apr 2001 23:10:00 +0100\n"
                            "Date: Sun, 08 Apr 2001 09:00:00 +0100\n"
                            "Date: Sun Apr  8 09:00:00 2001\n";

// The window as the main window makes it, with an error box that notes.
struct Window {
    FakePresenter presenter;
    ErrorBox errorBox{presenter};
    TForm4 form{errorBox};

    template <class T>
    T* find(const char* name) const
    {
        return form.findChild<T*>(QString::fromLatin1(name));
    }
    QTableView* table() const { return find<QTableView>("StringGrid1"); }
    QString cell(int row, int column) const { return table()->model()->index(row, column).data().toString(); }
};

}  // namespace

class TestPostsPerDay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<std::optional<ClockZone>>(); }
    void tableAndNote();
    void pickingADayNamesItAndTheDayBefore_data();
    void pickingADayNamesItAndTheDayBefore();
    void copyPutsTheCsvOnTheClipboardAndSaysSo();
    void periodSwitchKeepsTheTable();
    void chartFollowsPeriodAndTotals();
    void clickingABarPicksItsDay();
    void countingByAZone();
    void unknownZoneIsNamedNotCounted();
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
    w.form.ShowOverview("export.txt", Overview(kSample));
    QCOMPARE(w.table()->model()->rowCount(), 3);
    QCOMPARE(w.table()->model()->columnCount(), 3);
    QCOMPARE(w.cell(0, 0), QString("Fri, 06 Apr 2001"));
    QCOMPARE(w.table()->model()->index(0, 1).data().toLongLong(), 2);
    QCOMPARE(w.table()->model()->index(0, 2).data().toLongLong(), 1);
    QCOMPARE(w.table()->model()->index(1, 1).data().toLongLong(), 0);
    QCOMPARE(w.table()->model()->index(1, 2).data().toLongLong(), 1);
    QCOMPARE(w.form.windowTitle(), QString("The Tallywick - Posts per Day"));
    QCOMPARE(w.find<QLabel>("Label1")->text(), QString("export.txt: Fri, 06 Apr 2001 to Sun, 08 Apr 2001"));
    const QString note = w.find<QLabel>("Label2")->text();
    QVERIFY2(note.startsWith("4 date line(s). 1 name no day as the buttons read it"), qPrintable(note));
    QVERIFY2(note.contains("1 with the date in another order, the first: Date: Sun Apr  8 09:00:00 2001"),
             qPrintable(note));
}

void TestPostsPerDay::pickingADayNamesItAndTheDayBefore_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("previous");
    QTest::newRow("first") << 0 << "Fri, 06 Apr 2001" << "Thu, 05 Apr 2001";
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
    QSignalSpy picked(&w.form, &TForm4::DaySelected);
    const QRect cell = w.table()->visualRect(w.table()->model()->index(row, 0));
    QTest::mouseClick(w.table()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toString(), day);
    QCOMPARE(picked.at(0).at(1).toString(), previous);
    QCOMPARE(w.find<DaysChart>("Chart1")->SelectedBar(), row);
}

void TestPostsPerDay::copyPutsTheCsvOnTheClipboardAndSaysSo()
{
    Window w;
    const DaysOverview overview = Overview(kSample);
    w.form.ShowOverview("export.txt", overview);
    QApplication::clipboard()->clear();
    QTest::mouseClick(w.find<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(DaysCsv(overview)));
    QCOMPARE(w.find<QLabel>("Label3")->text(), QString("3 days copied."));
}

void TestPostsPerDay::periodSwitchKeepsTheTable()
{
    Window w;
    w.form.ShowOverview("export.txt", Overview(kSample));
    w.find<QRadioButton>("RadioButton2")->setChecked(true);
    QCOMPARE(w.table()->model()->rowCount(), 3);
}

void TestPostsPerDay::chartFollowsPeriodAndTotals()
{
    // 40 days from Mon, 02 Apr 2001, one post on each, two on the first.
    std::string data = "Date: Mon, 02 Apr 2001 23:30:00 +0000\n";
    for (int day = 0; day < 40; ++day) {
        const auto date = std::chrono::sys_days(std::chrono::year(2001) / std::chrono::April / 2) + std::chrono::days(day);
        data += "Date: " + FormatDay(date) + " 10:00:00 +0000\n";
    }
    Window w;
    w.form.ShowOverview("export.txt", Overview(data));
    auto* chart = w.find<DaysChart>("Chart1");
    QCOMPARE(chart->Bars().size(), std::size_t{40});  // 2 Apr to 11 May
    QCOMPARE(chart->Bars().front().value, 2);
    w.find<QRadioButton>("RadioButton2")->setChecked(true);
    QCOMPARE(chart->Bars().front().value, 1);
    QCOMPARE(chart->Bars()[1].value, 2);

    auto* totals = w.find<QComboBox>("ComboBox2");
    totals->setCurrentIndex(static_cast<int>(TForm4::Totals::ByWeek));
    QCOMPARE(chart->Bars().size(), std::size_t{6});  // weeks from Mon, 02 Apr to Mon, 07 May
    QCOMPARE(chart->Bars().front().value, 8);
    QCOMPARE(chart->Bars().front().lastDay - chart->Bars().front().firstDay, 6);
    totals->setCurrentIndex(static_cast<int>(TForm4::Totals::ByMonth));
    QCOMPARE(chart->Bars().size(), std::size_t{2});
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
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    QSignalSpy picked(&w.form, &TForm4::DaySelected);
    auto* chart = w.find<DaysChart>("Chart1");
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarRect(2).center());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toString(), QString("Sun, 08 Apr 2001"));
    QCOMPARE(w.table()->selectionModel()->selectedRows().value(0).row(), 2);

    // A month's bar opens into its days instead.
    w.find<QComboBox>("ComboBox2")->setCurrentIndex(static_cast<int>(TForm4::Totals::ByMonth));
    QCOMPARE(chart->Bars().size(), std::size_t{1});
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarRect(0).center());
    QCOMPARE(w.find<QComboBox>("ComboBox2")->currentIndex(), static_cast<int>(TForm4::Totals::ByDay));
    QCOMPARE(chart->Bars().size(), std::size_t{3});
    QCOMPARE(picked.count(), 1);
}

void TestPostsPerDay::countingByAZone()
{
    Window w;
    w.form.ShowOverview("export.txt", Overview(kSample));
    QVERIFY(!w.form.Zone());
    QSignalSpy chosen(&w.form, &TForm4::ZoneChosen);
    auto* zones = w.find<QComboBox>("ComboBox1");
    QVERIFY(zones->itemText(0).startsWith("Local ("));
    QCOMPARE(zones->itemText(1), QString("UTC"));

    // Choosing the clock asks for an overview by it; the table then shows its
    // figures beside those as written.
    w.find<QRadioButton>("RadioButton4")->setChecked(true);
    QCOMPARE(chosen.count(), 1);
    zones->setCurrentIndex(1);
    emit zones->activated(1);
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(w.form.Zone()->Name(), "UTC");
    w.form.ShowOverview("export.txt", Overview(kSample, "UTC"));
    QCOMPARE(w.table()->model()->columnCount(), 5);
    QCOMPARE(w.table()->model()->headerData(1, Qt::Horizontal).toString(), QString("00.00 - 00.00 in UTC"));
    QCOMPARE(w.table()->model()->headerData(3, Qt::Horizontal).toString(), QString("00.00 - 00.00 as written"));
    // Sun 08 Apr: 09:00 +0100 is 08:00 UTC, and the ctime line is read as UTC.
    QCOMPARE(w.cell(2, 1), QString("2"));
    QCOMPARE(w.cell(2, 3), QString("1"));
    QVERIFY(w.table()->model()->index(2, 1).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(!w.table()->model()->index(0, 1).data(Qt::FontRole).isValid());
    const QString note = w.find<QLabel>("Label2")->text();
    QVERIFY2(note.contains("By the clock in UTC, every date line could be read."), qPrintable(note));
    QVERIFY2(note.contains("1 written like Fri Apr  2 02:39:26 2004 carry no zone and were read as UTC."),
             qPrintable(note));

    // The CSV follows the choice.
    QTest::mouseClick(w.find<QPushButton>("Button1"), Qt::LeftButton);
    QVERIFY(QApplication::clipboard()->text().startsWith("day,midnight_to_midnight_in_UTC,"));

    // Back to the days as written: no new count is needed.
    w.find<QRadioButton>("RadioButton3")->setChecked(true);
    QCOMPARE(chosen.count(), 2);
    QVERIFY(!w.form.Zone());
    QCOMPARE(w.table()->model()->columnCount(), 3);
    QTest::mouseClick(w.find<QPushButton>("Button1"), Qt::LeftButton);
    QVERIFY(QApplication::clipboard()->text().startsWith("day,midnight_to_midnight,eleven_to_eleven\r\n"));
}

void TestPostsPerDay::unknownZoneIsNamedNotCounted()
{
    Window w;
    w.form.ShowOverview("export.txt", Overview(kSample));
    QSignalSpy chosen(&w.form, &TForm4::ZoneChosen);
    auto* zones = w.find<QComboBox>("ComboBox1");
    zones->setEditText("Mars/Olympus");
    emit zones->activated(-1);
    QCOMPARE(chosen.count(), 0);
    QVERIFY(w.find<QLabel>("Label3")->text().startsWith("Unknown zone \"Mars/Olympus\""));
    zones->setEditText("+0530");
    emit zones->activated(-1);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<std::optional<ClockZone>>()->Name(), "+0530");
}

void TestPostsPerDay::localZoneEntryFollowsTz_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("zone");  // empty: refused, with a word why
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
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", tz);
    {
        Window w;
        w.form.ShowOverview("export.txt", Overview(kSample));
        QCOMPARE(w.find<QComboBox>("ComboBox1")->itemText(0), entry);
        QSignalSpy chosen(&w.form, &TForm4::ZoneChosen);
        w.find<QRadioButton>("RadioButton4")->setChecked(true);
        if (zone.isEmpty()) {
            // Never another zone than the one asked for: nothing is counted.
            QCOMPARE(chosen.count(), 0);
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
    w.form.ShowOverview("export.txt", Overview(data.toStdString()));
    QCOMPARE(w.find<QLabel>("Label2")->text(), note);
}

void TestPostsPerDay::clearedAndRefilled()
{
    std::string many;
    for (int day = 1; day <= 28; ++day)
        many += "Date: " + std::to_string(day) + " Feb 2001 10:00:00 +0000\n";
    Window w;
    w.form.resize(600, 500);
    w.form.show();
    w.form.ShowOverview("many.txt", Overview(many));
    w.table()->scrollToBottom();
    QVERIFY(w.table()->verticalScrollBar()->value() > 0);

    w.form.Clear();
    QCOMPARE(w.table()->model()->rowCount(), 0);
    QVERIFY(w.find<DaysChart>("Chart1")->Bars().empty());
    QCOMPARE(w.find<QLabel>("Label1")->text(), QString("No export counted"));

    // A refilled table starts at its top.
    w.form.ShowOverview("many.txt", Overview(many));
    w.table()->scrollToBottom();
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
    QVERIFY(w.form.isHidden());
}

void TestPostsPerDay::opensWhollyOnTheScreen()
{
    Window w;
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    const QRect screen = w.form.screen()->availableGeometry();
    QVERIFY2(screen.contains(w.form.frameGeometry()), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                                     .arg(w.form.frameGeometry().width())
                                                                     .arg(w.form.frameGeometry().height())
                                                                     .arg(w.form.x())
                                                                     .arg(w.form.y())));
}

QTEST_MAIN(TestPostsPerDay)
#include "TestPostsPerDay.moc"
