/*
 * Exercises the main window and the windows that it opens, by clicking buttons, triggering menu
 * actions, sending keys and then reading what the named widgets show. A test builds its own
 * Windows, which by default puts fakes in place of the file chooser, the message boxes and the
 * file opener; with Windows(false) the real dialogs come up and WhenModal, armed beforehand,
 * answers them. A count runs on a worker, so its result may be read after CountFinished and not
 * right after the click: press() and count() wait for it, while tests about a running count click
 * directly. The expected numbers mostly come from kExport, written to files in one temporary
 * folder that all the tests share. Posts per Day is checked both against the buttons and against
 * the output of the separate counter program.
 */
#include <sys/stat.h>

#include <functional>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "EInOutError.h"
#include "FakeCollaborators.h"
#include "FakeSource.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

namespace {

// An export with posts on both sides of midnight and of 23:00, a date without
// weekday, and lines that mention a date without being a "Date:" line.
const QByteArray kExport =
    "Path: news.example.invalid!not-for-mail\n"
    "From: Reader One <one@example.invalid>\n"
    "Subject: First\n"
    "Date: Thu, 05 Apr 2001 22:59:00 +0100\n"
    "\n"
    "body\n"
    "Date: Thu, 05 Apr 2001 23:30:00 +0100\n"
    "Date: Thu, 05 Apr 2001 23:45:00 +0100\n"
    "Date: Fri, 06 Apr 2001 00:15:00 +0100\n"
    "Date: Fri, 06 Apr 2001 10:00:00 +0100\n"
    "Date: 06 Apr 2001 09:30:00 GMT\n"
    "Date: Fri, 06 Apr 2001 23:10:00 +0100\n"
    "Date: Sat, 07 Apr 2001 08:00:00 +0100\n"
    "NNTP-Posting-Date: Fri, 06 Apr 2001 10:00:01 GMT\n"
    " Date: Fri, 06 Apr 2001 10:00:02 GMT\n";

// Days as the export writes them. kExport has three "Date:" lines for kThu, four for kFri,
// counting the one without weekday, and one for kSat. Changing a line of kExport changes expected
// counts in many tests.
const QString kFri = QStringLiteral("Fri, 06 Apr 2001");
const QString kThu = QStringLiteral("Thu, 05 Apr 2001");
const QString kSat = QStringLiteral("Sat, 07 Apr 2001");

// The three windows as the program makes them, with a test in the person's
// place, or with the program's own dialogs and files.
struct Windows {
    // Must stay ahead of form1: members are constructed in the order of declaration, and form1's
    // constructor takes its collaborators from here. Destruction runs the other way, so the fakes
    // also outlive the windows.
    Fakes fakes;
    TForm1 form1;
    TForm3 form3;
    TForm2 form2;

    // With withFakes false, fakes still exists but form1 is not connected to it, so errorBoxes()
    // and the counters in the presenter say nothing about such a test; it has to observe the real
    // windows instead.
    explicit Windows(bool withFakes = true)
        : form1(withFakes ? fakes.collaborators() : Collaborators::Standard())
    {
        // Both windows are handed over before a test issues a command, because Help1 shows form3
        // and an empty previous day brings up form2.
        form1.SetHelpWindow(&form3);
        form1.SetWarningWindow(&form2);
    }

    // These three look a child up by its object name and type. findChild gives null when nothing
    // matches, and callers use the result at once, so the name must be that of an existing widget
    // or action.
    QLineEdit* box(const char* name) const { return form1.findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) const { return form1.findChild<QPushButton*>(name); }
    QAction* action(const char* name) const { return form1.findChild<QAction*>(name); }
    const std::vector<FakePresenter::Box>& errorBoxes() const { return fakes.presenter.errorBoxes; }

    // The answer is queued before the trigger because the chooser is asked while the action runs.
    // With Posts per Day on screen the new file also starts a count, which this does not wait for;
    // such a test calls waitForCount itself.
    void open(const QString& path)
    {
        fakes.chooser.answers.push_back(path);
        action("OpenFile1")->trigger();
    }
    // An empty optional is the answer of a person who cancels the dialog.
    void cancelOpen()
    {
        fakes.chooser.answers.push_back(std::nullopt);
        action("OpenFile1")->trigger();
    }
    // Counts run on a worker; this waits for the one started, if any.
    void waitForCount()
    {
        // Waiting runs the event loop, through which the worker's result reaches the window. When
        // no count is running, as after a warning or a failure to open, the wait is skipped, since
        // no signal would come and it would last the full 30 seconds. The outcome of the wait is
        // not checked here; after a timeout the caller's own comparison decides.
        QSignalSpy finished(&form1, &TForm1::CountFinished);
        if (form1.IsCounting())
            finished.wait(30000);
    }
    // A name that begins with "Button" is a push button; another name is taken as a menu action.
    // "Button4" is clicked, "PostsPerDayEntry" is triggered. Because it returns after the count,
    // it does not suit a count that the test itself has to release or cancel.
    void press(const char* name)
    {
        if (QString::fromLatin1(name).startsWith(QLatin1String("Button")))
            button(name)->click();
        else
            action(name)->trigger();
        waitForCount();
    }
    // Returns whatever Edit4 holds once the command is over. After a failure to open, that is
    // still the earlier text, which failures() relies on. Both day boxes are overwritten,
    // including the previous day for Button1, which ignores it.
    QString count(const char* buttonName, const QString& day, const QString& previous)
    {
        box("Edit2")->setText(day);
        box("Edit3")->setText(previous);
        press(buttonName);
        return box("Edit4")->text();
    }
};

// A source for the tests of Cancel and of closing, in which the count must not come to its end by
// itself before the test has stopped it.
std::unique_ptr<FakeSource> Endless()
{
    FakeSource::Options options;
    options.endless = true;
    return std::make_unique<FakeSource>("Date: Fri, 06 Apr 2001 10:00:00 +0100\r\n", options);
}

// Calls handle with the program's modal window once it is up, then lets the
// test go on; the modal loop that showed it ends when handle closes it.
void WhenModal(std::function<void(QWidget*)> handle)
{
    // The timer belongs to the application because it must outlive this call: the caller goes on
    // to the command whose modal loop then fires it. It has to be armed before that command, which
    // does not return until the window closes. It polls until a modal window appears, so one must
    // appear while the locals that handle captures by reference still exist.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before handle runs, because handle may itself run the event loop, for
            // instance to wait for a window to become active, and a live timer would then call it
            // a second time. deleteLater is used since the timer is still emitting its signal.
            timer->stop();
            timer->deleteLater();
            handle(modal);
        }
    });
    timer->start(0);
}

// What tallywick-count writes on its standard output for arguments.
QString Counter(const QStringList& arguments)
{
    QProcess counter;
    // TALLYWICK_COUNT has to be a macro that expands to a string literal, as QStringLiteral
    // accepts nothing else.
    counter.start(QStringLiteral(TALLYWICK_COUNT), arguments);
    // waitForFinished gives up after 30 seconds by default. A timeout, a crash and a non-zero exit
    // code all end the whole test run, because the caller would otherwise compare against output
    // that means nothing.
    if (!counter.waitForFinished() || counter.exitStatus() != QProcess::NormalExit || counter.exitCode() != 0)
        qFatal("tallywick-count %s failed", qPrintable(arguments.join(QLatin1Char(' '))));
    return QString::fromUtf8(counter.readAllStandardOutput());
}

// Posts per Day as the main window made it, made the active window.
TForm4* ActivePostsPerDay(const TForm1& form)
{
    // Form4 does not exist until Posts per Day has been shown once, so null here means that the
    // command has not made it.
    auto* form4 = form.findChild<TForm4*>(QStringLiteral("Form4"));
    if (!form4)
        return nullptr;
    // Keyboard focus moves between widgets in the active window, and TypeZone depends on that.
    // Null is also returned when the window does not become active in time, so callers check the
    // pointer before typing.
    QApplication::setActiveWindow(form4);
    return QTest::qWaitForWindowActive(form4) ? form4 : nullptr;
}

// Types a zone into Posts per Day's zone box as a person does, then Enter or
// a click elsewhere.
void TypeZone(TForm4* form4, const QString& zone, bool enter)
{
    QLineEdit* edit = form4->findChild<QComboBox*>(QStringLiteral("ZoneBox"))->lineEdit();
    edit->setFocus();
    // Selecting the old zone first makes the typed one replace it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, zone);
    if (enter)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        form4->findChild<QTableView*>(QStringLiteral("DayTable"))->setFocus();
}

// What Copy as CSV in Posts per Day copies.
QString Copied(TForm4* form4)
{
    // Emptied first, so that a button that copies nothing gives an empty text and not the CSV left
    // by an earlier call.
    QApplication::clipboard()->clear();
    form4->findChild<QPushButton*>(QStringLiteral("CopyButton"))->click();
    return QApplication::clipboard()->text();
}

// Types text into window as the keyboard does, to whichever widget of the
// program the key goes to from there.
void TypeInto(QWindow* window, const QString& text)
{
    // The text has to be plain ASCII: a character outside Latin-1 would become a zero byte and not
    // the key meant.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// The popup windows on screen: a list of suggestions, a menu.
QWidgetList ShownPopups()
{
    QWidgetList popups;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Compares the whole window type instead of testing the Popup bits, because Qt::Tool and
        // Qt::ToolTip contain those bits as well. Hidden popups are passed over, since
        // topLevelWidgets also lists windows that are not on screen.
        if (widget->isVisible() && widget->windowType() == Qt::Popup)
            popups << widget;
    }
    return popups;
}

// Gives null both before the dialog is made and while it is hidden, so tests can poll it for the
// dialog's coming and going alike.
QProgressDialog* ShownProgress(const TForm1& form)
{
    auto* dialog = form.findChild<QProgressDialog*>(QStringLiteral("CountProgress"));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

}  // namespace

// Qt Test runs initTestCase first and then the other slots, calling X once for each row that
// X_data adds. Every test builds fresh windows, but dir_ and the process's working folder are
// shared: a file written under a name used before replaces the earlier one, and a change of
// working folder lasts into the tests that follow.
class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void startsEmpty();
    void windowIsFixedAndPlaced();
    void componentGeometry_data();
    void componentGeometry();
    void componentLook_data();
    void componentLook();
    void texts();
    void noMnemonics();
    void tabOrder();
    void accessibility_data();
    void accessibility();

    void openFileShowsNameAndBlanksBoxes_data();
    void openFileShowsNameAndBlanksBoxes();
    void cancellingOpenKeepsEverything();
    void reopeningBlanksBoxes();
    void openDialogStartsInWorkingFolderAndRemembers();
    void openDialogAcceptsMissingName();
    void openDialogLeavesNothingBehind_data();
    void openDialogLeavesNothingBehind();
    void reopenedDialogReplacesTheName();

    void counts_data();
    void counts();
    void daysTypedAnyWay_data();
    void daysTypedAnyWay();
    void emptyPreviousDayWarnsAndCountsNothing_data();
    void emptyPreviousDayWarnsAndCountsNothing();
    void realWarningWindowIsModal();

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
    void postsPerDayShowsEveryDayAndFillsTheBoxes();
    void postsPerDayNeverShowsAnotherFile();
    void postsPerDayWithoutFileIsNotOffered();
    void postsPerDayCopiesWhatTheCounterWrites();
    void zoneChangeDuringACountRecounts_data();
    void zoneChangeDuringACountRecounts();
    void postsPerDayBesideTheMainWindow();
    void shortcutsFromEveryWindow_data();
    void shortcutsFromEveryWindow();
    void keyboard();
    void fileFromOutside_data();
    void fileFromOutside();
    void compressedExportCountsAsThePlainOne();
    void postsPerDayTellsOfAFileMisnamedCompressed();

    void helpShowsHelpWindow();
    void closeAndExitCloseTheWindow_data();
    void closeAndExitCloseTheWindow();
    void closingEndsProgramEvenWithHelpOpen();

private:
    QString write(const QString& name, const QByteArray& content);

    // Holds every file the tests write, and is removed with its contents when the test object is
    // destroyed.
    QTemporaryDir dir_;
};

void TestForm1::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("The Tallywick"));
    // When a check in initTestCase fails, Qt Test runs none of the tests, which is right here
    // because they nearly all write into this folder.
    QVERIFY(dir_.isValid());
}

QString TestForm1::write(const QString& name, const QByteArray& content)
{
    QFile file(dir_.filePath(name));
    // A short write counts as a failure too. qFatal stands in for QVERIFY, which leaves a function
    // by a plain return and so cannot be used in one that returns a value.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

void TestForm1::startsEmpty()
{
    Windows w;
    for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4"})
        QVERIFY2(w.box(name)->text().isEmpty(), name);
    // An empty name is a state of its own: a count then turns to standard input, and failures()
    // shows the message that follows.
    QVERIFY(w.form1.GetNewsFileName().empty());
    QVERIFY(w.box("Edit1")->isReadOnly());
    QVERIFY(w.box("Edit4")->isReadOnly());
    QVERIFY(!w.box("Edit2")->isReadOnly());
    QVERIFY(!w.box("Edit3")->isReadOnly());
    QVERIFY(w.form3.isHidden());
    QVERIFY(w.form2.isHidden());
    // Posts per Day has nothing to show before a file is chosen.
    QVERIFY(!w.action("PostsPerDayEntry")->isEnabled());
}

void TestForm1::windowIsFixedAndPlaced()
{
    Windows w;
    QCOMPARE(w.form1.windowTitle(), QStringLiteral("The Tallywick"));
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    QCOMPARE(w.form1.minimumSize(), w.form1.maximumSize());
    // The height is where Panel2 ends: it starts at 153 and is 41 high, which makes 194. The whole
    // window is compared by width alone, since its height also takes in the menu bar.
    QCOMPARE(w.form1.centralWidget()->size(), QSize(432, 194));
    QCOMPARE(w.form1.size().width(), 432);
    QVERIFY(w.form1.testAttribute(Qt::WA_QuitOnClose));
    w.form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form1));
    QCOMPARE(w.form1.size(), w.form1.minimumSize());
    // At the window's own place where the screen has room for it there, else
    // wholly on the screen.
    const QRect screen = w.form1.screen()->availableGeometry();
    // pos() is the corner of the frame and not of the client area, so the room is judged with the
    // size of the frame as well.
    if (screen.contains(QRect(QPoint(389, 112), w.form1.frameGeometry().size())))
        QCOMPARE(w.form1.pos(), QPoint(389, 112));
    else
        QVERIFY(screen.contains(w.form1.frameGeometry()));
    // Everything in the client area shows whole.
    for (QWidget* child : w.form1.centralWidget()->findChildren<QWidget*>()) {
        // Many children sit in a panel, so their own position is relative to that panel. Button1
        // at (8, 8) in Panel2, which starts at y 153, maps to (8, 161) and ends at 186, inside the
        // height of 194.
        const QRect inClient(child->mapTo(w.form1.centralWidget(), QPoint(0, 0)), child->size());
        QVERIFY2(w.form1.centralWidget()->rect().contains(inClient), qPrintable(child->objectName()));
    }
}

void TestForm1::componentGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");

    // Positions are relative to the named parent. Edit4 lies directly in the client area, in the
    // gap between the panels: Panel1 ends at 113, Edit4 covers 119 to 150 and Panel2 starts at
    // 153. Edit1, Edit2, Edit3 and Edit4 share the right edge 417, for example 264 + 153 and 296 +
    // 121.
    QTest::newRow("Panel1") << "Panel1" << "Form1Client" << QRect(0, 0, 432, 113);
    QTest::newRow("Edit1") << "Edit1" << "Panel1" << QRect(48, 9, 369, 27);
    QTest::newRow("Edit2") << "Edit2" << "Panel1" << QRect(264, 40, 153, 27);
    QTest::newRow("Edit3") << "Edit3" << "Panel1" << QRect(264, 75, 153, 27);
    QTest::newRow("Label2") << "Label2" << "Panel1" << QRect(16, 48, 242, 19);
    QTest::newRow("Label3") << "Label3" << "Panel1" << QRect(81, 80, 177, 19);
    QTest::newRow("Panel2") << "Panel2" << "Form1Client" << QRect(0, 153, 432, 41);
    QTest::newRow("Button1") << "Button1" << "Panel2" << QRect(8, 8, 113, 25);
    QTest::newRow("Button2") << "Button2" << "Panel2" << QRect(344, 8, 75, 25);
    QTest::newRow("Button4") << "Button4" << "Panel2" << QRect(152, 8, 113, 25);
    QTest::newRow("Edit4") << "Edit4" << "Form1Client" << QRect(296, 119, 121, 31);
    QTest::newRow("Label1") << "Label1" << "Form1Client" << QRect(168, 121, 121, 23);
}

void TestForm1::componentGeometry()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);

    Windows w;
    auto* widget = w.form1.findChild<QWidget*>(name);
    QVERIFY(widget);
    // The parent is part of the check, because the same rectangle in another parent is another
    // place on the window.
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), geometry);
}

void TestForm1::componentLook_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour");

    const QColor navy(0, 0, 128);
    const QColor windowText = QApplication::palette().color(QPalette::Text);
    QTest::newRow("Edit1") << "Edit1" << 13 << true << windowText;
    QTest::newRow("Edit2") << "Edit2" << 13 << true << navy;
    QTest::newRow("Edit3") << "Edit3" << 13 << true << navy;
    QTest::newRow("Label2") << "Label2" << 13 << true << navy;
    QTest::newRow("Label3") << "Label3" << 13 << true << navy;
    // A push button's caption is in the desktop's button-text colour, as the
    // desktop draws every caption, whatever the font's colour.
    const QColor buttonText = QApplication::palette().color(QPalette::ButtonText);
    QTest::newRow("Button1") << "Button1" << 13 << true << buttonText;
    QTest::newRow("Button2") << "Button2" << 13 << true << buttonText;
    QTest::newRow("Button4 in the window's font") << "Button4" << 13 << true << buttonText;
    QTest::newRow("Edit4") << "Edit4" << 16 << true << QColor(0, 0, 255);
    QTest::newRow("Label1") << "Label1" << 16 << false << navy;
}

void TestForm1::componentLook()
{
    QFETCH(QString, name);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);

    Windows w;
    auto* widget = w.form1.findChild<QWidget*>(name);
    QVERIFY(widget);
    // QFontInfo describes the font that is really used after matching, while QFont would repeat
    // what was asked for. The check thus also fails when Comic Neue cannot be found and another
    // family takes its place.
    const QFontInfo font(widget->font());
    QCOMPARE(font.family(), QStringLiteral("Comic Neue"));
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.bold(), bold);
    // foregroundRole names the palette entry that the widget draws its text with, so one line
    // serves boxes, labels and buttons although they use different entries.
    QCOMPARE(widget->palette().color(widget->foregroundRole()), colour);
    // Every window background is the palette's stand-in for the active border.
    QCOMPARE(w.form1.centralWidget()->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Mid));
}

void TestForm1::texts()
{
    Windows w;
    QCOMPARE(w.form1.findChild<QLabel*>("Label1")->text(), QStringLiteral("Number of Posts"));
    QCOMPARE(w.form1.findChild<QLabel*>("Label2")->text(), QStringLiteral("Day (Format= e.g. Fri, 06 Apr 2001)"));
    QCOMPARE(w.form1.findChild<QLabel*>("Label3")->text(), QStringLiteral("Previous Day (Same format)"));
    QCOMPARE(w.button("Button1")->text(), QStringLiteral("00.00 - 00.00"));
    QCOMPARE(w.button("Button2")->text(), QStringLiteral("Close"));
    QCOMPARE(w.button("Button4")->text(), QStringLiteral("23.00 - 23.00"));

    auto* bar = w.form1.findChild<QMenuBar*>("MainMenu1");
    QVERIFY(bar);
    // Entries are compared by position, so a change of order fails as well as a change of text.
    // Comparing the pointers with w.action() ties each entry to the object name that the other
    // tests trigger.
    const QList<QAction*> top = bar->actions();
    QCOMPARE(top.size(), 2);
    QCOMPARE(top[0]->text(), QStringLiteral("File"));
    QCOMPARE(top[0]->menu()->objectName(), QStringLiteral("File1"));
    QCOMPARE(top[1], w.action("Help1"));
    QCOMPARE(top[1]->text(), QStringLiteral("Help"));
    QVERIFY(!top[1]->menu());
    const QList<QAction*> file = top[0]->menu()->actions();
    QCOMPARE(file.size(), 5);
    QCOMPARE(file[0], w.action("OpenFile1"));
    QCOMPARE(file[0]->text(), QStringLiteral("Open File"));
    QCOMPARE(file[1], w.action("OpenFolderEntry"));
    QCOMPARE(file[1]->text(), QStringLiteral("Open Folder..."));
    QCOMPARE(file[2], w.action("OpenNewsgroupEntry"));
    QCOMPARE(file[2]->text(), QStringLiteral("Open Newsgroup..."));
    QCOMPARE(file[3], w.action("PostsPerDayEntry"));
    QCOMPARE(file[3]->text(), QStringLiteral("Posts per Day"));
    QCOMPARE(file[4], w.action("Exit1"));
    QCOMPARE(file[4]->text(), QStringLiteral("Exit"));
}

void TestForm1::noMnemonics()
{
    // The main window's own texts; the open dialog is Qt's and keeps its own.
    Windows w;
    // findChildren also descends into dialogs that form1 owns. window() gives the nearest
    // enclosing window, which tells their buttons and labels from those of form1 itself.
    const auto ownedByWindow = [&](const QWidget* widget) { return widget->window() == &w.form1; };
    for (const auto* button : w.form1.findChildren<QPushButton*>())
        if (ownedByWindow(button))
            QVERIFY2(!button->text().contains(QLatin1Char('&')), qPrintable(button->text()));
    for (const auto* label : w.form1.findChildren<QLabel*>())
        if (ownedByWindow(label))
            QVERIFY2(!label->text().contains(QLatin1Char('&')), qPrintable(label->text()));
    for (const char* name : {"OpenFile1", "OpenFolderEntry", "OpenNewsgroupEntry", "PostsPerDayEntry", "Exit1", "Help1"}) {
        const QAction* action = w.action(name);
        QVERIFY2(!action->text().contains(QLatin1Char('&')), name);
    }
    QVERIFY(!w.form1.findChild<QMenu*>("File1")->title().contains(QLatin1Char('&')));
}

void TestForm1::tabOrder()
{
    Windows w;
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    // Without an active window there is no focus widget, and the comparisons below would have
    // nothing to look at.
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    // The day is what a person types first.
    QCOMPARE(QApplication::focusWidget(), w.box("Edit2"));

    // Starts with the widget after Edit2 and ends with Edit2 again, so the seven presses of Tab
    // walk the full ring and show that it closes.
    const QList<QWidget*> expected = {w.box("Edit3"),   w.button("Button1"), w.button("Button2"),
                                      w.button("Button4"), w.box("Edit4"),   w.box("Edit1"),
                                      w.box("Edit2")};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next->objectName());
    }
}

void TestForm1::accessibility_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // Edit1 has no label beside it, so its accessible name is a text of its own and the buddy
    // check is left out for it. For the other boxes the name expected is the text of the label.
    QTest::newRow("Edit1") << "Edit1" << QString() << "Export file" << "The name of the export file that is counted";
    QTest::newRow("Edit2") << "Edit2" << "Label2" << "Day (Format= e.g. Fri, 06 Apr 2001)"
                           << "The day to count, written as the export writes it";
    QTest::newRow("Edit3") << "Edit3" << "Label3" << "Previous Day (Same format)"
                           << "The day before, for the count from 23.00 to 23.00";
    QTest::newRow("Edit4") << "Edit4" << "Label1" << "Number of Posts" << "The number of posts counted";
}

void TestForm1::accessibility()
{
    QFETCH(QString, box);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(QString, description);

    Windows w;
    w.form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form1));
    auto* edit = w.form1.findChild<QLineEdit*>(box);
    if (!label.isEmpty())
        QCOMPARE(w.form1.findChild<QLabel*>(label)->buddy(), edit);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

void TestForm1::openFileShowsNameAndBlanksBoxes_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("export") << "export.txt";
    // The part before the colon must not be cut off as though it were a drive.
    QTest::newRow("colon is part of the name") << "a:b.txt";
    QTest::newRow("no extension") << "export";
    QTest::newRow("spaces and accents") << "Groupe exporté.txt";
}

void TestForm1::openFileShowsNameAndBlanksBoxes()
{
    QFETCH(QString, name);

    Windows w;
    const QString path = write(name, kExport);
    // The boxes get old contents first, since blanking could not be seen on boxes that are empty
    // already.
    w.box("Edit2")->setText(kFri);
    w.box("Edit3")->setText(kThu);
    w.box("Edit4")->setText(QStringLiteral("12"));

    w.open(path);

    QCOMPARE(w.box("Edit1")->text(), name);
    // GetNewsFileName holds the full path as bytes in the encoding of the file system, while Edit1
    // shows just the name. The row with an accent is where the two forms of text differ.
    QCOMPARE(w.form1.GetNewsFileName(), QFile::encodeName(path).toStdString());
    QVERIFY(w.box("Edit2")->text().isEmpty());
    QVERIFY(w.box("Edit3")->text().isEmpty());
    QVERIFY(w.box("Edit4")->text().isEmpty());
    QVERIFY(w.errorBoxes().empty());
    // A real count shows that the stored bytes also open the file, which the comparison of names
    // alone would not.
    QCOMPARE(w.count("Button1", kFri, QString()), QStringLiteral("4"));
}

void TestForm1::cancellingOpenKeepsEverything()
{
    Windows w;
    const QString path = write(QStringLiteral("kept.txt"), kExport);
    w.open(path);
    // The count leaves something in each of the four boxes, so that cancelling has something to
    // lose.
    QCOMPARE(w.count("Button4", kFri, kThu), QStringLiteral("5"));

    w.cancelOpen();

    QCOMPARE(w.form1.GetNewsFileName(), QFile::encodeName(path).toStdString());
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("kept.txt"));
    QCOMPARE(w.box("Edit2")->text(), kFri);
    QCOMPARE(w.box("Edit3")->text(), kThu);
    QCOMPARE(w.box("Edit4")->text(), QStringLiteral("5"));
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1::reopeningBlanksBoxes()
{
    Windows w;
    const QString path = write(QStringLiteral("again.txt"), kExport);
    w.open(path);
    QCOMPARE(w.count("Button4", kFri, kThu), QStringLiteral("5"));

    // The same path again: choosing the file that is already open still starts afresh and is not
    // taken as no change.
    w.open(path);

    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("again.txt"));
    QVERIFY(w.box("Edit2")->text().isEmpty());
    QVERIFY(w.box("Edit3")->text().isEmpty());
    QVERIFY(w.box("Edit4")->text().isEmpty());
}

void TestForm1::openDialogStartsInWorkingFolderAndRemembers()
{
    Windows w;
    // The dialog object is there even though the fake chooser answers in its place, so what is
    // read from it below is what the window itself has set.
    auto* dialog = w.form1.findChild<QFileDialog*>("OpenDialog1");
    QVERIFY(dialog);
    QCOMPARE(dialog->nameFilters(),
             QStringList({QStringLiteral("Exported news files (*.txt mbox *.mbox *.mbx *.gz *.bz2 *.xz *.zst)"),
                          QStringLiteral("All files (*)")}));
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(dialog->selectedNameFilter().startsWith(QLatin1String("Exported news files (*.txt ")));

    // The starting folder is looked at after a first use, even a cancelled one.
    w.cancelOpen();
    QCOMPARE(dialog->directory().absolutePath(), QDir::current().absolutePath());

    const QString path = write(QStringLiteral("remembered.txt"), kExport);
    // Changes the filter as a person would in the dialog. Both the filter and the chosen file must
    // last through the accepted opening and the cancelled one after it.
    dialog->selectNameFilter(QStringLiteral("All files (*)"));
    w.open(path);
    w.cancelOpen();
    QCOMPARE(dialog->selectedFiles(), QStringList(path));
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("All files (*)"));
}

void TestForm1::openDialogAcceptsMissingName()
{
    Windows w(false);
    const QString missing = dir_.filePath(QStringLiteral("not-there.txt"));
    QString startedIn;
    QStringList filters;
    // The command below blocks in the dialog's own loop, so the state of the dialog is copied out
    // here and compared after the trigger has returned.
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // Another modal window is closed as well, because the trigger would not return while it
        // stayed open. The comparisons afterwards then fail on the empty values.
        if (!dialog) {
            modal->close();
            return;
        }
        startedIn = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        dialog->selectFile(missing);
        // accept is a protected slot of QFileDialog, so it is reached by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });

    w.action("OpenFile1")->trigger();

    QCOMPARE(startedIn, QDir::current().absolutePath());
    QCOMPARE(filters.size(), 2);
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("not-there.txt"));
    QCOMPARE(w.form1.GetNewsFileName(), QFile::encodeName(missing).toStdString());
}

void TestForm1::openDialogLeavesNothingBehind_data()
{
    QTest::addColumn<bool>("enter");
    QTest::newRow("Enter") << true;
    // As under a window manager that hands the focus back later: the dialog
    // has gone while its list of suggestions still has the keyboard.
    QTest::newRow("closed with its suggestions open") << false;
}

void TestForm1::openDialogLeavesNothingBehind()
{
    QFETCH(bool, enter);
    Windows w(false);
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    // The file has to exist for the dialog to suggest it, and the working folder has to be set
    // before Ctrl+O because the dialog starts there.
    write(QStringLiteral("completed.txt"), kExport);
    QDir::setCurrent(dir_.path());
    // A failing check inside the handler leaves just the handler and not the test. This flag
    // carries the outcome to the check after the dialog has closed.
    bool suggested = false;
    WhenModal([&](QWidget* modal) {
        TypeInto(modal->windowHandle(), QStringLiteral("completed.txt"));
        // The dialog suggests the names that begin so, in a list under the box.
        QTRY_VERIFY(!ShownPopups().isEmpty());
        suggested = true;
        if (enter)
            QTest::keyClick(modal->windowHandle(), Qt::Key_Return);
        else
            QMetaObject::invokeMethod(modal, "accept");
    });
    QTest::keyClick(w.form1.windowHandle(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(suggested);
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("completed.txt"));

    // Every key after it goes to the main window, and nothing of the dialog stays.
    QVERIFY(ShownPopups().isEmpty());
    TypeInto(w.form1.windowHandle(), QStringLiteral("Tue, 04 Mar 2003"));
    QCOMPARE(w.box("Edit2")->text(), QStringLiteral("Tue, 04 Mar 2003"));
    QVERIFY(ShownPopups().isEmpty());
}

void TestForm1::reopenedDialogReplacesTheName()
{
    Windows w(false);
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    const QString first = write(QStringLiteral("first name.txt"), kExport);
    write(QStringLiteral("second.txt"), kExport);
    // Chooses a file without the dialog, so that the dialog opens with a name already in its box.
    // The space in the name shows that such a name is replaced as a whole.
    w.form1.ChooseFile(first);
    QSize size;
    WhenModal([&](QWidget* modal) {
        // Taken while the dialog is up, as it is not on hand once the key press below has
        // returned.
        size = modal->size();
        QApplication::setActiveWindow(modal);
        QVERIFY(QTest::qWaitForWindowActive(modal));
        // Typing replaces the name offered again.
        TypeInto(modal->windowHandle(), QStringLiteral("second.txt"));
        QTest::keyClick(modal->windowHandle(), Qt::Key_Return);
    });
    QTest::keyClick(w.form1.windowHandle(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("second.txt"));
    // Large enough for the name, size, type and date of a file, where the
    // screen has room.
    const QRect screen = w.form1.screen()->availableGeometry();
    // The screen limits what is asked for. With 1366x768 available the dialog needs 760x460; with
    // 640x480 available it needs 624x432, from 640 - 16 and 480 - 48.
    QVERIFY2(size.width() >= std::min(760, screen.width() - 16) && size.height() >= std::min(460, screen.height() - 48),
             qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
}

void TestForm1::counts_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("result");

    // Each case below runs once for each of three line endings with the same result expected,
    // since where a line ends must not change what is counted.
    for (const auto& [eolName, eol] : {std::pair{"CRLF", QByteArray("\r\n")}, std::pair{"LF", QByteArray("\n")},
                                       std::pair{"CR", QByteArray("\r")}}) {
        const auto row = [&](const char* what) -> QTestData& { return QTest::addRow("%s, %s", what, eolName); };
        // The four are 00:15, 10:00 and 23:10 and the line "06 Apr 2001 09:30:00 GMT" without
        // weekday. "NNTP-Posting-Date:" and the line with a blank before "Date:" are not counted,
        // while "Date:" lines in a message body are.
        row("day") << eol << "Button1" << kFri << QString() << "4";
        // Thursday's three are 22:59, 23:30 and 23:45. The last two are absent from its 23 to 23
        // count and go to Friday's.
        row("previous day") << eol << "Button1" << kThu << QString() << "3";
        row("day, previous box ignored") << eol << "Button1" << kFri << kSat << "4";
        row("day with blanks around") << eol << "Button1" << " " + kFri + "  " << QString() << "4";
        row("empty day") << eol << "Button1" << QString() << QString() << "0";
        row("no such day") << eol << "Button1" << "Mon, 09 Apr 2001" << QString() << "0";
        // Two posts of Thursday from 23:00 on (23:30 and 23:45) and three of Friday before 23:00
        // (00:15, 09:30 and 10:00) make five. Friday's 23:10 falls to the next day, where the row
        // below counts it with Saturday's 08:00.
        row("23 to 23") << eol << "Button4" << kFri << kThu << "5";
        row("23 to 23, next day") << eol << "Button4" << kSat << kFri << "2";
        // Blanks alone are not an empty box: no warning comes, the previous day just matches no
        // line, and Friday's three posts before 23:00 remain.
        row("23 to 23, blank previous") << eol << "Button4" << kFri << "   " << "3";
        // The mirror case: an empty day matches no line, which leaves Thursday's two late posts.
        row("23 to 23, empty day") << eol << "Button4" << QString() << kThu << "2";
    }
}

void TestForm1::counts()
{
    QFETCH(QByteArray, lineEnd);
    QFETCH(QString, button);
    QFETCH(QString, day);
    QFETCH(QString, previous);
    QFETCH(QString, result);

    Windows w;
    QByteArray content = kExport;
    // The content is written in binary mode, so the line endings put in here reach the file
    // unchanged.
    content.replace("\n", lineEnd);
    w.open(write(QStringLiteral("counted.txt"), content));

    QCOMPARE(w.count(button.toLatin1().constData(), day, previous), result);
    // What was typed stays as it was, blanks around it included: a tidied form of the day is used
    // for counting and is not written back.
    QCOMPARE(w.box("Edit2")->text(), day);
    QCOMPARE(w.box("Edit3")->text(), previous);
    QVERIFY(w.errorBoxes().empty());
    QCOMPARE(w.fakes.presenter.othersShown, 0);
}

void TestForm1::daysTypedAnyWay_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("note");

    const QString none;
    // A day that can be read as a date is counted as the export writes it, with no note.
    // "2001-04-06", "fri, 6 apr 2001" and " 6 Apr 01 " all give Friday's 4, so the year 01 is
    // taken as 2001.
    QTest::newRow("ISO day") << "Button1" << "2001-04-06" << QString() << "4" << none;
    QTest::newRow("lower case, one-digit day") << "Button1" << "fri, 6 apr 2001" << QString() << "4" << none;
    QTest::newRow("no weekday, two-digit year") << "Button1" << " 6 Apr 01 " << QString() << "4" << none;
    QTest::newRow("23 to 23, ISO days") << "Button4" << "2001-04-06" << "2001-04-05" << "5" << none;
    // "Sat, 06 Apr 2001" gives the key "06 Apr 2001" of the line without weekday.
    QTest::newRow("wrong weekday") << "Button1" << "Sat, 06 Apr 2001" << QString() << "1"
                                   << "The day names no date: it is counted as typed.";
    QTest::newRow("empty day") << "Button1" << QString() << QString() << "0"
                               << "The day names no date: it is counted as typed.";
    // "Thu 5 Apr" has no year, so it is no date and matches no line. Friday's own three posts
    // before 23:00 are still counted, and the note says why Thursday's two are not among them.
    QTest::newRow("previous day names none") << "Button4" << kFri << "Thu 5 Apr" << "3"
                                             << "The previous day names no date: it is counted as typed.";
    QTest::newRow("neither names a day") << "Button4" << "Friday" << "Thursday" << "0"
                                         << "Neither day names a date: both are counted as typed.";
}

void TestForm1::daysTypedAnyWay()
{
    QFETCH(QString, button);
    QFETCH(QString, day);
    QFETCH(QString, previous);
    QFETCH(QString, result);
    QFETCH(QString, note);

    Windows w;
    w.open(write(QStringLiteral("typed.txt"), kExport));
    QCOMPARE(w.count(button.toLatin1().constData(), day, previous), result);
    auto* dayNote = w.form1.findChild<QLabel*>("DayNote");
    QCOMPARE(dayNote->text(), note);
    QCOMPARE(w.box("Edit2")->text(), day);
    QVERIFY(w.errorBoxes().empty());

    // The note stands beside the count it concerns, and goes with it.
    if (!note.isEmpty()) {
        w.form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form1));
        QVERIFY(dayNote->isVisible());
        // The label and the note may have different parents, so both are mapped to the client area
        // before the rectangles are compared.
        const QRect noteArea(dayNote->mapTo(w.form1.centralWidget(), QPoint(0, 0)), dayNote->size());
        for (const char* name : {"Edit4", "Label1"}) {
            const QWidget* other = w.form1.findChild<QWidget*>(name);
            QVERIFY2(!noteArea.intersects(QRect(other->mapTo(w.form1.centralWidget(), QPoint(0, 0)), other->size())),
                     name);
        }
        // The note wraps, so the height that its text needs at this width must not exceed the
        // height that it has; otherwise its last line would be cut.
        QVERIFY(dayNote->heightForWidth(dayNote->width()) <= dayNote->height());
        // Two ways for the note to go: a count whose day is a date, and the choice of a file. The
        // count between them brings the note back, so that the second way has something to remove.
        w.count("Button1", kFri, QString());
        QCOMPARE(dayNote->text(), QString());
        w.count(button.toLatin1().constData(), day, previous);
        w.open(write(QStringLiteral("typed.txt"), kExport));
        QCOMPARE(dayNote->text(), QString());
    }
}

void TestForm1::emptyPreviousDayWarnsAndCountsNothing_data()
{
    QTest::addColumn<bool>("fileChosen");

    QTest::newRow("file chosen") << true;
    QTest::newRow("no file chosen yet") << false;
}

void TestForm1::emptyPreviousDayWarnsAndCountsNothing()
{
    QFETCH(bool, fileChosen);

    Windows w;
    if (fileChosen)
        w.open(write(QStringLiteral("warned.txt"), kExport));
    // An old result, so that the empty text expected below shows that the warning takes it away.
    w.box("Edit4")->setText(QStringLiteral("4"));

    QCOMPARE(w.count("Button4", kFri, QString()), QString());

    QCOMPARE(w.fakes.presenter.othersShown, 1);
    // With no file chosen a count would end in an error box about standard input. None comes, so
    // the warning is given before anything is read.
    QVERIFY(w.errorBoxes().empty());
    QCOMPARE(w.box("Edit2")->text(), kFri);
}

void TestForm1::realWarningWindowIsModal()
{
    Windows w(false);
    w.form1.show();
    bool sawWarning = false;
    // Compares the modal window with form2 itself, so another dialog that happened to be modal
    // would not pass. It is closed in either case, or the click in count() would not return.
    WhenModal([&](QWidget* modal) {
        sawWarning = modal == &w.form2 && w.form2.isVisible();
        modal->close();
    });

    QCOMPARE(w.count("Button4", kFri, QString()), QString());

    QVERIFY(sawWarning);
    QVERIFY(w.form2.isHidden());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestForm1::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("opened");

    // The files of these two rows must not exist. The second also lacks its folder, which gives a
    // different message.
    const QString missing = dir_.filePath(QStringLiteral("gone.txt"));
    const QString noFolder = dir_.filePath(QStringLiteral("no-folder/export.txt"));
    // Not a regular file, and no folder of messages either.
    const QString fifo = dir_.filePath(QStringLiteral("fifo"));
    // mkfifo fails on a path that exists, so a FIFO made earlier is kept.
    if (!QFile::exists(fifo) && ::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        qFatal("cannot make %s", qPrintable(fifo));
    // The box names the file, as the shell's tools do, when there is one.
    for (const char* button : {"Button1", "Button4"}) {
        QTest::addRow("missing file, %s", button) << missing << button << kThu << missing + ": File not found." << false;
        QTest::addRow("missing folder, %s", button)
            << noFolder << button << kThu << noFolder + ": Invalid filename." << false;
        QTest::addRow("a FIFO, %s", button) << fifo << button << kThu << fifo + ": File access denied." << false;
        // The last column says whether the count got beyond opening. Standard input counts as
        // opened, so this row expects the old result to be gone, and its message has no file name
        // to begin with.
        QTest::addRow("no file chosen, %s", button) << QString() << button << kThu << "I/O error 6." << true;
    }
    // The file is tried before the previous day is looked at: the missing file is reported, and
    // the warning about the empty box does not come as well.
    QTest::newRow("missing file, empty previous day")
        << missing << "Button4" << QString() << missing + ": File not found." << false;
}

void TestForm1::failures()
{
    QFETCH(QString, path);
    QFETCH(QString, button);
    QFETCH(QString, previous);
    QFETCH(QString, message);
    QFETCH(bool, opened);

    Windows w;
    // An empty path stands for no file chosen, in which case nothing is opened.
    if (!path.isEmpty())
        w.open(path);
    // A marker for the check further down: it survives a failure to open and is blanked by a
    // failure after opening.
    w.box("Edit4")->setText(QStringLiteral("7"));

    const QString result = w.count(button.toLatin1().constData(), kFri, previous);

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
    // Still the one box from before, so the count that follows a failure brings no second message.
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
}

void TestForm1::readFailureMidFileLeavesResultEmpty()
{
    Windows w;
    const QString path = write(QStringLiteral("failing.txt"), kExport);
    w.open(path);
    // Replaced after the file has been chosen, so that the window holds a real name while the
    // count reads from this source.
    w.fakes.opener.open = [](const std::string&) {
        FakeSource::Options failing;
        failing.maxRead = 16;
        // The Path, From and Subject lines take 40 + 39 + 15 = 94 bytes, so position 100 lies
        // within the first "Date:" line, with input both before and after it.
        failing.failAt = 100;
        return std::make_unique<FakeSource>(kExport.toStdString(), failing);
    };
    w.box("Edit4")->setText(QStringLiteral("7"));

    // The marker "7" is gone and no partial count stands in its place, since the source did open
    // before it failed.
    QCOMPARE(w.count("Button4", kFri, kThu), QString());

    // One entry: the file is opened a single time, with its encoded path, and not tried again
    // after the failure.
    QCOMPARE(w.fakes.opener.opened, std::vector<std::string>{QFile::encodeName(path).toStdString()});
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    QCOMPARE(w.errorBoxes().front().text, QStringLiteral("I/O error 1117."));
}

void TestForm1::anyExceptionReachesErrorBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    // The number picks the branch of the switch in the test; 4 has no case of its own and takes
    // the default. A message without a final period gets one, and one that has it gets no second.
    // A file's name goes before an in/out error, but not before a lack of memory.
    QTest::newRow("out of memory") << 0 << "Out of memory.";
    QTest::newRow("standard exception") << 1 << "Something broke.";
    QTest::newRow("message ending in a period") << 2 << "Ends here.";
    QTest::newRow("in/out error") << 3 << "I/O error 32.";
    QTest::newRow("in/out error of a file") << 5 << "export.txt: I/O error 32.";
    QTest::newRow("out of memory as the system says it") << 6 << "Out of memory.";
    QTest::newRow("not a standard exception") << 4 << "Unknown failure.";
}

void TestForm1::anyExceptionReachesErrorBox()
{
    QFETCH(int, kind);
    QFETCH(QString, message);

    Windows w;
    // The return type is written out because the lambda only throws: it would otherwise be deduced
    // as void and could not serve as the opener.
    w.fakes.opener.open = [kind](const std::string&) -> std::unique_ptr<ByteSource> {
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
            // An int is not a std::exception, so it has no message to show and gives the general
            // text.
            throw 42;
        }
    };
    w.box("Edit4")->setText(QStringLiteral("7"));

    // Clicked without waiting for a count: the error box is already recorded when the click
    // returns, so a failure to open does not come by way of CountFinished.
    w.button("Button1")->click();

    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    QCOMPARE(w.errorBoxes().front().text, message);
    QCOMPARE(w.box("Edit4")->text(), QStringLiteral("7"));
}

void TestForm1::realErrorBox()
{
    Windows w(false);
    w.form1.show();
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    int width = 0;
    // Collects what the box shows and then presses OK, as the box is gone by the time the
    // comparisons run. A modal window of another kind is closed, and text then stays empty.
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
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
    // Polls while the event loop runs, because the click returns before the failure has been
    // reported.
    QTRY_COMPARE(text, QStringLiteral("I/O error 6."));

    QCOMPARE(caption, QStringLiteral("The Tallywick"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
    // Wide enough that a title bar has room for the program's name.
    QVERIFY2(width >= 2 * QFontMetrics(QApplication::font()).horizontalAdvance(caption), qPrintable(QString::number(width)));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(w.form1.isVisible());
}

void TestForm1::helpShowsHelpWindow()
{
    Windows w;
    w.form1.show();
    QVERIFY(w.form3.isHidden());

    w.action("Help1")->trigger();

    QVERIFY(w.form3.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&w.form3));
    // Asking for Help once more has to bring back a minimized window; showing a window that counts
    // as visible already would leave it minimized.
    w.form3.showMinimized();
    w.action("Help1")->trigger();
    QVERIFY(!(w.form3.windowState() & Qt::WindowMinimized));
    QVERIFY(w.form1.isVisible());
}

void TestForm1::closeAndExitCloseTheWindow_data()
{
    QTest::addColumn<bool>("byMenu");

    QTest::newRow("Close button") << false;
    QTest::newRow("Exit menu entry") << true;
}

void TestForm1::closeAndExitCloseTheWindow()
{
    QFETCH(bool, byMenu);

    Windows w;
    w.form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form1));

    if (byMenu)
        w.action("Exit1")->trigger();
    else
        w.button("Button2")->click();

    // Looked at straight after the command: with no count running, the window closes at once.
    QVERIFY(w.form1.isHidden());
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1::closingEndsProgramEvenWithHelpOpen()
{
    Windows w;
    w.form1.show();
    w.action("Help1")->trigger();
    QVERIFY(w.form3.isVisible());
    w.open(write(QStringLiteral("closing.txt"), kExport));
    // Opens a second window beside Help, so that the program has to end with both still on screen.
    w.press("PostsPerDayEntry");
    QVERIFY(w.form1.findChild<TForm4*>(QStringLiteral("Form4"))->isVisible());
    // A timer of zero puts the click inside exec() below. Closing the window earlier would ask an
    // event loop to quit that has not started yet.
    QTimer::singleShot(0, w.button("Button2"), &QPushButton::click);
    // Should closing not end the loop, this ends it with a failure code.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(10000);

    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(w.form1.isHidden());
}

void TestForm1::longCountCanBeCancelled_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("00.00 - 00.00") << "Button1";
    QTest::newRow("23.00 - 23.00") << "Button4";
    QTest::newRow("Posts per Day") << "PostsPerDayEntry";
}

void TestForm1::longCountCanBeCancelled()
{
    QFETCH(QString, command);
    Windows w;
    w.open(write(QStringLiteral("endless.txt"), kExport));
    // Set after the file has been chosen: the choice enables Posts per Day and gives the window a
    // name, and the count then reads from this source instead.
    w.fakes.opener.open = [](const std::string&) { return Endless(); };
    w.box("Edit2")->setText(kFri);
    w.box("Edit3")->setText(kThu);
    w.box("Edit4")->setText(QStringLiteral("7"));
    QSignalSpy finished(&w.form1, &TForm1::CountFinished);

    // Clicked directly and not through press(), which would wait for a count that does not end
    // before Cancel is pressed further down.
    if (command.startsWith(QLatin1String("Button")))
        w.button(command.toLatin1().constData())->click();
    else
        w.action(command.toLatin1().constData())->trigger();

    // The window thread is free while the count runs: the progress dialog
    // comes up after a second, and its Cancel ends the count.
    QVERIFY(w.form1.IsCounting());
    QTRY_VERIFY_WITH_TIMEOUT(ShownProgress(w.form1), 10000);
    QTest::mouseClick(ShownProgress(w.form1)->findChild<QPushButton*>(), Qt::LeftButton);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!w.form1.IsCounting());
    QVERIFY(w.errorBoxes().empty());
    // A cancelled count shows no result, and never an older one.
    QCOMPARE(w.box("Edit4")->text(), command == QLatin1String("PostsPerDayEntry") ? QStringLiteral("7") : QString());
    const auto* postsPerDay = w.form1.findChild<TForm4*>(QStringLiteral("Form4"));
    // Form4 may not have been made at all; if it has, it must not be shown for a count that was
    // cancelled.
    QVERIFY(!postsPerDay || !postsPerDay->isVisible());
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestForm1::longCountShowsProgressAndFinishes()
{
    Windows w;
    w.open(write(QStringLiteral("slow.txt"), kExport));
    // Holds the source back until the test has seen the progress dialog, however fast the machine
    // is. The gate is declared after w and so destroyed before it: a promise destroyed without a
    // value makes its future ready, so a worker that still waits after a failed check is let go
    // before the window is destroyed.
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    w.fakes.opener.open = [&](const std::string&) {
        FakeSource::Options options;
        options.gate = opened;
        return std::make_unique<FakeSource>(kExport.toStdString(), options);
    };
    w.box("Edit2")->setText(kFri);
    // Clicked directly, since press() would wait for a count that cannot go on until the gate is
    // opened below.
    w.button("Button1")->click();
    // The gate opens once the progress is shown, from the event loop that
    // keeps the windows painted.
    QTRY_VERIFY_WITH_TIMEOUT(ShownProgress(w.form1), 10000);
    gate.set_value();
    w.waitForCount();

    QCOMPARE(w.box("Edit4")->text(), QStringLiteral("4"));
    QVERIFY(w.errorBoxes().empty());
    QTRY_VERIFY(!ShownProgress(w.form1));
}

void TestForm1::closingDuringALongCountCancelsIt()
{
    Windows w;
    w.form1.show();
    w.open(write(QStringLiteral("endless.txt"), kExport));
    w.fakes.opener.open = [](const std::string&) { return Endless(); };
    w.box("Edit2")->setText(kFri);
    w.button("Button1")->click();
    QVERIFY(w.form1.IsCounting());

    w.action("Exit1")->trigger();

    QVERIFY(w.form1.isHidden());
    // No event loop runs between the trigger's return and these checks, so closing itself must
    // have ended the count and not left it to a later event.
    QVERIFY(!w.form1.IsCounting());
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1::postsPerDayShowsEveryDayAndFillsTheBoxes()
{
    Windows w;
    QVERIFY(!w.action("PostsPerDayEntry")->isEnabled());
    w.open(write(QStringLiteral("days.txt"), kExport));
    QVERIFY(w.action("PostsPerDayEntry")->isEnabled());
    w.press("PostsPerDayEntry");
    QVERIFY(w.errorBoxes().empty());

    auto* form4 = w.form1.findChild<TForm4*>(QStringLiteral("Form4"));
    QVERIFY(form4);
    QVERIFY(form4->isVisible());
    QCOMPARE(form4->windowTitle(), QStringLiteral("The Tallywick - Posts per Day"));
    auto* table = form4->findChild<QTableView*>(QStringLiteral("DayTable"));
    QCOMPARE(table->model()->rowCount(), 3);
    // Each row says what the buttons say for its day.
    for (int row = 0; row < 3; ++row) {
        // Column 0 is the day, column 1 the count from midnight and column 2 the count from 23 to
        // 23. Thursday gives 3 and 1, Friday 4 and 5, Saturday 1 and 2: both columns add up to the
        // export's eight posts. The row above serves as the previous day because the three days
        // follow each other; the first row has none above it, so its previous day is given by
        // hand.
        const QString day = table->model()->index(row, 0).data().toString();
        const QString previous = row == 0 ? QStringLiteral("Wed, 04 Apr 2001")
                                          : table->model()->index(row - 1, 0).data().toString();
        QCOMPARE(table->model()->index(row, 1).data().toString(), w.count("Button1", day, QString()));
        QCOMPARE(table->model()->index(row, 2).data().toString(), w.count("Button4", day, previous));
    }

    // Picking a day fills the boxes, and the count beside them, of other
    // days, goes.
    w.box("Edit2")->clear();
    w.box("Edit3")->clear();
    QVERIFY(!w.box("Edit4")->text().isEmpty());
    // A table takes the mouse through its viewport, and visualRect gives positions in that same
    // viewport. Row 1 is Friday.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
    QCOMPARE(w.box("Edit2")->text(), kFri);
    QCOMPARE(w.box("Edit3")->text(), kThu);
    QVERIFY(w.box("Edit4")->text().isEmpty());
}

void TestForm1::postsPerDayNeverShowsAnotherFile()
{
    Windows w;
    w.open(write(QStringLiteral("first.txt"), kExport));
    w.press("PostsPerDayEntry");
    auto* form4 = w.form1.findChild<TForm4*>(QStringLiteral("Form4"));
    QVERIFY(form4 && form4->isVisible());
    auto* table = form4->findChild<QTableView*>(QStringLiteral("DayTable"));
    auto* title = form4->findChild<QLabel*>(QStringLiteral("Title"));
    QCOMPARE(table->model()->rowCount(), 3);

    // Another file, open beside it: Posts per Day shows the new one.
    w.open(write(QStringLiteral("second.txt"), "Date: Mon, 09 Apr 2001 10:00:00 +0100\n"));
    // With Posts per Day on screen, choosing a file starts its count by itself, and open() returns
    // before that is done.
    w.waitForCount();
    QCOMPARE(table->model()->rowCount(), 1);
    QVERIFY(title->text().startsWith(QLatin1String("second.txt")));

    // A file that cannot be read clears it rather than leave the last one.
    w.open(dir_.filePath(QStringLiteral("gone.txt")));
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    // The name and the message are joined in one call: filePath puts the folder in front, which
    // gives the full path followed by the text of the error.
    QCOMPARE(w.errorBoxes().front().text, dir_.filePath(QStringLiteral("gone.txt: File not found.")));
    QCOMPARE(table->model()->rowCount(), 0);
    QVERIFY(!title->text().contains(QLatin1String("second.txt")));
}

void TestForm1::postsPerDayWithoutFileIsNotOffered()
{
    Windows w;
    QVERIFY(!w.action("PostsPerDayEntry")->isEnabled());
    // Triggering a disabled action does nothing in Qt, so there is neither an error box nor a
    // Form4.
    w.action("PostsPerDayEntry")->trigger();
    QVERIFY(w.errorBoxes().empty());
    QVERIFY(!w.form1.findChild<TForm4*>(QStringLiteral("Form4")));
}

void TestForm1::postsPerDayCopiesWhatTheCounterWrites()
{
    // Besides the export's days: a day that only a clock finds (a line in
    // ctime form), which also splits a silence of 52 days as written.
    const QString path = write(QStringLiteral("csv.txt"), kExport + "Date: Tue, 29 May 2001 23:30:00 -0400\n"
                                                                    "Date: Wed May  2 10:00:00 2001\n");
    Windows w;
    w.open(path);
    w.press("PostsPerDayEntry");
    TForm4* form4 = ActivePostsPerDay(w.form1);
    QVERIFY(form4);
    const QString asWritten = Counter({QStringLiteral("--days"), path});
    QCOMPARE(Copied(form4), asWritten);

    // The first zone is confirmed with Enter and the second by moving the focus away, as both ways
    // have to start a count.
    TypeZone(form4, QStringLiteral("UTC"), true);
    w.waitForCount();
    QCOMPARE(Copied(form4), Counter({QStringLiteral("--days"), QStringLiteral("--zone"), QStringLiteral("UTC"), path}));
    TypeZone(form4, QStringLiteral("+05:30"), false);
    w.waitForCount();
    QCOMPARE(Copied(form4),
             Counter({QStringLiteral("--days"), QStringLiteral("--zone"), QStringLiteral("+05:30"), path}));

    // Returning to the days as written starts no count, so what was found before is shown again at
    // once.
    form4->findChild<QRadioButton*>(QStringLiteral("ByNamedDay"))->click();
    QVERIFY(!w.form1.IsCounting());
    QCOMPARE(Copied(form4), asWritten);
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1::zoneChangeDuringACountRecounts_data()
{
    QTest::addColumn<QString>("running");
    QTest::newRow("a count by another zone") << "ZoneBox";
    QTest::newRow("a count of the buttons") << "Button1";
}

void TestForm1::zoneChangeDuringACountRecounts()
{
    QFETCH(QString, running);
    const QString path = write(QStringLiteral("recount.txt"), kExport);
    Windows w;
    w.open(path);
    w.press("PostsPerDayEntry");
    TForm4* form4 = ActivePostsPerDay(w.form1);
    QVERIFY(form4);

    // The first count waits until the test lets it read; later ones read the file.
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    // Counts the openings from here on; the count that first filled the window came before the
    // opener was replaced. The first opening gets the held source, and later ones go to the
    // program's own opener.
    int opens = 0;
    w.fakes.opener.open = [&](const std::string& name) -> std::unique_ptr<ByteSource> {
        if (opens++ > 0)
            return SourceOpener().Open(name);
        FakeSource::Options options;
        options.gate = opened;
        return std::make_unique<FakeSource>(kExport.toStdString(), options);
    };
    if (running == QLatin1String("Button1")) {
        w.box("Edit2")->setText(kFri);
        w.button("Button1")->click();
    } else {
        TypeZone(form4, QStringLiteral("UTC"), true);
    }
    QVERIFY(w.form1.IsCounting());

    // The zone arrives while the first count is still held at the gate. It must be remembered and
    // counted once that one is out of the way.
    TypeZone(form4, QStringLiteral("+0530"), true);
    gate.set_value();
    auto* table = form4->findChild<QTableView*>(QStringLiteral("DayTable"));
    // Both conditions are needed: between the first count and the recount there may be a moment
    // without a running count, and an empty table then shows that the result has yet to come.
    QTRY_VERIFY_WITH_TIMEOUT(!w.form1.IsCounting() && table->model()->rowCount() > 0, 10000);
    // The held count and a single recount, so one change of zone does not start several.
    QCOMPARE(opens, 2);
    QCOMPARE(Copied(form4),
             Counter({QStringLiteral("--days"), QStringLiteral("--zone"), QStringLiteral("+0530"), path}));
    // The button's own count must not be lost to the change of zone: it still delivers Friday's
    // four posts.
    if (running == QLatin1String("Button1"))
        QCOMPARE(w.box("Edit4")->text(), QStringLiteral("4"));
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1::postsPerDayBesideTheMainWindow()
{
    Windows w;
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    w.open(write(QStringLiteral("beside.txt"), kExport));
    w.press("PostsPerDayEntry");
    auto* form4 = w.form1.findChild<TForm4*>(QStringLiteral("Form4"));
    QVERIFY(form4 && form4->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(form4));
    const QRect screen = w.form1.screen()->availableGeometry();
    QVERIFY(screen.contains(form4->frameGeometry()));
    // Where the screen has room beside it (at a scale of 1 on 1366x768 and
    // larger), the main window's boxes stay in view.
    if (screen.width() >= 1366 && screen.height() >= 768)
        QVERIFY2(!form4->frameGeometry().intersects(w.form1.frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 at %3,%4").arg(form4->width()).arg(form4->height())
                                .arg(form4->x()).arg(form4->y())));

    // Another file refreshes it where it is, and the keys stay with the main window.
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    // Queued by hand and asked for with Ctrl+O, instead of by open(), because this part is about
    // where the keyboard goes afterwards.
    w.fakes.chooser.answers.push_back(write(QStringLiteral("beside2.txt"), kExport));
    QTest::keyClick(&w.form1, Qt::Key_O, Qt::ControlModifier);
    w.waitForCount();
    QCOMPARE(QApplication::activeWindow(), &w.form1);
    QCOMPARE(QApplication::focusWidget(), w.box("Edit2"));

    // A day picked there brings the main window forward with its boxes filled.
    QApplication::setActiveWindow(form4);
    QVERIFY(QTest::qWaitForWindowActive(form4));
    auto* table = form4->findChild<QTableView*>(QStringLiteral("DayTable"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
    QCOMPARE(w.box("Edit2")->text(), kFri);
    // Polled, since the window system may take a while to make another window active.
    QTRY_COMPARE(QApplication::activeWindow(), &w.form1);
}

void TestForm1::shortcutsFromEveryWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QKeySequence>("keys");
    for (const char* window : {"Form4", "Form3"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, Ctrl+O").arg(window))) << window << QKeySequence(QKeySequence::Open);
        // Help is itself the window in question, so F1 is left out for it. The names are compared
        // as QLatin1String because comparing two const char pointers would compare addresses.
        if (QLatin1String(window) != QLatin1String("Form3"))
            QTest::newRow(qPrintable(QStringLiteral("%1, F1").arg(window))) << window << QKeySequence(Qt::Key_F1);
        QTest::newRow(qPrintable(QStringLiteral("%1, Ctrl+Q").arg(window)))
            << window << QKeySequence(Qt::CTRL | Qt::Key_Q);
    }
}

void TestForm1::shortcutsFromEveryWindow()
{
    QFETCH(QString, window);
    QFETCH(QKeySequence, keys);
    Windows w;
    w.form1.show();
    w.open(write(QStringLiteral("keys.txt"), kExport));
    w.press("PostsPerDayEntry");
    // The cast gives both branches a common type; pointers to two unrelated window classes would
    // not fit one conditional expression.
    QWidget* from = window == QLatin1String("Form3") ? static_cast<QWidget*>(&w.form3)
                                                     : w.form1.findChild<TForm4*>(QStringLiteral("Form4"));
    // Hidden first, so that Help being visible after F1 is the work of the key. For the rows about
    // Form3 the next line shows it again.
    w.form3.hide();
    from->show();
    QApplication::setActiveWindow(from);
    QVERIFY(QTest::qWaitForWindowActive(from));
    // A cancelled choice waits in the queue. That it has been taken is the proof that Ctrl+O
    // reached the chooser; the other keys leave it unused.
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

void TestForm1::keyboard()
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
    // Help has closed, and the keys have to go to the main window again before Ctrl+Q is tried
    // there.
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    QTest::keyClick(&w.form1, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(w.form1.isHidden());
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1::fileFromOutside_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("named on the command line") << false;
    QTest::newRow("dropped on the window") << true;
}

void TestForm1::fileFromOutside()
{
    QFETCH(bool, dropped);
    Windows w;
    const QString path = write(QStringLiteral("outside.txt"), kExport);
    w.box("Edit2")->setText(kSat);
    if (dropped) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // The events are sent straight to the window, so the rule that a drop follows only an
        // accepted drag is not applied by the system here. That is why acceptance is checked
        // before the drop is sent.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w.form1, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w.form1, &drop);
    } else {
        // As the program's start-up passes it: maybe relative to where it started.
        QDir::setCurrent(dir_.path());
        w.form1.ChooseFile(QStringLiteral("outside.txt"));
    }
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("outside.txt"));
    // Even a relative name is stored as a full path, so a later change of the working folder
    // cannot make it mean another file.
    QCOMPARE(w.form1.GetNewsFileName(), QFile::encodeName(path).toStdString());
    QVERIFY(w.box("Edit2")->text().isEmpty());
    QCOMPARE(w.count("Button1", kFri, QString()), QStringLiteral("4"));

    // A file that is not there is taken, and the first count says so.
    w.form1.ChooseFile(dir_.filePath(QStringLiteral("missing.txt")));
    // Choosing the file blanked the result and the failure to open leaves it so, hence the empty
    // text where failures() finds its marker still in place.
    QCOMPARE(w.count("Button1", kFri, QString()), QString());
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    QCOMPARE(w.errorBoxes().front().text, dir_.filePath(QStringLiteral("missing.txt: File not found.")));
}

void TestForm1::compressedExportCountsAsThePlainOne()
{
    Windows w;
    const QString plain = write(QStringLiteral("packed.txt"), kExport);
    QProcess gzip;
    // -k keeps the plain file beside the packed one, and -f replaces a packed file that already
    // exists instead of asking. The gzip program has to be on the search path.
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-k"), QStringLiteral("-f"), plain});
    QVERIFY(gzip.waitForFinished() && gzip.exitCode() == 0);
    w.open(plain + QStringLiteral(".gz"));
    QCOMPARE(w.count("Button4", kFri, kThu), QStringLiteral("5"));

    QFile cut(write(QStringLiteral("cut.gz"), QByteArray()));
    QFile whole(plain + QStringLiteral(".gz"));
    QVERIFY(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
    // The first 40 bytes keep the start of the gzip stream, so the file is still recognised as
    // compressed, but the data ends early. It is closed next so that the bytes are on disk before
    // the window opens the file.
    cut.write(whole.readAll().left(40));
    cut.close();
    w.open(cut.fileName());
    QCOMPARE(w.count("Button1", kFri, QString()), QString());
    // One error box for the cut file; the whole file before it was counted without a message.
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    QCOMPARE(w.errorBoxes().front().text, cut.fileName() + QStringLiteral(": Compressed file is damaged."));
}

void TestForm1::postsPerDayTellsOfAFileMisnamedCompressed()
{
    // A gzip file whose magic number was damaged is text, counted as such, and said so.
    Windows w;
    w.open(write(QStringLiteral("export.txt.gz"), kExport));
    w.press("PostsPerDayEntry");
    auto* form4 = w.form1.findChild<TForm4*>(QStringLiteral("Form4"));
    QVERIFY(form4 && form4->isVisible());
    auto* note = form4->findChild<QLabel*>(QStringLiteral("Note"));
    // Compared by its beginning up to the line break, since the note may go on with other remarks
    // below that line.
    QVERIFY2(note->text().startsWith(QLatin1String("export.txt.gz: counted as plain text: the name says gzip, but "
                                                   "the file holds no gzip, bzip2, xz or zstd stream.\n")),
             qPrintable(note->text()));
    QCOMPARE(form4->findChild<QTableView*>(QStringLiteral("DayTable"))->model()->rowCount(), 3);

    // A file named for what it holds is told nothing of the kind.
    w.open(write(QStringLiteral("export.txt"), kExport));
    // Choosing the second file recounts for the window on screen, and the note may be read once
    // that count has ended.
    w.waitForCount();
    QVERIFY2(!note->text().contains(QLatin1String("plain text")), qPrintable(note->text()));
}

// Supplies main() with a QApplication, which widgets need, and runs the class. The include after
// it brings in the meta-object code, since a class with Q_OBJECT declared in a .cpp file needs
// that code in the same file.
QTEST_MAIN(TestForm1)
#include "TestForm1.moc"
