/*
 * Presses the main window's two count buttons with different days in the boxes and checks the
 * result, the note about the days and the warning for an empty previous day. Qt Test runs each
 * function ending in _data first and then calls the slot of the same name once for every row. A
 * slot builds its own Windows object, so no row sees text or boxes left by another. The last slot
 * differs: it constructs Windows with false, lets the real warning come up and works by keyboard
 * alone.
 */
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "Form1Fixture.h"

// The two count buttons: the days as typed, in any readable form, and the
// warning when the previous day is missing.

class TestForm1Counts : public Form1TestBase {
    Q_OBJECT

private slots:
    void initTestCase() { InitExportFolder(); }

    void counts_data();
    void counts();
    void daysTypedAnyWay_data();
    void daysTypedAnyWay();
    void emptyPreviousDayWarnsAndCountsNothing_data();
    void emptyPreviousDayWarnsAndCountsNothing();
    void realWarningWindowIsModal();
};

void TestForm1Counts::counts_data()
{
    // QFETCH finds these columns by name and type at run time, so a renamed column or changed type
    // fails only when the test runs. Row values are streamed in the order of the columns.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("result");

    QTest::newRow("day") << "Button1" << kFri << QString() << "4";
    QTest::newRow("previous day") << "Button1" << kThu << QString() << "3";
    // Button1 gives the same 4 with another day in the previous box, so that box has no part in
    // its count.
    QTest::newRow("day, previous box ignored") << "Button1" << kFri << kSat << "4";
    // The blanks are ignored for counting but must stay in the box, since the slot compares Edit2
    // with the text as typed.
    QTest::newRow("day with blanks around") << "Button1" << " " + kFri + "  " << QString() << "4";
    QTest::newRow("empty day") << "Button1" << QString() << QString() << "0";
    QTest::newRow("no such day") << "Button1" << "Mon, 09 Apr 2001" << QString() << "0";
    // The two parts add up: Friday with a blank previous day gives 3, an empty day after Thursday
    // gives 2, and both together give the 5 of this row.
    QTest::newRow("23 to 23") << "Button4" << kFri << kThu << "5";
    QTest::newRow("23 to 23, next day") << "Button4" << kSat << kFri << "2";
    // Blanks are not the same as an empty box: this count runs without the warning.
    QTest::newRow("23 to 23, blank previous") << "Button4" << kFri << "   " << "3";
    QTest::newRow("23 to 23, empty day") << "Button4" << QString() << kThu << "2";
}

void TestForm1Counts::counts()
{
    QFETCH(QString, button);
    QFETCH(QString, day);
    QFETCH(QString, previous);
    QFETCH(QString, result);

    // The same export with each line end an export may have.
    Windows w;
    for (const auto& [name, lineEnd] : {std::pair{"CRLF", "\r\n"}, std::pair{"LF", "\n"}, std::pair{"CR", "\r"}}) {
        // Each pass starts again from kExport. Converting one array over and over would leave CRLF
        // ends for the last pass, which would turn them into two CRs each.
        QByteArray content = kExport;
        content.replace("\n", lineEnd);
        w.open(write(QStringLiteral("counted-%1.txt").arg(QLatin1String(name)), content));
        // The message names the line end that failed, which a plain comparison would not tell. One
        // Windows object serves all three passes, so each newly opened file has to replace the one
        // before.
        QVERIFY2(w.count(button.toLatin1().constData(), day, previous) == result, name);
        QCOMPARE(w.box("Edit2")->text(), day);
        QCOMPARE(w.box("Edit3")->text(), previous);
    }
    QVERIFY(w.errorBoxes().empty());
    QCOMPARE(w.fakes.presenter.othersShown, 0);
}

void TestForm1Counts::daysTypedAnyWay_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("note");

    // A null string compares equal to an empty one, so these rows expect a label without text.
    const QString none;
    QTest::newRow("ISO day") << "Button1" << "2001-04-06" << QString() << "4" << none;
    QTest::newRow("lower case, one-digit day") << "Button1" << "fri, 6 apr 2001" << QString() << "4" << none;
    QTest::newRow("no weekday, two-digit year") << "Button1" << " 6 Apr 01 " << QString() << "4" << none;
    QTest::newRow("23 to 23, ISO days") << "Button4" << "2001-04-06" << "2001-04-05" << "5" << none;
    // "Sat, 06 Apr 2001" gives the key "06 Apr 2001" of the line without weekday.
    QTest::newRow("wrong weekday") << "Button1" << "Sat, 06 Apr 2001" << QString() << "1"
                                   << "The day names no date: it is counted as typed.";
    QTest::newRow("empty day") << "Button1" << QString() << QString() << "0"
                               << "The day names no date: it is counted as typed.";
    // Without a year this is no date, yet Friday is still counted: 3, as with a blank previous
    // day.
    QTest::newRow("previous day names none") << "Button4" << kFri << "Thu 5 Apr" << "3"
                                             << "The previous day names no date: it is counted as typed.";
    QTest::newRow("neither names a day") << "Button4" << "Friday" << "Thursday" << "0"
                                         << "Neither day names a date: both are counted as typed.";
}

void TestForm1Counts::daysTypedAnyWay()
{
    QFETCH(QString, button);
    QFETCH(QString, day);
    QFETCH(QString, previous);
    QFETCH(QString, result);
    QFETCH(QString, note);

    Windows w;
    w.open(write(QStringLiteral("typed.txt"), kExport));
    QCOMPARE(w.count(button.toLatin1().constData(), day, previous), result);
    // The label is found by its object name, and the pointer stays good because form1 lives as
    // long as w.
    auto* dayNote = w.form1.findChild<QLabel*>("DayNote");
    QCOMPARE(dayNote->text(), note);
    QCOMPARE(w.box("Edit2")->text(), day);
    QVERIFY(w.errorBoxes().empty());

    // The note stands beside the count it concerns, and goes with it.
    if (!note.isEmpty()) {
        // A child is visible only once its window is shown, and the positions compared below need
        // a finished layout.
        w.form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form1));
        QVERIFY(dayNote->isVisible());
        // Both rectangles are mapped to the central widget, because positions relative to
        // different parents could not be compared.
        const QRect noteArea(dayNote->mapTo(w.form1.centralWidget(), QPoint(0, 0)), dayNote->size());
        for (const char* name : {"Edit4", "Label1"}) {
            const QWidget* other = w.form1.findChild<QWidget*>(name);
            QVERIFY2(!noteArea.intersects(QRect(other->mapTo(w.form1.centralWidget(), QPoint(0, 0)), other->size())),
                     name);
        }
        // At its present width the text may need no more height than the label has, or its last
        // lines would be cut off.
        QVERIFY(dayNote->heightForWidth(dayNote->width()) <= dayNote->height());
        // The note has two ways to go: a count with a readable day, and opening a file. The count
        // in between brings it back, so the second check has something to clear.
        w.count("Button1", kFri, QString());
        QCOMPARE(dayNote->text(), QString());
        w.count(button.toLatin1().constData(), day, previous);
        w.open(write(QStringLiteral("typed.txt"), kExport));
        QCOMPARE(dayNote->text(), QString());
    }
}

void TestForm1Counts::emptyPreviousDayWarnsAndCountsNothing_data()
{
    QTest::addColumn<bool>("fileChosen");

    QTest::newRow("file chosen") << true;
    // With no file the warning must still come alone, so the empty box is noticed before reading
    // can fail with an error box.
    QTest::newRow("no file chosen yet") << false;
}

void TestForm1Counts::emptyPreviousDayWarnsAndCountsNothing()
{
    QFETCH(bool, fileChosen);

    Windows w;
    if (fileChosen)
        w.open(write(QStringLiteral("warned.txt"), kExport));
    // An old result is put in first; otherwise an empty box afterwards would prove nothing.
    w.box("Edit4")->setText(QStringLiteral("4"));

    QCOMPARE(w.count("Button4", kFri, QString()), QString());

    QCOMPARE(w.fakes.presenter.othersShown, 1);
    QVERIFY(w.errorBoxes().empty());
    QCOMPARE(w.box("Edit2")->text(), kFri);
}

void TestForm1Counts::realWarningWindowIsModal()
{
    Windows w(false);
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    bool sawWarning = false;
    // Set up before the key press that brings up the warning, because the modal window holds up
    // that call until something closes it. Escape does so here.
    WhenModal([&](QWidget* modal) {
        sawWarning = modal == &w.form2 && w.form2.isVisible();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    w.box("Edit2")->setFocus();
    // Keys go to whatever has the focus, not to a named box, so the three Tabs below really test
    // the tab order from Edit2 to Button4.
    QTest::keyClicks(QApplication::focusWidget(), kFri);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.button("Button4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);

    QVERIFY(sawWarning);
    QVERIFY(w.form2.isHidden());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(w.box("Edit4")->text(), QString());
    // Then the keys go where the day before is typed, once the window is
    // active again (a window manager makes it so as the warning goes).
    QCOMPARE(w.form1.focusWidget(), w.box("Edit3"));
    // The check above asks the window for its own focus child, which it remembers even while
    // inactive. Typing goes through the application's focus widget, which is null until a window
    // is active.
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    QTest::keyClicks(QApplication::focusWidget(), kThu);
    QCOMPARE(w.box("Edit3")->text(), kThu);
}

// The macro supplies main with a QApplication. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestForm1Counts)
#include "TestForm1Counts.moc"
