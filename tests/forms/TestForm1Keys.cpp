#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Form1Fixture.h"
#include "PostsPerDayWindow.h"

// The keyboard and closing: shortcuts from every window, the keys of the main
// window, Help, Close and Exit.

class TestForm1Keys : public Form1TestBase {
    Q_OBJECT

private slots:
    void initTestCase() { InitExportFolder(); }

    void shortcutsFromEveryWindow_data();
    void shortcutsFromEveryWindow();
    void keyboard();
    void helpShowsHelpWindow();
    void closeAndExitCloseTheWindow_data();
    void closeAndExitCloseTheWindow();
    void closingEndsProgramEvenWithHelpOpen();
};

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
    w.form3.hide();
    from->show();
    QApplication::setActiveWindow(from);
    QVERIFY(QTest::qWaitForWindowActive(from));
    w.fakes.chooser.answers.push_back(std::nullopt);

    QTest::keySequence(from, keys);

    if (keys == QKeySequence(QKeySequence::Open))
        QVERIFY(w.fakes.chooser.answers.empty());
    else if (keys == QKeySequence(Qt::Key_F1))
        QVERIFY(w.form3.isVisible());
    else
        QVERIFY(w.form1.isHidden());
    QVERIFY(w.errorBoxes().empty());
}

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

void TestForm1Keys::helpShowsHelpWindow()
{
    Windows w;
    w.form1.show();
    QVERIFY(w.form3.isHidden());

    w.action("Help1")->trigger();

    QVERIFY(w.form3.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&w.form3));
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
    QTimer::singleShot(0, w.button("Button2"), &QPushButton::click);
    // Should closing not end the loop, this ends it with a failure code.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(10000);

    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(w.form1.isHidden());
}

QTEST_MAIN(TestForm1Keys)
#include "TestForm1Keys.moc"
