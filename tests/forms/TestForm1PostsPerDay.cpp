#include <future>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QProcess>
#include <QTest>

#include "FakeSource.h"
#include "Form1Fixture.h"
#include "PostsPerDayWindow.h"
#include "WindowPlacement.h"

// Posts per Day as the main window opens and feeds it: every day of the open
// file, never another file's, the same CSV as the counter, a zone chosen
// during a count.

namespace {

// What tallywick-count writes on its standard output for arguments.
QString Counter(const QStringList& arguments)
{
    QProcess counter;
    counter.start(QStringLiteral(TALLYWICK_COUNT), arguments);
    if (!counter.waitForFinished() || counter.exitStatus() != QProcess::NormalExit || counter.exitCode() != 0)
        qFatal("tallywick-count %s failed", qPrintable(arguments.join(QLatin1Char(' '))));
    return QString::fromUtf8(counter.readAllStandardOutput());
}

// Posts per Day as the main window made it, made the active window.
PostsPerDayWindow* ActivePostsPerDay(const TForm1& form)
{
    auto* postsPerDay = form.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
    if (!postsPerDay)
        return nullptr;
    QApplication::setActiveWindow(postsPerDay);
    return QTest::qWaitForWindowActive(postsPerDay) ? postsPerDay : nullptr;
}

// Types a zone into Posts per Day's zone box as a person does, then Enter or
// a click elsewhere.
void TypeZone(PostsPerDayWindow* postsPerDay, const QString& zone, bool enter)
{
    QLineEdit* edit = postsPerDay->findChild<QComboBox*>(QStringLiteral("ZoneBox"))->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, zone);
    if (enter)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        postsPerDay->findChild<QTableView*>(QStringLiteral("DayTable"))->setFocus();
}

// What Copy as CSV in Posts per Day copies.
QString Copied(PostsPerDayWindow* postsPerDay)
{
    QApplication::clipboard()->clear();
    postsPerDay->findChild<QPushButton*>(QStringLiteral("CopyButton"))->click();
    return QApplication::clipboard()->text();
}

}  // namespace

class TestForm1PostsPerDay : public Form1TestBase {
    Q_OBJECT

private slots:
    void initTestCase() { InitExportFolder(); }

    void postsPerDayShowsEveryDayAndFillsTheBoxes();
    void postsPerDayNeverShowsAnotherFile();
    void postsPerDayWithoutFileIsNotOffered();
    void postsPerDayCopiesWhatTheCounterWrites();
    void zoneChangeDuringACountRecounts_data();
    void zoneChangeDuringACountRecounts();
    void postsPerDayBesideTheMainWindow();
    void postsPerDayTellsOfAFileMisnamedCompressed();
    void postsPerDayCountsPostsAsTheCounterDoes();
};

void TestForm1PostsPerDay::postsPerDayShowsEveryDayAndFillsTheBoxes()
{
    Windows w;
    QVERIFY(!w.action("PostsPerDayEntry")->isEnabled());
    w.open(write(QStringLiteral("days.txt"), kExport));
    QVERIFY(w.action("PostsPerDayEntry")->isEnabled());
    w.press("PostsPerDayEntry");
    QVERIFY(w.errorBoxes().empty());

    auto* postsPerDay = w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
    QVERIFY(postsPerDay);
    QVERIFY(postsPerDay->isVisible());
    QCOMPARE(postsPerDay->windowTitle(), QStringLiteral("The Tallywick - Posts per Day"));
    auto* table = postsPerDay->findChild<QTableView*>(QStringLiteral("DayTable"));
    QCOMPARE(table->model()->rowCount(), 3);
    // Each row says what the buttons say for its day.
    for (int row = 0; row < 3; ++row) {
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
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
    QCOMPARE(w.box("Edit2")->text(), kFri);
    QCOMPARE(w.box("Edit3")->text(), kThu);
    QVERIFY(w.box("Edit4")->text().isEmpty());
}

void TestForm1PostsPerDay::postsPerDayNeverShowsAnotherFile()
{
    Windows w;
    w.open(write(QStringLiteral("first.txt"), kExport));
    w.press("PostsPerDayEntry");
    auto* postsPerDay = w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
    QVERIFY(postsPerDay && postsPerDay->isVisible());
    auto* table = postsPerDay->findChild<QTableView*>(QStringLiteral("DayTable"));
    auto* title = postsPerDay->findChild<QLabel*>(QStringLiteral("Title"));
    QCOMPARE(table->model()->rowCount(), 3);

    // Another file, open beside it: Posts per Day shows the new one.
    w.open(write(QStringLiteral("second.txt"), "Date: Mon, 09 Apr 2001 10:00:00 +0100\n"));
    w.waitForCount();
    QCOMPARE(table->model()->rowCount(), 1);
    QVERIFY(title->text().startsWith(QLatin1String("second.txt")));

    // A file that cannot be read clears it rather than leave the last one.
    w.open(dir_.filePath(QStringLiteral("gone.txt")));
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    QCOMPARE(w.errorBoxes().front().text, dir_.filePath(QStringLiteral("gone.txt: File not found.")));
    QCOMPARE(table->model()->rowCount(), 0);
    QVERIFY(!title->text().contains(QLatin1String("second.txt")));
}

void TestForm1PostsPerDay::postsPerDayWithoutFileIsNotOffered()
{
    Windows w;
    QVERIFY(!w.action("PostsPerDayEntry")->isEnabled());
    w.action("PostsPerDayEntry")->trigger();
    QVERIFY(w.errorBoxes().empty());
    QVERIFY(!w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay")));
}

void TestForm1PostsPerDay::postsPerDayCopiesWhatTheCounterWrites()
{
    // Besides the export's days: a day that only a clock finds (a line in
    // ctime form), which also splits a silence of 52 days as written.
    const QString path = write(QStringLiteral("csv.txt"), kExport + "Date: Tue, 29 May 2001 23:30:00 -0400\n"
                                                                    "Date: Wed May  2 10:00:00 2001\n");
    Windows w;
    w.open(path);
    w.press("PostsPerDayEntry");
    PostsPerDayWindow* postsPerDay = ActivePostsPerDay(w.form1);
    QVERIFY(postsPerDay);
    const QString asWritten = Counter({QStringLiteral("--days"), path});
    QCOMPARE(Copied(postsPerDay), asWritten);

    TypeZone(postsPerDay, QStringLiteral("UTC"), true);
    w.waitForCount();
    QCOMPARE(Copied(postsPerDay),
             Counter({QStringLiteral("--days"), QStringLiteral("--zone"), QStringLiteral("UTC"), path}));
    TypeZone(postsPerDay, QStringLiteral("+05:30"), false);
    w.waitForCount();
    QCOMPARE(Copied(postsPerDay),
             Counter({QStringLiteral("--days"), QStringLiteral("--zone"), QStringLiteral("+05:30"), path}));

    postsPerDay->findChild<QRadioButton*>(QStringLiteral("ByNamedDay"))->click();
    QVERIFY(!w.form1.IsCounting());
    QCOMPARE(Copied(postsPerDay), asWritten);
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1PostsPerDay::zoneChangeDuringACountRecounts_data()
{
    QTest::addColumn<QString>("running");
    QTest::newRow("a count by another zone") << "ZoneBox";
    QTest::newRow("a count of the buttons") << "Button1";
}

void TestForm1PostsPerDay::zoneChangeDuringACountRecounts()
{
    QFETCH(QString, running);
    const QString path = write(QStringLiteral("recount.txt"), kExport);
    Windows w;
    w.open(path);
    w.press("PostsPerDayEntry");
    PostsPerDayWindow* postsPerDay = ActivePostsPerDay(w.form1);
    QVERIFY(postsPerDay);

    // The first count waits until the test lets it read; later ones read the file.
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    int opens = 0;
    w.fakes.opener.open = [&](const std::string& name) -> std::unique_ptr<DateSource> {
        if (opens++ > 0)
            return SourceOpener().Open(name);
        FakeSource::Options options;
        options.gate = opened;
        return FakeOpener::Bytes(std::make_unique<FakeSource>(kExport.toStdString(), options));
    };
    if (running == QLatin1String("Button1")) {
        w.box("Edit2")->setText(kFri);
        w.button("Button1")->click();
    } else {
        TypeZone(postsPerDay, QStringLiteral("UTC"), true);
    }
    QVERIFY(w.form1.IsCounting());

    TypeZone(postsPerDay, QStringLiteral("+0530"), true);
    gate.set_value();
    auto* table = postsPerDay->findChild<QTableView*>(QStringLiteral("DayTable"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.form1.IsCounting() && table->model()->rowCount() > 0, 10000);
    QCOMPARE(opens, 2);
    QCOMPARE(Copied(postsPerDay),
             Counter({QStringLiteral("--days"), QStringLiteral("--zone"), QStringLiteral("+0530"), path}));
    if (running == QLatin1String("Button1"))
        QCOMPARE(w.box("Edit4")->text(), QStringLiteral("4"));
    QVERIFY(w.errorBoxes().empty());
}

void TestForm1PostsPerDay::postsPerDayBesideTheMainWindow()
{
    Windows w;
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    w.open(write(QStringLiteral("beside.txt"), kExport));
    w.press("PostsPerDayEntry");
    auto* postsPerDay = w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
    QVERIFY(postsPerDay && postsPerDay->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(postsPerDay));
    const QRect screen = w.form1.screen()->availableGeometry();
    QVERIFY(screen.contains(postsPerDay->frameGeometry()));
    // The main window's boxes stay in view, and all of Posts per Day shows
    // without scrolling where a side has room for that.
    QVERIFY2(!postsPerDay->frameGeometry().intersects(w.form1.frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 at %3,%4").arg(postsPerDay->width()).arg(postsPerDay->height())
                            .arg(postsPerDay->x()).arg(postsPerDay->y())));
    const QSize whole = postsPerDay->WholeSize();
    const QRect mainWindow = w.form1.frameGeometry();
    if (std::max(screen.right() - mainWindow.right(), mainWindow.left() - screen.left()) - 8 >= whole.width())
        QVERIFY2(postsPerDay->width() >= whole.width() && postsPerDay->height() >= whole.height(),
                 qPrintable(QStringLiteral("%1x%2 for %3x%4").arg(postsPerDay->width()).arg(postsPerDay->height())
                                .arg(whole.width()).arg(whole.height())));
    // It is made small enough to open whole beside the main window on the
    // smallest screen where that can be: 1920x1080 at a scale of 2, with a
    // window manager's frame.
    const QMargins frame(2, 24, 2, 2);
    const QRect wideAtTwo(0, 0, 1920 / 2, 1080 / 2);
    const QRect mainAtTwo(QPoint(389, 112), w.form1.size().grownBy(frame));
    const QRect place = PlaceBeside(std::vector<QRect>{wideAtTwo}, mainAtTwo, postsPerDay->sizeHint().grownBy(frame),
                                    whole.grownBy(frame), postsPerDay->minimumSize().grownBy(frame));
    QVERIFY2(place.width() >= whole.grownBy(frame).width() && place.height() >= whole.grownBy(frame).height(),
             qPrintable(QStringLiteral("%1x%2 for %3x%4").arg(place.width()).arg(place.height())
                            .arg(whole.width()).arg(whole.height())));

    // Another file refreshes it where it is, and the keys stay with the main window.
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    w.fakes.chooser.answers.push_back(write(QStringLiteral("beside2.txt"), kExport));
    QTest::keyClick(&w.form1, Qt::Key_O, Qt::ControlModifier);
    w.waitForCount();
    QCOMPARE(QApplication::activeWindow(), &w.form1);
    QCOMPARE(QApplication::focusWidget(), w.box("Edit2"));

    // A day picked there brings the main window forward with its boxes filled.
    QApplication::setActiveWindow(postsPerDay);
    QVERIFY(QTest::qWaitForWindowActive(postsPerDay));
    auto* table = postsPerDay->findChild<QTableView*>(QStringLiteral("DayTable"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
    QCOMPARE(w.box("Edit2")->text(), kFri);
    QTRY_COMPARE(QApplication::activeWindow(), &w.form1);
}

void TestForm1PostsPerDay::postsPerDayTellsOfAFileMisnamedCompressed()
{
    // A gzip file whose magic number was damaged is text, counted as such, and said so.
    Windows w;
    w.open(write(QStringLiteral("export.txt.gz"), kExport));
    w.press("PostsPerDayEntry");
    auto* postsPerDay = w.form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
    QVERIFY(postsPerDay && postsPerDay->isVisible());
    auto* note = postsPerDay->findChild<QLabel*>(QStringLiteral("Note"));
    QVERIFY2(note->text().startsWith(QLatin1String("export.txt.gz: counted as plain text: the name says gzip, but "
                                                   "the file holds no gzip, bzip2, xz or zstd stream.\n")),
             qPrintable(note->text()));
    QCOMPARE(postsPerDay->findChild<QTableView*>(QStringLiteral("DayTable"))->model()->rowCount(), 3);

    // A file named for what it holds is told nothing of the kind.
    w.open(write(QStringLiteral("export.txt"), kExport));
    w.waitForCount();
    QVERIFY2(!note->text().contains(QLatin1String("plain text")), qPrintable(note->text()));
}


void TestForm1PostsPerDay::postsPerDayCountsPostsAsTheCounterDoes()
{
    // A quoted Date line, a message delivered twice and one without a Date:
    // the posts differ from the date lines on every count.
    const QString path = write(QStringLiteral("list.mbox"),
                               "From a Fri Apr  6 10:00:00 2001\nDate: Fri, 06 Apr 2001 10:00:00 +0100\n"
                               "Message-ID: <1@x>\n\nquoted:\nDate: Thu, 05 Apr 2001 23:30:00 +0100\n\n"
                               "From b Fri Apr  6 23:30:00 2001\nDate: Fri, 06 Apr 2001 23:30:00 -0400\n"
                               "Message-ID: <2@x>\n\nText.\n\n"
                               "From c Sat Apr  7 10:00:00 2001\nSubject: no date\n\nText.\n\n"
                               "From a Fri Apr  6 10:00:00 2001\nDate: Fri, 06 Apr 2001 10:00:00 +0100\n"
                               "Message-ID: <1@x>\n\nagain\n");
    Windows w;
    w.open(path);
    w.press("PostsPerDayEntry");
    PostsPerDayWindow* postsPerDay = ActivePostsPerDay(w.form1);
    QVERIFY(postsPerDay);
    const QString lines = Counter({QStringLiteral("--days"), path});
    QCOMPARE(Copied(postsPerDay), lines);

    // Chosen by the keyboard: Alt+C goes to the box, Down picks posts.
    auto* counted = postsPerDay->findChild<QComboBox*>(QStringLiteral("CountedBox"));
    QTest::keyClick(postsPerDay, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(counted->hasFocus());
    QTest::keyClick(counted, Qt::Key_Down);
    w.waitForCount();
    const QString posts = Counter({QStringLiteral("--days"), QStringLiteral("--posts"), path});
    QVERIFY(posts != lines);
    QCOMPARE(Copied(postsPerDay), posts);
    const QString note = postsPerDay->findChild<QLabel*>(QStringLiteral("Note"))->text();
    QVERIFY2(note.contains(QStringLiteral("1 article has no Date field")) &&
                 note.contains(QStringLiteral("1 copy of a post counted before")) &&
                 note.contains(QStringLiteral("2 post(s) with a Date field")),
             qPrintable(note));

    TypeZone(postsPerDay, QStringLiteral("UTC"), true);
    w.waitForCount();
    QCOMPARE(Copied(postsPerDay), Counter({QStringLiteral("--days"), QStringLiteral("--posts"), QStringLiteral("--zone"),
                                          QStringLiteral("UTC"), path}));

    // Back to date lines: the box's list opened by a click, its first entry taken with Up and Enter.
    QTest::mouseClick(counted, Qt::LeftButton);
    QAbstractItemView* list = counted->view();
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    w.waitForCount();
    QCOMPARE(Copied(postsPerDay),
             Counter({QStringLiteral("--days"), QStringLiteral("--zone"), QStringLiteral("UTC"), path}));
    QVERIFY(w.errorBoxes().empty());
}

QTEST_MAIN(TestForm1PostsPerDay)
#include "TestForm1PostsPerDay.moc"
