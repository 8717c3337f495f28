#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "DaysOverview.h"
#include "Unit4.h"

class TestPostsPerDay : public QObject {
    Q_OBJECT

private slots:
    void tableAndNote();
    void pickingADayNamesItAndTheDayBefore_data();
    void pickingADayNamesItAndTheDayBefore();
    void copyPutsTheCsvOnTheClipboard();
    void periodSwitchKeepsTheTable();
    void emptyOverview();

private:
    static DaysOverview Sample()
    {
        DaysTally tally;
        tally("Date: Fri, 06 Apr 2001 10:00:00");
        tally("Date: Fri, 06 Apr 2001 23:10:00");
        tally("Date: Sun, 08 Apr 2001 09:00:00");
        tally("Date: Sun Apr  8 09:00:00 2001");
        return tally.Result();
    }
};

void TestPostsPerDay::tableAndNote()
{
    TForm4 form;
    form.showOverview("export.txt", Sample());
    auto* table = form.findChild<QTableView*>("StringGrid1");
    QVERIFY(table);
    QCOMPARE(table->model()->rowCount(), 3);
    QCOMPARE(table->model()->index(0, 0).data().toString(), QString("Fri, 06 Apr 2001"));
    QCOMPARE(table->model()->index(0, 1).data().toLongLong(), 2);
    QCOMPARE(table->model()->index(0, 2).data().toLongLong(), 1);
    QCOMPARE(table->model()->index(1, 1).data().toLongLong(), 0);
    QCOMPARE(table->model()->index(1, 2).data().toLongLong(), 1);
    QCOMPARE(form.windowTitle(), QString("The Tallywick - Posts per Day"));
    const QString note = form.findChild<QLabel*>("Label2")->text();
    QVERIFY2(note.startsWith("1 date line(s) match no day"), qPrintable(note));
    QVERIFY2(note.endsWith("Date: Sun Apr  8 09:00:00 2001"), qPrintable(note));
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
    TForm4 form;
    form.showOverview("export.txt", Sample());
    form.show();
    QSignalSpy picked(&form, &TForm4::daySelected);
    auto* table = form.findChild<QTableView*>("StringGrid1");
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toString(), day);
    QCOMPARE(picked.at(0).at(1).toString(), previous);
}

void TestPostsPerDay::copyPutsTheCsvOnTheClipboard()
{
    TForm4 form;
    const DaysOverview overview = Sample();
    form.showOverview("export.txt", overview);
    QApplication::clipboard()->clear();
    QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString::fromLatin1(DaysOverviewCsv(overview)));
}

void TestPostsPerDay::periodSwitchKeepsTheTable()
{
    TForm4 form;
    form.showOverview("export.txt", Sample());
    form.findChild<QRadioButton*>("RadioButton2")->setChecked(true);
    QCOMPARE(form.findChild<QTableView*>("StringGrid1")->model()->rowCount(), 3);
}

void TestPostsPerDay::emptyOverview()
{
    TForm4 form;
    form.showOverview("empty.txt", DaysOverview{});
    QCOMPARE(form.findChild<QTableView*>("StringGrid1")->model()->rowCount(), 0);
    QCOMPARE(form.findChild<QLabel*>("Label2")->text(), QString("Every date line matches a day."));
}

QTEST_MAIN(TestPostsPerDay)
#include "TestPostsPerDay.moc"
