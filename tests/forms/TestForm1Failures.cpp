/*
 * Makes counts fail, run without end or wait, and checks what the window shows and that it can go
 * on. Failures come from bad paths, from openers that throw and from a source that breaks off
 * while being read. The point of failure decides the result box: an error on opening keeps the old
 * result, a later one clears it. The tests of long counts replace the opener before they start the
 * command, then let the event loop run until the progress, the signal or the result arrives. Only
 * the real error box test constructs Windows with false.
 */
#include <sys/stat.h>

#include <future>
#include <memory>
#include <new>
#include <stdexcept>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "EInOutError.h"
#include "FakeSource.h"
#include "Form1Fixture.h"
#include "PostsPerDayWindow.h"

// What the main window does when a count fails or takes long: the error box,
// the progress dialog, cancelling, closing the window during a count.

namespace {

// Gives a source that repeats one message date for ever, so a count that reads it can end only by
// being cancelled. The caller owns the source, and each opening needs a new one.
std::unique_ptr<FakeSource> Endless()
{
    FakeSource::Options options;
    options.endless = true;
    return std::make_unique<FakeSource>("Date: Fri, 06 Apr 2001 10:00:00 +0100\r\n", options);
}

}  // namespace

class TestForm1Failures : public Form1TestBase {
    Q_OBJECT

private slots:
    void initTestCase() { InitExportFolder(); }

    void failures_data();
    void failures();
    void readFailureMidFileLeavesResultEmpty();
    void anyExceptionReachesErrorBox_data();
    void anyExceptionReachesErrorBox();
    void realErrorBox();
    void longCountCanBeCancelled_data();
    void longCountCanBeCancelled();
    void longCountShowsProgressAndFinishes();
    void closingDuringALongCountCancelsIt();
};

// The last column tells whether the failure comes after opening, and so whether the old result is
// cleared or kept. Qt Test runs initTestCase before this function, so dir_ can be used here.
void TestForm1Failures::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("opened");

    const QString missing = dir_.filePath(QStringLiteral("gone.txt"));
    const QString noFolder = dir_.filePath(QStringLiteral("no-folder/export.txt"));
    // Not a regular file, and no folder of messages either.
    const QString fifo = dir_.filePath(QStringLiteral("fifo"));
    // A FIFO left from before is used again. If none can be made the run stops, as the row would
    // otherwise test a missing file. Opening a FIFO to read normally waits for a writer, so the
    // row also shows that the window does not hang on one.
    if (!QFile::exists(fifo) && ::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        qFatal("cannot make %s", qPrintable(fifo));
    // The box names the file, as the shell's tools do, when there is one.
    for (const char* button : {"Button1", "Button4"}) {
        // The button is part of the row name, so the two rows can be told apart. Both get a
        // previous day, without which Button4 could stop at its warning.
        QTest::addRow("missing file, %s", button) << missing << button << kThu << missing + ": File not found." << false;
        QTest::addRow("missing folder, %s", button)
            << noFolder << button << kThu << noFolder + ": Invalid filename." << false;
        QTest::addRow("a FIFO, %s", button) << fifo << button << kThu << fifo + ": File access denied." << false;
        QTest::addRow("a folder of exports, %s", button)
            << dir_.path() << button << kThu
            << dir_.path() + ": The folder holds no messages; it is not a Maildir, MH or news spool folder." << false;
        // The one row that counts as opened: there is no path to name, and the failure comes only
        // when reading.
        QTest::addRow("no file chosen, %s", button) << QString() << button << kThu << "I/O error 6." << true;
    }
    // Two things are wrong here, and the failure to open wins: one error box appears and no
    // warning.
    QTest::newRow("missing file, empty previous day")
        << missing << "Button4" << QString() << missing + ": File not found." << false;
}

void TestForm1Failures::failures()
{
    QFETCH(QString, path);
    QFETCH(QString, button);
    QFETCH(QString, previous);
    QFETCH(QString, message);
    QFETCH(bool, opened);

    Windows w;
    // An empty path stands for no file chosen, so nothing is opened.
    if (!path.isEmpty())
        w.open(path);
    // A 7 is no count of this export that the test expects, so a kept old result cannot be taken
    // for a new one.
    w.box("Edit4")->setText(QStringLiteral("7"));

    const QString result = w.count(button.toLatin1().constData(), kFri, previous);

    // Checked before front() is called, which is undefined on an empty container. The braces give
    // the number the type of size(), as QCOMPARE wants the same type on both sides.
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    const FakePresenter::Box& box = w.errorBoxes().front();
    QCOMPARE(box.text, message);
    QCOMPARE(box.caption, QStringLiteral("The Tallywick"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(w.fakes.presenter.othersShown, 0);
    // A failure to open leaves the old result; one after opening never shows it.
    QCOMPARE(result, opened ? QString() : QStringLiteral("7"));
    QCOMPARE(w.box("Edit2")->text(), kFri);
    QCOMPARE(w.box("Edit3")->text(), previous);

    // The window carries on: the next command runs.
    w.open(write(QStringLiteral("after.txt"), kExport));
    QCOMPARE(w.count("Button1", kFri, QString()), QStringLiteral("4"));
    // Still one box, the one from the failure: the good count has added none.
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
}

void TestForm1Failures::readFailureMidFileLeavesResultEmpty()
{
    Windows w;
    const QString path = write(QStringLiteral("failing.txt"), kExport);
    w.open(path);
    // The opening succeeds and the source fails later, at 100 with reads of at most 16. The count
    // is then under way, so the old 7 must go and no partial count may take its place.
    w.fakes.opener.open = [](const std::string&) {
        FakeSource::Options failing;
        failing.maxRead = 16;
        failing.failAt = 100;
        return FakeOpener::Bytes(std::make_unique<FakeSource>(kExport.toStdString(), failing));
    };
    w.box("Edit4")->setText(QStringLiteral("7"));

    QCOMPARE(w.count("Button4", kFri, kThu), QString());

    // One entry means the count opened the file once, by its name in the file system's encoding.
    QCOMPARE(w.fakes.opener.opened, std::vector<std::string>{QFile::encodeName(path).toStdString()});
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    QCOMPARE(w.errorBoxes().front().text, QStringLiteral("I/O error 1117."));
}

void TestForm1Failures::anyExceptionReachesErrorBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    // The number picks the exception in the slot's switch. Kind 4 has no case there and ends in
    // the default, which throws an int.
    QTest::newRow("out of memory") << 0 << "Out of memory.";
    // The box adds a period where the text has none: "Something broke" gains one, while "Ends
    // here." in the next row keeps its single one.
    QTest::newRow("standard exception") << 1 << "Something broke.";
    QTest::newRow("message ending in a period") << 2 << "Ends here.";
    QTest::newRow("in/out error") << 3 << "I/O error 32.";
    QTest::newRow("in/out error of a file") << 5 << "export.txt: I/O error 32.";
    // This exception carries a file name too, but the box leaves it out and reads just as for
    // bad_alloc.
    QTest::newRow("out of memory as the system says it") << 6 << "Out of memory.";
    QTest::newRow("not a standard exception") << 4 << "Unknown failure.";
}

void TestForm1Failures::anyExceptionReachesErrorBox()
{
    QFETCH(int, kind);
    QFETCH(QString, message);

    Windows w;
    // The return type must be written out: no path returns a value, so the lambda would otherwise
    // be deduced as void and not fit the opener. The kind is captured by copy, so the lambda does
    // not depend on the slot's local variable.
    w.fakes.opener.open = [kind](const std::string&) -> std::unique_ptr<DateSource> {
        switch (kind) {
        case 0:
            throw std::bad_alloc();
        case 1:
            throw std::runtime_error("Something broke");
        case 2:
            throw std::runtime_error("Ends here.");
        case 3:
            throw EInOutError(IoCode::SharingViolation);
        case 5:
            throw EInOutError(IoCode::SharingViolation, "export.txt");
        case 6:
            throw EInOutError(IoCode::NotEnoughMemory, "export.txt");
        default:
            // An int is not derived from std::exception, so a handler for that class alone would
            // let it through.
            throw 42;
        }
    };
    w.box("Edit4")->setText(QStringLiteral("7"));

    w.button("Button1")->click();

    // There is no wait before this check, so the failure has to be reported by the time click()
    // returns.
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    QCOMPARE(w.errorBoxes().front().text, message);
    QCOMPARE(w.box("Edit4")->text(), QStringLiteral("7"));
}

void TestForm1Failures::realErrorBox()
{
    Windows w(false);
    w.form1.show();
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    int width = 0;
    // Set up before the click. An unexpected modal window is closed as well, since one left open
    // would block the test.
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        // All values are copied out before OK is pressed, because the box may be gone once it is
        // dismissed.
        text = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        width = box->width();
        box->button(QMessageBox::Ok)->click();
    });

    // With no file chosen the count reads the absent standard input; the
    // failure comes back from the worker.
    w.button("Button1")->click();
    // Runs the event loop until the handler has filled in the text. A plain comparison could come
    // before the worker's failure and see an empty string.
    QTRY_COMPARE(text, QStringLiteral("I/O error 6."));

    QCOMPARE(caption, QStringLiteral("The Tallywick"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
    // Wide enough that a title bar has room for the program's name.
    QVERIFY2(width >= 2 * QFontMetrics(QApplication::font()).horizontalAdvance(caption), qPrintable(QString::number(width)));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(w.form1.isVisible());
}

void TestForm1Failures::longCountCanBeCancelled_data()
{
    // The third command is a menu action that shows its result in another window, so it leaves the
    // result box alone when cancelled.
    QTest::addColumn<QString>("command");
    QTest::newRow("00.00 - 00.00") << "Button1";
    QTest::newRow("23.00 - 23.00") << "Button4";
    QTest::newRow("Posts per Day") << "PostsPerDayEntry";
}

void TestForm1Failures::longCountCanBeCancelled()
{
    QFETCH(QString, command);
    Windows w;
    w.open(write(QStringLiteral("endless.txt"), kExport));
    w.fakes.opener.open = [](const std::string&) { return FakeOpener::Bytes(Endless()); };
    // Days that name no date, which the window notes beside the count.
    w.box("Edit2")->setText(QStringLiteral("Friday"));
    w.box("Edit3")->setText(QStringLiteral("Thursday"));
    w.box("Edit4")->setText(QStringLiteral("7"));
    w.showProgressAtOnce();
    // The spy must be connected before the command starts, or it could miss the signal.
    QSignalSpy finished(&w.form1, &TForm1::CountFinished);

    // Buttons and actions are looked up by different helpers, and the start of the name tells
    // which one is needed.
    if (command.startsWith(QLatin1String("Button")))
        w.button(command.toLatin1().constData())->click();
    else
        w.action(command.toLatin1().constData())->trigger();

    // The window thread is free while the count runs: its progress comes up
    // in the window, and its Cancel ends the count.
    QVERIFY(w.form1.IsCounting());
    QTRY_VERIFY(ShownProgress(w.form1));
    QTest::mouseClick(ShownProgress(w.form1)->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
    // The cancel takes effect in the worker, so the test waits for the signal, which must come
    // exactly once.
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!w.form1.IsCounting());
    QVERIFY(w.errorBoxes().empty());
    // A cancelled count shows no result, and never an older one, nor a note of its days.
    QCOMPARE(w.box("Edit4")->text(), command == QLatin1String("PostsPerDayEntry") ? QStringLiteral("7") : QString());
    // "Friday" and "Thursday" would earn a note after a finished count, so an empty label shows
    // that the cancelled one left none.
    if (command != QLatin1String("PostsPerDayEntry"))
        QCOMPARE(w.form1.findChild<QLabel*>(QStringLiteral("DayNote"))->text(), QString());
    // The window may not exist yet. A null pointer passes, and an existing window has to be
    // hidden.
    const auto* postsPerDay = w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
    QVERIFY(!postsPerDay || !postsPerDay->isVisible());
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestForm1Failures::longCountShowsProgressAndFinishes()
{
    Windows w;
    w.open(write(QStringLiteral("slow.txt"), kExport));
    // Declared after w and so destroyed before it. If a check fails early, the dying promise makes
    // the future ready with an error, which frees a worker still waiting at the gate before w is
    // torn down.
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    w.fakes.opener.open = [&](const std::string&) {
        FakeSource::Options options;
        // Each source gets its own copy of the shared future, so it does not depend on the local
        // variable.
        options.gate = opened;
        return FakeOpener::Bytes(std::make_unique<FakeSource>(kExport.toStdString(), options));
    };
    w.box("Edit2")->setText(kFri);
    w.showProgressAtOnce();
    w.button("Button1")->click();
    // The gate opens once the progress is shown, from the event loop that
    // keeps the windows painted.
    QTRY_VERIFY(ShownProgress(w.form1));
    gate.set_value();
    // Opening the gate only lets the reading begin; the result box can be checked once the count
    // has ended.
    w.waitForCount();

    QCOMPARE(w.box("Edit4")->text(), QStringLiteral("4"));
    QVERIFY(w.errorBoxes().empty());
    QTRY_VERIFY(!ShownProgress(w.form1));
}

void TestForm1Failures::closingDuringALongCountCancelsIt()
{
    Windows w;
    w.form1.show();
    w.open(write(QStringLiteral("endless.txt"), kExport));
    w.fakes.opener.open = [](const std::string&) { return FakeOpener::Bytes(Endless()); };
    w.box("Edit2")->setText(kFri);
    w.button("Button1")->click();
    QVERIFY(w.form1.IsCounting());

    w.action("Exit1")->trigger();

    // These checks do not wait. Closing has to hide the window and end the count before trigger()
    // returns, and the endless source rules out that the count ended by itself. The form can still
    // be asked because w owns it.
    QVERIFY(w.form1.isHidden());
    QVERIFY(!w.form1.IsCounting());
    QVERIFY(w.errorBoxes().empty());
}

QTEST_MAIN(TestForm1Failures)
#include "TestForm1Failures.moc"
