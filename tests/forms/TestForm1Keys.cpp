/*
 * Drives the main window, Help and Posts per Day by key presses, menu actions and button clicks,
 * and checks which window is then shown, hidden or focused and what a count gives. Each test makes
 * its own Windows object, so no window passes from one test or data row to the next, and the fake
 * chooser and opener in it let a test decide what is chosen and how a file is read. A slot ending
 * in _data fills the table whose rows the slot of the same name fetches. Where a count must still
 * be running, its source is held at a gate or made endless.
 */
#include <future>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "FakeSource.h"
#include "Form1Fixture.h"
#include "PostsPerDayWindow.h"

// The keyboard and closing: shortcuts from every window, the keys of the main
// window, typing while a count runs, Help, Close and Exit.

class TestForm1Keys : public Form1TestBase {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others, so what InitExportFolder() sets up serves
    // them all.
    void initTestCase() { InitExportFolder(); }

    void shortcutsFromEveryWindow_data();
    void shortcutsFromEveryWindow();
    void keyboard();
    void typingGoesOnWhileACountRuns_data();
    void typingGoesOnWhileACountRuns();
    void escapeInPostsPerDayCancelsFirst();
    void helpShowsHelpWindow();
    void closeAndExitCloseTheWindow_data();
    void closeAndExitCloseTheWindow();
    void closingEndsProgramEvenWithHelpOpen();
};

// Gives six rows: Ctrl+O, F1 and Ctrl+Q from Posts per Day, and Ctrl+O, Ctrl+Q and Ctrl+D from
// Form3. Each window goes without the key that brings itself up, since it would be visible already
// and the check would prove nothing.
void TestForm1Keys::shortcutsFromEveryWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QKeySequence>("keys");
    for (const char* window : {"PostsPerDay", "Form3"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, Ctrl+O").arg(window)))
            << window << QKeySequence(QKeySequence::Open);
        if (QLatin1String(window) != QLatin1String("Form3"))
            QTest::newRow(qPrintable(QStringLiteral("%1, F1").arg(window))) << window << QKeySequence(Qt::Key_F1);
        QTest::newRow(qPrintable(QStringLiteral("%1, Ctrl+Q").arg(window)))
            << window << QKeySequence(Qt::CTRL | Qt::Key_Q);
    }
    QTest::newRow("Form3, Ctrl+D") << "Form3" << QKeySequence(Qt::CTRL | Qt::Key_D);
}

void TestForm1Keys::shortcutsFromEveryWindow()
{
    QFETCH(QString, window);
    QFETCH(QKeySequence, keys);
    Windows w;
    w.form1.show();
    w.open(write(QStringLiteral("keys.txt"), kExport));
    w.press("PostsPerDayEntry");
    QWidget* from = window == QLatin1String("Form3")
                        ? static_cast<QWidget*>(&w.form3)
                        : w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
    // Form3 is hidden so that seeing it after F1 can only come from the key. For the same reason
    // Posts per Day is hidden when the key is sent from Form3. Whichever window from is, it is
    // shown again below.
    w.form3.hide();
    if (from == &w.form3)
        w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"))->hide();
    from->show();
    QApplication::setActiveWindow(from);
    // Qt matches a shortcut against the active window, so the key must wait until from is active.
    QVERIFY(QTest::qWaitForWindowActive(from));
    // One choice without a file is queued for every row, and the Ctrl+O row takes the emptied list
    // as the sign that the chooser was asked.
    w.fakes.chooser.answers.push_back(std::nullopt);

    QTest::keySequence(from, keys);

    // Each key leaves its own trace. Ctrl+D is polled, as QTRY_VERIFY runs the event loop until
    // the window shows or time runs out; the last branch is Ctrl+Q.
    if (keys == QKeySequence(QKeySequence::Open))
        QVERIFY(w.fakes.chooser.answers.empty());
    else if (keys == QKeySequence(Qt::Key_F1))
        QVERIFY(w.form3.isVisible());
    else if (keys == QKeySequence(Qt::CTRL | Qt::Key_D))
        QTRY_VERIFY(w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"))->isVisible());
    else
        QVERIFY(w.form1.isHidden());
    QVERIFY(w.errorBoxes().empty());
}

// Takes one set of windows through a whole session, so each block builds on the one before: the
// file opened with Ctrl+O is the one counted, and the day typed in Edit2 is still there when Edit3
// is filled.
void TestForm1Keys::keyboard()
{
    Windows w;
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    QCOMPARE(w.action("OpenFile1")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(w.action("Exit1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(w.action("Help1")->shortcut(), QKeySequence(QKeySequence::HelpContents));

    // Ctrl+O, then the focus is in the day box whatever had it before.
    w.button("Button2")->setFocus();
    // The answer must be queued before the key, because the choice is made inside keyClick().
    w.fakes.chooser.answers.push_back(write(QStringLiteral("keys.txt"), kExport));
    QTest::keyClick(&w.form1, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(w.fakes.chooser.answers.empty());
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("keys.txt"));
    QCOMPARE(QApplication::focusWidget(), w.box("Edit2"));

    // Enter in the day box counts the day; in the previous-day box, 23 to 23.
    QTest::keyClicks(w.box("Edit2"), kFri);
    QTest::keyClick(w.box("Edit2"), Qt::Key_Return);
    w.waitForCount();
    QCOMPARE(w.box("Edit4")->text(), QStringLiteral("4"));
    QTest::keyClicks(w.box("Edit3"), kThu);
    QTest::keyClick(w.box("Edit3"), Qt::Key_Return);
    w.waitForCount();
    QCOMPARE(w.box("Edit4")->text(), QStringLiteral("5"));

    // F1 shows Help, Escape closes it; Ctrl+Q closes the program's window.
    QTest::keyClick(&w.form1, Qt::Key_F1);
    QVERIFY(w.form3.isVisible());
    QApplication::setActiveWindow(&w.form3);
    QVERIFY(QTest::qWaitForWindowActive(&w.form3));
    QTest::keyClick(&w.form3, Qt::Key_Escape);
    QVERIFY(w.form3.isHidden());
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    QTest::keyClick(&w.form1, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(w.form1.isHidden());
    QVERIFY(w.errorBoxes().empty());
}

// The result column tells whether the count asked for with Enter was made, the days column whether
// Posts per Day filled its table. Return alone gives both, 4 posts and 3 days; a row with Escape
// leaves both empty, in the last row even the count still waiting its turn.
void TestForm1Keys::typingGoesOnWhileACountRuns_data()
{
    QTest::addColumn<QList<int>>("keys");  // pressed after the day is typed
    QTest::addColumn<QString>("result");   // once the long count has ended, or been cancelled
    QTest::addColumn<int>("days");         // in Posts per Day then
    QTest::newRow("Escape cancels") << QList<int>{Qt::Key_Escape} << QString() << 0;
    QTest::newRow("Enter counts the day after") << QList<int>{Qt::Key_Return} << "4" << 3;
    QTest::newRow("Escape cancels the count Enter asked for too")
        << QList<int>{Qt::Key_Return, Qt::Key_Escape} << QString() << 0;
}

void TestForm1Keys::typingGoesOnWhileACountRuns()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, result);
    QFETCH(int, days);
    Windows w;
    w.form1.show();
    w.open(write(QStringLiteral("first.txt"), kExport));
    w.press("PostsPerDayEntry");
    auto* postsPerDay = w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
    QVERIFY(postsPerDay && postsPerDay->isVisible());
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));

    // The next file takes long: Posts per Day's count of it waits until the
    // test lets it read; any count after it reads the file.
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    // Tells the first opening from later ones: at 0 the gated source is handed out, from 1 on the
    // file itself is read, which is how the count asked for with Enter gets its 4.
    int opens = 0;
    w.fakes.opener.open = [&](const std::string& name) -> std::unique_ptr<DateSource> {
        if (opens++ > 0)
            return SourceOpener().Open(name);
        FakeSource::Options options;
        options.gate = opened;
        return FakeOpener::Bytes(std::make_unique<FakeSource>(kExport.toStdString(), options));
    };
    w.showProgressAtOnce();
    w.fakes.chooser.answers.push_back(write(QStringLiteral("long.txt"), kExport));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    // Choosing the file is enough to start a count here, because Posts per Day is open; no count
    // button is pressed.
    QVERIFY(w.form1.IsCounting());
    QTRY_VERIFY(ShownProgress(w.form1));
    // Meanwhile Posts per Day shows no days of the file before.
    QCOMPARE(postsPerDay->findChild<QTableView*>(QStringLiteral("DayTable"))->model()->rowCount(), 0);
    QCOMPARE(postsPerDay->findChild<QLabel*>(QStringLiteral("Title"))->text(),
             QStringLiteral("long.txt: counting ..."));

    // Every key goes to the day box, none to the progress's Cancel.
    QTest::keyClicks(QApplication::focusWidget(), kFri);
    QCOMPARE(w.box("Edit2")->text(), kFri);
    QCOMPARE(QApplication::focusWidget(), w.box("Edit2"));
    auto* cancel = ShownProgress(w.form1)->findChild<QPushButton*>(QStringLiteral("Cancel"));
    // Enter in a dialog presses its default button, and an auto-default button can become that, so
    // a Cancel with either property could take the Return meant for the day box.
    QVERIFY(!cancel->isDefault() && !cancel->autoDefault());
    QVERIFY(w.form1.IsCounting());

    for (const int key : keys)
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    // The gate opens only after the keys are sent, so they arrive while the first count is still
    // held.
    gate.set_value();
    w.waitForCount();
    QCOMPARE(w.box("Edit4")->text(), result);
    QCOMPARE(w.box("Edit2")->text(), kFri);
    QCOMPARE(postsPerDay->findChild<QTableView*>(QStringLiteral("DayTable"))->model()->rowCount(), days);
    QVERIFY(!ShownProgress(w.form1));
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1Keys::escapeInPostsPerDayCancelsFirst()
{
    Windows w;
    w.form1.show();
    w.open(write(QStringLiteral("zones.txt"), kExport));
    w.press("PostsPerDayEntry");
    auto* postsPerDay = w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
    QApplication::setActiveWindow(postsPerDay);
    QVERIFY(QTest::qWaitForWindowActive(postsPerDay));
    // An endless source cannot run out before Escape comes, so the test does not depend on the
    // machine's speed. It is put in place after Posts per Day has opened, for the count that the
    // new zone starts.
    w.fakes.opener.open = [](const std::string&) {
        FakeSource::Options options;
        options.endless = true;
        return FakeOpener::Bytes(std::make_unique<FakeSource>(kExport.toStdString(), options));
    };
    w.showProgressAtOnce();
    QLineEdit* zone = postsPerDay->findChild<QComboBox*>(QStringLiteral("ZoneBox"))->lineEdit();
    zone->setFocus();
    // With everything selected, the typed UTC replaces the zone in the box instead of being added
    // to it.
    zone->selectAll();
    QTest::keyClicks(zone, QStringLiteral("UTC"));
    QTest::keyClick(zone, Qt::Key_Return);
    QTRY_VERIFY(ShownProgress(*postsPerDay));

    // The count goes, the window stays; then the window goes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    w.waitForCount();
    QVERIFY(!ShownProgress(*postsPerDay));
    QVERIFY(postsPerDay->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(postsPerDay->isHidden());
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1Keys::helpShowsHelpWindow()
{
    Windows w;
    w.form1.show();
    QVERIFY(w.form3.isHidden());

    w.action("Help1")->trigger();

    QVERIFY(w.form3.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&w.form3));
    // A minimized window still counts as visible in Qt, so the second trigger is judged by the
    // window state instead.
    w.form3.showMinimized();
    w.action("Help1")->trigger();
    QVERIFY(!(w.form3.windowState() & Qt::WindowMinimized));
    QVERIFY(w.form1.isVisible());
}

void TestForm1Keys::closeAndExitCloseTheWindow_data()
{
    QTest::addColumn<bool>("byMenu");

    QTest::newRow("Close button") << false;
    QTest::newRow("Exit menu entry") << true;
}

void TestForm1Keys::closeAndExitCloseTheWindow()
{
    QFETCH(bool, byMenu);

    Windows w;
    w.form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form1));

    if (byMenu)
        w.action("Exit1")->trigger();
    else
        w.button("Button2")->click();

    QVERIFY(w.form1.isHidden());
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1Keys::closingEndsProgramEvenWithHelpOpen()
{
    Windows w;
    w.form1.show();
    w.action("Help1")->trigger();
    QVERIFY(w.form3.isVisible());
    w.open(write(QStringLiteral("closing.txt"), kExport));
    w.press("PostsPerDayEntry");
    QVERIFY(w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"))->isVisible());
    // A direct click would close the window before there is a loop to end, so a zero timer
    // delivers it once exec() runs.
    QTimer::singleShot(0, w.button("Button2"), &QPushButton::click);
    // Should closing not end the loop, this ends it with a failure code.
    QTimer guard;
    // The guard allows ten seconds. It is a local object, so it goes with the test and cannot end
    // a loop later on.
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(10000);

    // Help and Posts per Day are both open when the click comes, and neither may keep the loop
    // going.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(w.form1.isHidden());
}

// Supplies main() with a QApplication. The class with Q_OBJECT stands in a .cpp file, so moc's
// output has to be included after it.
QTEST_MAIN(TestForm1Keys)
#include "TestForm1Keys.moc"
