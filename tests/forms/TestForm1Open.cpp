/*
 * Checks the ways a file reaches the main window: the Open dialog, ChooseFile() and a drop. What
 * is looked at afterwards is mostly the same: the short name in Edit1, the full path from
 * GetNewsFileName(), blanked boxes and a count that gives the known number. A plain Windows object
 * answers the choice with prepared values, while Windows w(false) brings up the real dialog, which
 * a function passed to WhenModal() then operates. That function has to be registered before the
 * key or action that opens the dialog, because the call does not return until the dialog is
 * closed.
 */
#include <future>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "FakeSource.h"
#include "Form1Fixture.h"

// Choosing what the main window counts: Open File and its dialog, a file named
// on the command line or dropped on the window, a compressed export.

namespace {

// Types text into window as the keyboard does, to whichever widget of the
// program the key goes to from there.
void TypeInto(QWindow* window, const QString& text)
{
    // The key goes to the QWindow, not to a chosen widget, so Qt itself decides who gets it.
    // toLatin1() turns a character outside Latin-1 into 0, so text is limited to that set.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// The popup windows on screen: a list of suggestions, a menu.
QWidgetList ShownPopups()
{
    QWidgetList popups;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Hidden popups can stay in the list of top-level widgets after use, so only visible ones
        // count. The type is compared as a whole, which leaves out tool tips and dialogs.
        if (widget->isVisible() && widget->windowType() == Qt::Popup)
            popups << widget;
    }
    return popups;
}

}  // namespace

class TestForm1Open : public Form1TestBase {
    Q_OBJECT

private slots:
    // Runs once before the tests, which write their exports through write() and name files in
    // dir_.
    void initTestCase() { InitExportFolder(); }

    void openFileShowsNameAndBlanksBoxes_data();
    void openFileShowsNameAndBlanksBoxes();
    void cancellingOpenKeepsEverything();
    void reopeningBlanksBoxes();
    void openDialogStartsInWorkingFolderAndRemembers();
    void openDialogAcceptsMissingName();
    void openDialogLeavesNothingBehind_data();
    void openDialogLeavesNothingBehind();
    void reopenedDialogReplacesTheName();
    void fileFromOutside_data();
    void fileFromOutside();
    void whatADropOpens_data();
    void whatADropOpens();
    void compressedExportCountsAsThePlainOne();
};

// The names are ones that careless handling of paths or encodings would change; Edit1 has to show
// each exactly as written.
void TestForm1Open::openFileShowsNameAndBlanksBoxes_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("export") << "export.txt";
    QTest::newRow("colon is part of the name") << "a:b.txt";
    QTest::newRow("no extension") << "export";
    QTest::newRow("spaces and accents") << "Groupe exporté.txt";
}

void TestForm1Open::openFileShowsNameAndBlanksBoxes()
{
    QFETCH(QString, name);

    Windows w;
    const QString path = write(name, kExport);
    // The boxes are filled first, as empty ones could not show that opening a file blanks them.
    w.box("Edit2")->setText(kFri);
    w.box("Edit3")->setText(kThu);
    w.box("Edit4")->setText(QStringLiteral("12"));

    w.open(path);

    QCOMPARE(w.box("Edit1")->text(), name);
    // Edit1 shows the bare name, but GetNewsFileName() holds the full path in the file system's
    // encoding. For the accented name the two differ in more than the folder.
    QCOMPARE(w.form1.GetNewsFileName(), QFile::encodeName(path).toStdString());
    QVERIFY(w.box("Edit2")->text().isEmpty());
    QVERIFY(w.box("Edit3")->text().isEmpty());
    QVERIFY(w.box("Edit4")->text().isEmpty());
    QVERIFY(w.errorBoxes().empty());
    QCOMPARE(w.count("Button1", kFri, QString()), QStringLiteral("4"));
}

// The counterpart of the test above: after a count has filled all the boxes, a cancelled choice
// must change none of them, nor the file.
void TestForm1Open::cancellingOpenKeepsEverything()
{
    Windows w;
    const QString path = write(QStringLiteral("kept.txt"), kExport);
    w.open(path);
    QCOMPARE(w.count("Button4", kFri, kThu), QStringLiteral("5"));

    w.cancelOpen();

    QCOMPARE(w.form1.GetNewsFileName(), QFile::encodeName(path).toStdString());
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("kept.txt"));
    QCOMPARE(w.box("Edit2")->text(), kFri);
    QCOMPARE(w.box("Edit3")->text(), kThu);
    QCOMPARE(w.box("Edit4")->text(), QStringLiteral("5"));
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1Open::reopeningBlanksBoxes()
{
    Windows w;
    const QString path = write(QStringLiteral("again.txt"), kExport);
    w.open(path);
    QCOMPARE(w.count("Button4", kFri, kThu), QStringLiteral("5"));

    // The same path again is still a new choice, so the boxes are blanked although the name does
    // not change.
    w.open(path);

    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("again.txt"));
    QVERIFY(w.box("Edit2")->text().isEmpty());
    QVERIFY(w.box("Edit3")->text().isEmpty());
    QVERIFY(w.box("Edit4")->text().isEmpty());
}

// Looks at one QFileDialog that lives as long as form1, which is how the last file and filter can
// be offered again. A cancelled choice is used to have the dialog prepared without choosing
// anything.
void TestForm1Open::openDialogStartsInWorkingFolderAndRemembers()
{
    Windows w;
    auto* dialog = w.form1.findChild<QFileDialog*>("OpenDialog1");
    QVERIFY(dialog);
    QCOMPARE(dialog->nameFilters(),
             QStringList({QStringLiteral("Exported news files (*.txt mbox *.mbox *.mbx *.gz *.bz2 *.xz *.zst *.zip *.tar* *.tgz)"),
                          QStringLiteral("All files (*)")}));
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // Qt's own dialog is required because the tests below find it as a widget and type into it,
    // which a native dialog would not allow.
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(dialog->selectedNameFilter().startsWith(QLatin1String("Exported news files (*.txt ")));

    w.cancelOpen();
    QCOMPARE(dialog->directory().absolutePath(), QDir::current().absolutePath());

    const QString path = write(QStringLiteral("remembered.txt"), kExport);
    // The filter is changed before the file is opened, so both must survive until the dialog is
    // prepared for the second time.
    dialog->selectNameFilter(QStringLiteral("All files (*)"));
    w.open(path);
    w.cancelOpen();
    QCOMPARE(dialog->selectedFiles(), QStringList(path));
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("All files (*)"));
}

void TestForm1Open::openDialogAcceptsMissingName()
{
    Windows w(false);
    const QString missing = dir_.filePath(QStringLiteral("not-there.txt"));
    QString startedIn;
    QStringList filters;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // Another kind of modal window is closed so that trigger() can return. startedIn then
        // stays empty and the comparison below fails instead of the test hanging.
        if (!dialog) {
            modal->close();
            return;
        }
        startedIn = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        dialog->selectFile(missing);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        // In AnyFile mode it takes a name that does not exist.
        QMetaObject::invokeMethod(dialog, "accept");
    });

    w.action("OpenFile1")->trigger();

    QCOMPARE(startedIn, QDir::current().absolutePath());
    QCOMPARE(filters.size(), 2);
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("not-there.txt"));
    QCOMPARE(w.form1.GetNewsFileName(), QFile::encodeName(missing).toStdString());
}

void TestForm1Open::openDialogLeavesNothingBehind_data()
{
    QTest::addColumn<bool>("enter");
    QTest::newRow("Enter") << true;
    // As under a window manager that hands the focus back later: the dialog
    // has gone while its list of suggestions still has the keyboard.
    QTest::newRow("closed with its suggestions open") << false;
}

void TestForm1Open::openDialogLeavesNothingBehind()
{
    QFETCH(bool, enter);
    Windows w(false);
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    write(QStringLiteral("completed.txt"), kExport);
    // The dialog starts in the working folder, so this is what lets it suggest the file just
    // written when the bare name is typed.
    QDir::setCurrent(dir_.path());
    // A failed check inside the function leaves only that function, not the test. The flag lets
    // the test itself see whether the suggestions ever appeared.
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
    // Returns only once the dialog has closed, so the locals that the function refers to are still
    // alive while it runs.
    QTest::keyClick(w.form1.windowHandle(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(suggested);
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("completed.txt"));

    // Every key after it goes to the main window, and nothing of the dialog stays.
    QVERIFY(ShownPopups().isEmpty());
    // No widget is focused by the test here. The text arriving in Edit2 shows that closing the
    // dialog gave the keyboard back to the main window and to its day box.
    TypeInto(w.form1.windowHandle(), QStringLiteral("Tue, 04 Mar 2003"));
    QCOMPARE(w.box("Edit2")->text(), QStringLiteral("Tue, 04 Mar 2003"));
    QVERIFY(ShownPopups().isEmpty());
}

void TestForm1Open::reopenedDialogReplacesTheName()
{
    Windows w(false);
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    const QString first = write(QStringLiteral("first name.txt"), kExport);
    write(QStringLiteral("second.txt"), kExport);
    // Gives the dialog a name to offer again. If that name were not selected when the dialog
    // opens, the typed text would be mixed with it instead of replacing it.
    w.form1.ChooseFile(first);
    QSize size;
    WhenModal([&](QWidget* modal) {
        // Measured while the dialog is on screen and checked after it has closed.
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
    // The smaller of the wanted size and the room on the screen applies. On 1024 by 768 at least
    // 760 by 460 is needed; on 640 by 480 it is 624 by 432.
    QVERIFY2(size.width() >= std::min(760, screen.width() - 16) && size.height() >= std::min(460, screen.height() - 48),
             qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
}

void TestForm1Open::fileFromOutside_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("named on the command line") << false;
    QTest::newRow("dropped on the window") << true;
}

void TestForm1Open::fileFromOutside()
{
    QFETCH(bool, dropped);
    Windows w;
    const QString path = write(QStringLiteral("outside.txt"), kExport);
    w.box("Edit2")->setText(kSat);
    if (dropped) {
        QVERIFY(DropOn(w.form1, QStringList{path}));
    } else {
        // As the program's start-up passes it: maybe relative to where it started.
        QDir::setCurrent(dir_.path());
        // The relative name must come out as the full path below, so a later change of working
        // folder does not point it at another file.
        w.form1.ChooseFile(QStringLiteral("outside.txt"));
    }
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("outside.txt"));
    QCOMPARE(w.form1.GetNewsFileName(), QFile::encodeName(path).toStdString());
    QVERIFY(w.box("Edit2")->text().isEmpty());
    QCOMPARE(w.count("Button1", kFri, QString()), QStringLiteral("4"));

    // A file that is not there is taken, and the first count says so.
    w.form1.ChooseFile(dir_.filePath(QStringLiteral("missing.txt")));
    QCOMPARE(w.count("Button1", kFri, QString()), QString());
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    // filePath() only joins the folder and the text, so passing the name with the message after it
    // gives the whole expected text at once.
    QCOMPARE(w.errorBoxes().front().text, dir_.filePath(QStringLiteral("missing.txt: File not found.")));
}

// An empty opened column means that the drop is refused and before.txt stays. Links are passed
// over, so the first local file wins even if it is second in the list.
void TestForm1Open::whatADropOpens_data()
{
    QTest::addColumn<QStringList>("dragged");  // files of the folder; "http:..." for a link, "" for text alone
    QTest::addColumn<bool>("duringACount");
    QTest::addColumn<QString>("opened");  // what Edit1 shows then; empty: the drop is refused

    QTest::newRow("a file") << QStringList{"dropped.txt"} << false << "dropped.txt";
    QTest::newRow("several files: the first") << QStringList{"first.txt", "second.txt"} << false << "first.txt";
    QTest::newRow("a link, then a file: the file") << QStringList{"http://example.com/x.txt", "second.txt"} << false
                                                  << "second.txt";
    QTest::newRow("a link alone") << QStringList{"http://example.com/x.txt"} << false << QString();
    QTest::newRow("text alone") << QStringList{""} << false << QString();
    QTest::newRow("a file during a count") << QStringList{"dropped.txt"} << true << QString();
}

void TestForm1Open::whatADropOpens()
{
    QFETCH(QStringList, dragged);
    QFETCH(bool, duringACount);
    QFETCH(QString, opened);
    Windows w;
    w.open(write(QStringLiteral("before.txt"), kExport));
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& name : dragged) {
        if (name.isEmpty())
            data.setText(QStringLiteral("Fri, 06 Apr 2001"));
        else if (name.startsWith(QLatin1String("http:")))
            urls << QUrl(name);
        else
            urls << QUrl::fromLocalFile(write(name, kExport));
    }
    // Without this check the row with text alone would carry an empty list of links as well, which
    // is not what dragging text gives.
    if (!urls.isEmpty())
        data.setUrls(urls);
    std::promise<void> gate;
    if (duringACount) {
        const std::shared_future<void> reading = gate.get_future().share();
        // The future is copied into the function, because reading itself ends with this block
        // while the opener is still in use.
        w.fakes.opener.open = [reading](const std::string&) {
            FakeSource::Options options;
            options.gate = reading;
            return FakeOpener::Bytes(std::make_unique<FakeSource>(kExport.toStdString(), options));
        };
        w.button("Button1")->click();
        QVERIFY(w.form1.IsCounting());
    }

    // The drop is made while the gate is still shut, so in the last row it surely meets a running
    // count. Its return value must say whether the file was taken.
    QCOMPARE(DropOn(w.form1, data), !opened.isEmpty());

    QCOMPARE(w.box("Edit1")->text(), opened.isEmpty() ? QStringLiteral("before.txt") : opened);
    if (duringACount) {
        // The count can end only when its source may read, so the gate has to open before
        // waitForCount().
        gate.set_value();
        w.waitForCount();
    }
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1Open::compressedExportCountsAsThePlainOne()
{
    Windows w;
    const QString plain = write(QStringLiteral("packed.txt"), kExport);
    QProcess gzip;
    // Needs the gzip program on the machine. -k keeps the plain file, and -f replaces a .gz left
    // from an earlier run without asking.
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-k"), QStringLiteral("-f"), plain});
    QVERIFY(gzip.waitForFinished() && gzip.exitCode() == 0);
    w.open(plain + QStringLiteral(".gz"));
    QCOMPARE(w.count("Button4", kFri, kThu), QStringLiteral("5"));

    // write() is used here just to get a path in the export folder; the content follows below.
    QFile cut(write(QStringLiteral("cut.gz"), QByteArray()));
    QFile whole(plain + QStringLiteral(".gz"));
    QVERIFY(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
    // Only the first 40 bytes are copied, so the file begins as a proper gzip file but stops
    // before its end.
    cut.write(whole.readAll().left(40));
    // Closing flushes the bytes to disk; until then the program could find the file still empty.
    cut.close();
    w.open(cut.fileName());
    QCOMPARE(w.count("Button1", kFri, QString()), QString());
    // One box in all also shows that counting the whole .gz file above raised none.
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    QCOMPARE(w.errorBoxes().front().text, cut.fileName() + QStringLiteral(": Compressed file is damaged."));
}

// Supplies main() for this test program, which runs on its own with its own QApplication.
QTEST_MAIN(TestForm1Open)
#include "TestForm1Open.moc"
