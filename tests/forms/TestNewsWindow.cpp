// The main window counting what is not an export file: a group on a news
// server (the Open Newsgroup dialog, the question for a user name and
// password, progress in articles, every failure in the error box) and a
// folder of messages (Open Folder, a drop, the command line). The tests
// against servers take them from the environment that news_window_test.py
// sets up: a real news server (INN) and hostile ones.

#include <sys/socket.h>

#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "ByteSource.h"
#include "CountRunner.h"
#include "FakeCollaborators.h"
#include "FakeSource.h"
#include "NewsError.h"
#include "NewsGroupDialog.h"
#include "NewsGroupSource.h"
#include "NewsLoginDialog.h"
#include "PostsPerDayWindow.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

// Date lines of several days and layouts, and one that names no day.
const std::string kDates = "Date: Thu, 05 Apr 2001 22:59:00 +0100\n"
                           "Date: Thu, 05 Apr 2001 23:30:00 +0100\n"
                           "Date: Fri, 6 Apr 2001 00:15:00 +0100\n"
                           "Date: Fri, 06 Apr 2001 10:00:00 +0100\n"
                           "Date: 06 Apr 2001 09:30:00 GMT\n"
                           "Date: Fri Apr  6 23:10:00 2001\n"
                           "Date: Sat, 07 Apr 2001 08:00:00 +0100\n"
                           "Date: sometime\n";

// kDates holds two lines of kThu, 22:59 and 23:30, four of kFri, 00:15, 10:00, 09:30 GMT and
// 23:10, one of the Saturday and one without a day. The 4 that many tests expect for kFri comes
// from there, so a change to kDates changes those numbers too.
const QString kFri = QStringLiteral("Fri, 06 Apr 2001");
const QString kThu = QStringLiteral("Thu, 05 Apr 2001");

// NewsAddress is filled in field by field, so a test states host, port, security and group on one
// line and nothing is derived from the port or the other way round.
NewsAddress Address(const std::string& host, std::uint16_t port, NewsAddress::Security security,
                    const std::string& group)
{
    NewsAddress address;
    address.host = host;
    address.port = port;
    address.security = security;
    address.group = group;
    return address;
}

// Splits the "user/password" notation of the data tables at the first slash: "ann/secret" gives
// the user "ann" and the password "secret". A further slash stays in the password. The text must
// hold a slash: without one, indexOf gives -1 and both halves are the whole text.
NewsCredentials Login(const QString& text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    return {text.left(slash).toStdString(), text.mid(slash + 1).toStdString()};
}

// The reverse of Login, for comparison with the data tables: credentials become "user/password",
// and their absence the word "none", so that an expected absence can be told from empty strings.
QString Shown(const std::optional<NewsCredentials>& credentials)
{
    return credentials ? QString::fromStdString(credentials->user + "/" + credentials->password)
                       : QStringLiteral("none");
}

// The main window as the program makes it, with a test in the person's place.
struct Windows {
    // Must stay the first member: form1 is built from its collaborators, and members are built in
    // the order they are declared. It is also destroyed last, after the window that uses it.
    Fakes fakes;
    TForm1 form1;
    TForm3 form3;
    TForm2 form2;

    // The main window gets its other two windows as pointers after it is built, while this struct
    // owns all three.
    Windows() : form1(fakes.collaborators())
    {
        form1.SetHelpWindow(&form3);
        form1.SetWarningWindow(&form2);
    }

    // Finds a box by its object name, such as Edit2 for the day or Edit4 for the result. A name
    // that no box has gives null, which the callers do not check.
    QLineEdit* box(const char* name) const { return form1.findChild<QLineEdit*>(name); }
    // A long count shows its progress at once rather than after a second.
    void showProgressAtOnce() { form1.findChild<CountRunner*>()->SetProgressDelay(std::chrono::milliseconds(0)); }
    QAction* action(const char* name) const { return form1.findChild<QAction*>(name); }
    const std::vector<FakePresenter::Box>& errorBoxes() const { return fakes.presenter.errorBoxes; }

    // Opens the group as Open Newsgroup does, and waits until it is open, or
    // has failed to open.
    void openGroup(const NewsAddress& address, std::optional<NewsCredentials> credentials = std::nullopt)
    {
        // The name is copied before the credentials are moved into the choice below. The choice
        // carries it apart from them, because a person may give a name without a password; a test
        // of that case has to build its own Choice.
        const std::string user = credentials ? credentials->user : std::string();
        // The answer has to be queued before the entry is triggered, since the fake chooser hands
        // it over in place of a person at the dialog.
        fakes.groupChooser.answers.push_back(NewsGroupDialog::Choice{address, user, std::move(credentials)});
        action("OpenNewsgroupEntry")->trigger();
        waitForCount();
    }
    // Unlike openGroup, this does not wait. With Posts per Day open, opening a file starts a
    // count, so callers in that state call waitForCount afterwards.
    void openFile(const QString& path)
    {
        fakes.chooser.answers.push_back(path);
        action("OpenFile1")->trigger();
    }
    // Counts run on a worker; this waits for the one started, if any, and
    // those that follow it.
    void waitForCount()
    {
        // The spy's wait runs the event loop, which the worker's results need to reach the window.
        // The state is checked again after each signal, because one count may be followed by
        // another. A wait of two minutes without a signal fails the test, but QVERIFY leaves only
        // this function: the caller runs on with the failure recorded.
        QSignalSpy finished(&form1, &TForm1::CountFinished);
        while (form1.IsCounting())
            QVERIFY(finished.wait(120000));
    }
    // Counts through the boxes and buttons as a person would. Without a previous day it presses
    // Button1, with one Button4. Both day boxes are written every time, so a previous day from an
    // earlier call cannot linger. A count that fails or is cancelled gives an empty text.
    QString count(const QString& day, const QString& previous = QString())
    {
        box("Edit2")->setText(day);
        box("Edit3")->setText(previous);
        form1.findChild<QPushButton*>(previous.isEmpty() ? "Button1" : "Button4")->click();
        waitForCount();
        return box("Edit4")->text();
    }
    // Posts per Day's days as Copy as CSV copies them.
    QString days()
    {
        // Triggering the entry counts again even when the window is already open, so each call
        // reads the source anew.
        action("PostsPerDayEntry")->trigger();
        waitForCount();
        auto* postsPerDay = form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
        // A count that failed leaves the window unmade or hidden. The text returned then cannot be
        // mistaken for a list of days, and failingServersReachTheErrorBox expects exactly this
        // text.
        if (!postsPerDay || !postsPerDay->isVisible())
            return QStringLiteral("(no Posts per Day)");
        // Cleared first, so that a copy that did not happen gives an empty text and not the days
        // of an earlier call.
        QApplication::clipboard()->clear();
        postsPerDay->findChild<QPushButton*>(QStringLiteral("CopyButton"))->click();
        return QApplication::clipboard()->text();
    }
    // The note above or below the days, read without starting a count. It is a null text as long
    // as Posts per Day has not been opened.
    QString postsPerDayNote() const
    {
        auto* postsPerDay = form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
        return postsPerDay ? postsPerDay->findChild<QLabel*>(QStringLiteral("Note"))->text() : QString();
    }
};

// A group that asks for a user name and password as a server does, in the
// order of requests, before it gives its date lines: what it was given is
// kept in sent. It waits for gate, if given, once it has asked.
class AskingSource : public DateSource {
public:
    // The record of what was sent is shared with the test, because the source itself is handed to
    // the program and may be gone when the test looks at the record.
    AskingSource(NewsCredentialSource credentials, std::vector<NewsCredentialRequest> requests,
                 std::shared_ptr<std::vector<std::optional<NewsCredentials>>> sent, std::shared_future<void> gate)
        : credentials_(std::move(credentials)), requests_(std::move(requests)), sent_(std::move(sent)),
          gate_(std::move(gate)), dates_(kDates)
    {
    }

    SourceNotes Scan(DateLineAccumulator& accumulator, const ScanControl& control) override
    {
        // Each request is copied, so that the stop token set on it stays out of the stored list.
        for (NewsCredentialRequest request : requests_) {
            // The tests write their requests down before any count exists and leave the stop token
            // empty; the token of the running scan goes in here, so that a question can be ended
            // together with its count.
            request.stop = control.stop;
            // The answer is recorded only if the call returns. When the person cancels, it does
            // not return normally, so nothing is added and the scan ends here: the row "cancelled"
            // expects an empty list. The list is written on the worker without a lock, so tests
            // read it after the count is over.
            sent_->push_back(credentials_(request));
        }
        // A default-made future has no state, and waiting on it is undefined, hence the check.
        // Tests that need no gate pass such a future.
        if (gate_.valid())
            gate_.wait();
        // The dates go through the same reader as an export file, so a group's count can be
        // compared with a file's.
        return ExportSource(dates_).Scan(accumulator, control);
    }

private:
    // Comes from the settings the window passes to the opener, so calling it runs the window's own
    // handling of logins, with the fake asker in the person's place.
    NewsCredentialSource credentials_;
    std::vector<NewsCredentialRequest> requests_;
    std::shared_ptr<std::vector<std::optional<NewsCredentials>>> sent_;
    std::shared_future<void> gate_;
    FakeSource dates_;
};

// A group read an article at a time, whose progress counts articles; it waits
// for gate halfway.
class ArticlesSource : public DateSource {
public:
    // Also the expected result of the count, since every article is dated on the same Friday.
    static constexpr int kArticles = 100;

    explicit ArticlesSource(std::shared_future<void> gate) : gate_(std::move(gate)) {}

    SourceNotes Scan(DateLineAccumulator& accumulator, const ScanControl& control) override
    {
        for (std::int64_t done = 0; done < kArticles;) {
            // With 100 articles the wait comes when 50 are done and reported, so the progress
            // stands at "50 of 100" until the test opens the gate. Once opened, the gate stays
            // open.
            if (done == kArticles / 2)
                gate_.wait();
            // Looked at once per article, after the gate: a stop asked for during the wait takes
            // effect when the gate opens. The exception is how a source tells that it was
            // cancelled rather than finished.
            if (control.stop.stop_requested())
                throw ScanCancelled();
            // The field's value is given without its "Date: " name, as it comes from a server's
            // overview and not from a line of an export.
            AddDateField(accumulator, "Fri, 06 Apr 2001 10:00:00 +0100");
            ++done;
            // The callback is optional, and calling an empty one would throw.
            if (control.progress)
                control.progress({done, kArticles, ScanProgress::Unit::Articles});
        }
        return {};
    }

private:
    std::shared_future<void> gate_;
};

// A loopback port that nothing listens on.
std::uint16_t ClosedPort()
{
    // Binding to port 0 lets the system choose a free port, and getsockname tells which one it
    // chose. The socket never listens and is closed again, so that a connection to the port is
    // refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Holds the size of the buffer on the way in and the size of the address on the way out of
    // getsockname.
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        qFatal("cannot find a free port");
    ::close(fd);
    // The port comes in network byte order and has to be turned into the host's.
    return ntohs(address.sin_port);
}

// A port that news_window_test.py named, or 0 when the test runs without it.
std::uint16_t PortFromTest(const char* name)
{
    // A variable that is unset or holds no number reads as 0, which no server listens on, so the
    // tests can take 0 as the sign to skip.
    return static_cast<std::uint16_t>(qEnvironmentVariableIntValue(name));
}

// The texts of every box and label of the program's windows, shown or not:
// where a password must never be. Password boxes are left out, which hide
// what they hold.
QStringList WindowTexts()
{
    QStringList texts;
    // Covers all widgets that exist, including those of hidden windows, so a test has to look
    // while its Windows object is alive.
    for (QWidget* widget : QApplication::allWidgets()) {
        // Boxes with any other echo mode are passed over, so a password box switched to normal
        // echo would be read and caught here.
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && edit->echoMode() == QLineEdit::Normal)
            texts << edit->text();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        // Tool tips are included because some labels carry their full text there, such as the
        // "Doing" label of the progress and the note on the cache.
        texts << widget->windowTitle() << widget->toolTip();
    }
    return texts;
}

}  // namespace

// Each slot is a test, and one ending in _data fills the rows for the test of the same name.
// Nearly all state is made anew in each test through Windows or a dialog; what they share is the
// temporary folder, the clipboard, the environment and the current folder. A test that depends on
// one of these sets it itself.
class TestNewsWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots, and runs none of them if it fails.
    void initTestCase();

    void groupDialogReadsTheBoxes_data();
    void groupDialogReadsTheBoxes();
    void groupDialogKeepsNoPassword();
    void loginDialogHidesThePassword();
    void loginDialogWaitsForThePassword();
    void newDialogsFitTheScreen();

    void groupShownByNameAndServer_data();
    void groupShownByNameAndServer();
    void groupCountsAsTheExportOfItsDates();
    void loginsAnswerTheServer_data();
    void loginsAnswerTheServer();
    void loginIsKeptForTheRun();
    void progressCountsArticles();
    void progressStaysOutOfTheLoginsWay();

    void failingServersReachTheErrorBox_data();
    void failingServersReachTheErrorBox();
    void openingAGroupLeavesWhatWasOpenUntilItIsOpen_data();
    void openingAGroupLeavesWhatWasOpenUntilItIsOpen();
    void stalledServerIsCancelledAtOnce();

    void realServer_data();
    void realServer();
    void realServerPostsPerDay();
    void realServerWithAnUntrustedCertificate();
    void cacheOthersMayWriteIsSaidAndLeftAlone();

    void folderCountsAsTheExportOfItsMessages_data();
    void folderCountsAsTheExportOfItsMessages();
    void openFolderDialogChoosesFolders();

private:
    // Takes a path relative to the temporary folder or an absolute one, and gives back the full
    // path.
    QString write(const QString& name, const QByteArray& content);
    // The address of the real server of the test, or nothing (the test skips).
    std::optional<NewsAddress> realGroup(const std::string& group, bool secure);

    // One folder for the whole run, removed with this object. A file written again under the same
    // name replaces the one before, as "open.txt" does from row to row.
    QTemporaryDir dir_;
};

void TestNewsWindow::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("The Tallywick"));
    // Every path made by write lies in this folder, so without it the tests could not go on.
    QVERIFY(dir_.isValid());
}

QString TestNewsWindow::write(const QString& name, const QByteArray& content)
{
    // The folder tests pass absolute paths that they have put together themselves; the others pass
    // plain names.
    const QString path = QDir::isAbsolutePath(name) ? name : dir_.filePath(name);
    // Makes the folders on the way, which is how the cur, new and tmp folders of a Maildir come to
    // exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure as well. It ends the whole run, because a test with half a
    // file would report a misleading count. What is still buffered is written when the file is
    // closed on return.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Besides giving the address, this changes the environment so that the test server's certificate
// is trusted. A test that wants it untrusted has to remove the variable after this call, not
// before.
std::optional<NewsAddress> TestNewsWindow::realGroup(const std::string& group, bool secure)
{
    if (qEnvironmentVariableIsEmpty("TALLYWICK_TEST_NEWS_HOST"))
        return std::nullopt;
    qputenv("TALLYWICK_CA_FILE", qgetenv("TALLYWICK_TEST_NEWS_CA"));
    // Each kind of connection has a port variable of its own. The port for TLS expects the
    // handshake at once, while the other begins in plain text and is upgraded.
    return Address(qEnvironmentVariable("TALLYWICK_TEST_NEWS_HOST").toStdString(),
                   PortFromTest(secure ? "TALLYWICK_TEST_NEWS_TLS_PORT" : "TALLYWICK_TEST_NEWS_PORT"),
                   secure ? NewsAddress::Security::Tls : NewsAddress::Security::StartTlsWhereOffered, group);
}

// One table serves both outcomes: the column "address" holds either the four parts joined by
// blanks or the problem text. With port 0 the dialog's own choice is checked, 563 when secure and
// 119 when not.
void TestNewsWindow::groupDialogReadsTheBoxes_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");  // 0: as the dialog sets it
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("address");  // host, port, security, group; or the problem shown
    QTest::addColumn<QString>("credentials");

    const QString none = QStringLiteral("none");
    QTest::newRow("secure") << "news.example.com" << 0 << "comp.lang.c" << true << "" << ""
                            << "news.example.com 563 TLS comp.lang.c" << none;
    // The blanks around the server and the group must be gone from the address that comes out.
    QTest::newRow("STARTTLS where offered") << " news.example.com " << 0 << " comp.lang.c " << false << "" << ""
                                            << "news.example.com 119 STARTTLS comp.lang.c" << none;
    QTest::newRow("a port of its own") << "news.example.com" << 1119 << "comp.lang.c" << false << "" << ""
                                       << "news.example.com 1119 STARTTLS comp.lang.c" << none;
    QTest::newRow("IPv6") << "::1" << 0 << "alt.test" << true << "" << "" << "::1 563 TLS alt.test" << none;
    QTest::newRow("with a user name and password") << "news.example.com" << 0 << "comp.lang.c" << true << "ann"
                                                   << "se cret" << "news.example.com 563 TLS comp.lang.c"
                                                   << "ann/se cret";
    // Kept from the last time, it is offered when the server asks.
    QTest::newRow("a user name alone") << "news.example.com" << 0 << "comp.lang.c" << true << "ann" << ""
                                       << "news.example.com 563 TLS comp.lang.c" << none;
    // Secure is false and the group is empty here, yet TLS, port 8563 and the group are expected:
    // all three have to come from the pasted address.
    QTest::newRow("a whole address in the server box")
        << "snews://news.example.com:8563/gmane.comp.lib.qt" << 0 << "" << false << "" << ""
        << "news.example.com 8563 TLS gmane.comp.lib.qt" << none;
    // From here on the rows are refused by the dialog, and the text is the one its "Problem" label
    // must show.
    QTest::newRow("a password without a user name")
        << "news.example.com" << 0 << "comp.lang.c" << true << "" << "secret"
        << "Give the user name that goes with the password." << none;
    QTest::newRow("a group in the server box") << "news.example.com/comp.lang.c" << 0 << "comp.lang.c" << true
                                               << "" << "" << "The server's name holds a character that no host "
                                                              "name has." << none;
    QTest::newRow("a blank in the group") << "news.example.com" << 0 << "comp lang" << true << "" << ""
                                          << "The group's name holds a character that no group's name has." << none;
    QTest::newRow("an article, not a group") << "news.example.com" << 0 << "<1@example.com>" << true << "" << ""
                                             << "The address names an article, not a group." << none;
}

void TestNewsWindow::groupDialogReadsTheBoxes()
{
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, group);
    QFETCH(bool, secure);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, address);
    QFETCH(QString, credentials);

    NewsGroupDialog dialog;
    dialog.show();
    auto* serverBox = dialog.findChild<QLineEdit*>(QStringLiteral("Server"));
    // Typed key by key, so that the box also emits textEdited, which setText does not do.
    QTest::keyClicks(serverBox, server);
    // Ticked before the port is set, because the port the dialog offers depends on this box. The
    // other way round, a port of the row's own could be replaced by 563 or 119.
    dialog.findChild<QCheckBox*>(QStringLiteral("Secure"))->setChecked(secure);
    if (port != 0)
        dialog.findChild<QSpinBox*>(QStringLiteral("Port"))->setValue(port);
    auto* groupBox = dialog.findChild<QLineEdit*>(QStringLiteral("Group"));
    // Leaving the server box, as the person does, reads an address pasted there.
    groupBox->setFocus();
    // Emitted by hand, because a box notices that it lost the focus only in an active window, and
    // nothing here waits for that.
    emit serverBox->editingFinished();
    // An empty group leaves the box as it is. Writing the empty text would wipe out the group that
    // a pasted address has just put there.
    if (!group.isEmpty())
        groupBox->setText(group);
    dialog.findChild<QLineEdit*>(QStringLiteral("UserName"))->setText(user);
    auto* passwordBox = dialog.findChild<QLineEdit*>(QStringLiteral("Password"));
    QCOMPARE(passwordBox->echoMode(), QLineEdit::Password);
    passwordBox->setText(password);
    auto* open = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
    // Holds for the bad rows as well: the button needs something in the boxes, and whether it
    // makes an address is told after the click.
    QVERIFY(open->isEnabled());
    open->click();

    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("Problem"));
    const std::optional<NewsGroupDialog::Choice> choice = dialog.TakeChoice();
    // No flag says which rows should fail, and none is needed. A good row refused by mistake
    // compares a problem text with an address here, and a bad row accepted by mistake does the
    // reverse below; both comparisons fail.
    if (!choice) {
        QVERIFY(dialog.isVisible());
        QVERIFY(problem->isVisible());
        QCOMPARE(problem->text(), address);
        return;
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const NewsAddress& chosen = choice->address;
    QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                 .arg(QString::fromStdString(chosen.host))
                 .arg(chosen.port)
                 .arg(chosen.security == NewsAddress::Security::Tls ? "TLS" : "STARTTLS",
                      QString::fromStdString(chosen.group)),
             address);
    // A name without a password gives no credentials, but the name itself is still passed on in
    // user, as the next check shows for the row "a user name alone".
    QCOMPARE(Shown(choice->credentials), credentials);
    QCOMPARE(QString::fromStdString(choice->user), user);
    // Handed over once.
    QVERIFY(!dialog.TakeChoice());
}

void TestNewsWindow::groupDialogKeepsNoPassword()
{
    NewsGroupDialog dialog;
    // Looked up before the dialog is shown, since its state before any input is the first thing
    // checked.
    auto* open = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
    // Nothing to open before a server and a group are named.
    QVERIFY(!open->isEnabled());
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("Server"))->setText(QStringLiteral("news.example.com"));
    // A server alone is not enough; the group box is still empty.
    QVERIFY(!open->isEnabled());
    dialog.findChild<QLineEdit*>(QStringLiteral("Group"))->setText(QStringLiteral("comp.lang.c"));
    dialog.findChild<QLineEdit*>(QStringLiteral("UserName"))->setText(QStringLiteral("ann"));
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("Password"));
    password->setText(QStringLiteral("secret"));
    open->click();
    // Taking the choice is part of the steps: the checks after it are about what the dialog keeps
    // once the choice has been handed over.
    QVERIFY(dialog.TakeChoice());
    // Shown again, it offers all but the password.
    QVERIFY(password->text().isEmpty());
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("UserName"))->text(), QStringLiteral("ann"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Group"))->text(), QStringLiteral("comp.lang.c"));

    // Cancelled, it chooses nothing and keeps no password either.
    dialog.show();
    // The same box is filled again, because closing by Cancel takes another way out of the dialog
    // than Open and has to clear the password too.
    password->setText(QStringLiteral("secret"));
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!dialog.TakeChoice());
    QVERIFY(password->text().isEmpty());
}

void TestNewsWindow::loginDialogHidesThePassword()
{
    NewsLoginDialog dialog;
    // The arguments are the server as it is shown, whether it refused the last credentials, and
    // the user name to offer, here none.
    dialog.Ask(QStringLiteral("news.example.com:563"), false, QString());
    auto* question = dialog.findChild<QLabel*>(QStringLiteral("Question"));
    QCOMPARE(question->text(), QStringLiteral("news.example.com:563 asks for a user name and password:"));
    auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("UserName"));
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("Password"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // OK needs both boxes filled, so it is checked with neither, with the name alone and with
    // both.
    QVERIFY(!ok->isEnabled());
    user->setText(QStringLiteral("ann"));
    QVERIFY(!ok->isEnabled());
    password->setText(QStringLiteral("secret"));
    QVERIFY(ok->isEnabled());
    QCOMPARE(Shown(dialog.Credentials()), QStringLiteral("ann/secret"));

    // The same dialog is asked a second time while "secret" is still in its box. Ask has to put in
    // the new name and empty the password, or the refused one would be offered again.
    dialog.Ask(QStringLiteral("news.example.com:563"), true, QStringLiteral("ann"));
    QCOMPARE(question->text(),
             QStringLiteral("news.example.com:563 refused the user name or password. Give them again:"));
    QCOMPARE(user->text(), QStringLiteral("ann"));
    QVERIFY(password->text().isEmpty());
}

void TestNewsWindow::loginDialogWaitsForThePassword()
{
    // Asked again with the user name given before, the focus on the
    // password: Enter does nothing until a password is typed.
    NewsLoginDialog dialog;
    dialog.Ask(QStringLiteral("news.example.com:563"), true, QStringLiteral("ann"));
    dialog.show();
    // Keys are sent to the widget with the focus, and there is none until a window is active, so
    // the test makes the dialog active and waits for that.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QLineEdit*>(QStringLiteral("Password")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // Rejected is also the result of a dialog that has not been closed yet, so this shows that
    // Enter did not accept it.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Shown(dialog.Credentials()), QStringLiteral("ann/secret"));
}

void TestNewsWindow::newDialogsFitTheScreen()
{
    // Each whole in the size it asks for, with room for a title bar that
    // this platform does not draw, on the smallest screen the program is
    // made for: 1366x768 at a scale of 2. A window's size in these pixels is
    // the same at every scale.
    constexpr int kTitleBar = 40;
    // This makes 683 by 384. With the 40 added for the title bar, a dialog may itself be at most
    // 344 high.
    const QSize screen(1366 / 2, 768 / 2);
    Windows w;
    w.form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form1));
    QList<QRect> shown;
    // Shows a dialog, notes its size and hides it again. A check that fails in here leaves only
    // this lambda, before or after the size is noted, so the number of sizes is checked at the end
    // as well.
    const auto look = [&](QDialog& dialog) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // expandedTo takes the larger of each side, so the two are equal only when the dialog is
        // at least as wide and as high as its hint. A dialog of 300 by 200 with a hint of 320 by
        // 180 would give 320 by 200 and fail.
        QCOMPARE(dialog.size(), dialog.size().expandedTo(dialog.sizeHint()));
        // Moving the top edge up by 40 makes the rectangle 40 higher and leaves its width alone.
        shown << dialog.frameGeometry().adjusted(0, -kTitleBar, 0, 0);
        dialog.hide();
    };
    // Runs when the window hands its dialog to the fake chooser, so the dialog measured is the one
    // the program really uses, with its own parent and settings.
    w.fakes.groupChooser.whenShown = [&](NewsGroupDialog& dialog) {
        look(dialog);
        // Saying why the boxes name no group, too.
        dialog.findChild<QLineEdit*>(QStringLiteral("Server"))->setText(QStringLiteral("news.example.com/x"));
        dialog.findChild<QLineEdit*>(QStringLiteral("Group"))->setText(QStringLiteral("comp.lang.c"));
        // The slash in the server's name is refused, so accept does not make a choice but fills
        // the "Problem" label. The dialog is then measured a second time with that text in it.
        dialog.accept();
        look(dialog);
    };
    // The fake answers as if the person cancelled, so that nothing is opened after the measuring.
    w.fakes.groupChooser.answers.push_back(std::nullopt);
    w.action("OpenNewsgroupEntry")->trigger();
    NewsLoginDialog login(&w.form1);
    // Asked as after a refusal, which is the longer of the dialog's two questions.
    login.Ask(QStringLiteral("news.example.com:563"), true, QStringLiteral("ann"));
    look(login);

    // Two sizes of the group dialog, without and with a problem, and one of the login dialog.
    QCOMPARE(shown.size(), 3);
    for (const QRect& dialog : shown)
        QVERIFY2(dialog.height() <= screen.height() && dialog.width() <= screen.width(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(dialog.width())
                                .arg(dialog.height())
                                .arg(screen.width())
                                .arg(screen.height())));
}

// The port is left out when it is the usual one for the kind of connection, which is why 119 is
// hidden with STARTTLS but shown with TLS. An IPv6 address is put in brackets, so that its colons
// stay apart from the one before the port.
void TestNewsWindow::groupShownByNameAndServer_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("shown");

    QTest::newRow("TLS, its usual port") << "news.example.com" << 563 << true << "comp.lang.c on news.example.com";
    QTest::newRow("STARTTLS, its usual port") << "news.example.com" << 119 << false
                                              << "comp.lang.c on news.example.com";
    QTest::newRow("a port of its own") << "news.example.com" << 119 << true << "comp.lang.c on news.example.com:119";
    QTest::newRow("IPv6") << "::1" << 1119 << false << "comp.lang.c on [::1]:1119";
}

void TestNewsWindow::groupShownByNameAndServer()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, secure);
    QFETCH(QString, shown);

    Windows w;
    // Reaching the group succeeds at once without any network, so the test is about what the
    // window shows after that.
    w.fakes.opener.reachGroup = [](const NewsAddress&, const NewsSettings&, const ScanControl&) {};
    // A file is opened and the boxes are filled first, because boxes that were empty all along
    // would not show that opening a group clears them.
    w.openFile(write(QStringLiteral("before.txt"), QByteArray::fromStdString(kDates)));
    w.box("Edit2")->setText(kFri);
    w.box("Edit3")->setText(kThu);
    w.box("Edit4")->setText(QStringLiteral("7"));
    w.openGroup(Address(host.toStdString(), static_cast<std::uint16_t>(port),
                        secure ? NewsAddress::Security::Tls : NewsAddress::Security::StartTlsWhereOffered,
                        "comp.lang.c"),
                NewsCredentials{"ann", "secret"});

    QCOMPARE(w.box("Edit1")->text(), shown);
    for (const char* name : {"Edit2", "Edit3", "Edit4"})
        QVERIFY2(w.box(name)->text().isEmpty(), name);
    // A file and a group exclude each other: with a group open the file name is empty, and
    // GetNewsGroup gives the group.
    QVERIFY(w.form1.GetNewsFileName().empty());
    QVERIFY(w.form1.GetNewsGroup());
    QVERIFY(w.action("PostsPerDayEntry")->isEnabled());
    QVERIFY(!WindowTexts().join(QLatin1Char('\n')).contains(QLatin1String("secret")));
    // A cancelled Open Newsgroup changes nothing.
    w.fakes.groupChooser.answers.push_back(std::nullopt);
    w.action("OpenNewsgroupEntry")->trigger();
    QCOMPARE(w.box("Edit1")->text(), shown);
    QVERIFY(w.form1.GetNewsGroup());
}

void TestNewsWindow::groupCountsAsTheExportOfItsDates()
{
    Windows w;
    const QString file = write(QStringLiteral("dates.txt"), QByteArray::fromStdString(kDates));
    // The file is counted first and its three results are kept as the measure for the group, which
    // gets the very same lines.
    w.openFile(file);
    const QString fri = w.count(kFri);
    const QString eleven = w.count(kFri, kThu);
    const QString days = w.days();
    QCOMPARE(fri, QStringLiteral("4"));

    std::vector<NewsAddress> asked;
    std::vector<NewsSettings> settings;
    // Replaces the opener's answer for groups and notes the address and settings of each call. The
    // vectors are local, so they are filled while counts run and read after waitForCount.
    w.fakes.opener.openGroup = [&](const NewsAddress& address, const NewsSettings& with) {
        asked.push_back(address);
        settings.push_back(with);
        return FakeOpener::Bytes(std::make_unique<FakeSource>(kDates));
    };
    const NewsAddress group = Address("news.example.com", 563, NewsAddress::Security::Tls, "comp.lang.c");
    w.openGroup(group);
    // Posts per Day, still open, shows the group's days at once.
    w.waitForCount();
    // All eight lines of kDates are reported, including "Date: sometime", which belongs to no day.
    QVERIFY(w.postsPerDayNote().contains(QLatin1String("8 date line(s)")));
    QCOMPARE(w.count(kFri), fri);
    QCOMPARE(w.count(kFri, kThu), eleven);
    QCOMPARE(w.days(), days);
    QVERIFY(w.errorBoxes().empty());

    // One for Posts per Day, which counts as soon as the group is open, two for the counts by day
    // and one for the second call of days. Each count opens the group anew instead of keeping an
    // open source.
    QCOMPARE(asked.size(), std::size_t{4});
    QCOMPARE(asked.front().Server(), group.Server());
    QCOMPARE(asked.front().group, group.group);
    // The window's settings: its own credentials, never ~/.netrc's; the cache.
    QVERIFY(settings.front().credentials);
    QVERIFY(!settings.front().cacheFolder.empty());
    // The three counts of the file. Openings of the group do not go into this list; they are noted
    // in asked.
    QVERIFY(w.fakes.opener.opened.size() == 3);

    // And back to the file.
    w.openFile(file);
    w.waitForCount();
    QVERIFY(!w.form1.GetNewsGroup());
    QCOMPARE(w.count(kFri), fri);
    // Still four: with the file open, neither Posts per Day nor the count goes to the group.
    QCOMPARE(asked.size(), std::size_t{4});
}

void TestNewsWindow::loginsAnswerTheServer_data()
{
    // A request: "offer" (the server takes credentials), "demand" (it will
    // not go on without them), "refuse" (it refused the last ones).
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("withGroup");  // given with the group: "user/password", or ""
    QTest::addColumn<QStringList>("person");  // the person's answers: "user/password", or "" to cancel
    QTest::addColumn<QStringList>("sent");    // what the server got for each request
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("usersOffered");

    const QString asks = QStringLiteral("news.example.com:563 asks for a user name and password:");
    const QString refused = QStringLiteral("news.example.com:563 refused the user name or password. Give them again:");
    // An offer alone must not bring up the dialog. The server is told that there are no
    // credentials and may go on without them.
    QTest::newRow("offered, none given") << QStringList{"offer"} << "" << QStringList{} << QStringList{"none"}
                                         << QStringList{} << QStringList{};
    QTest::newRow("offered, given with the group") << QStringList{"offer"} << "ann/secret" << QStringList{}
                                                   << QStringList{"ann/secret"} << QStringList{} << QStringList{};
    QTest::newRow("demanded, none given") << QStringList{"offer", "demand"} << "" << QStringList{"ann/secret"}
                                          << QStringList{"none", "ann/secret"} << QStringList{asks}
                                          << QStringList{""};
    QTest::newRow("demanded, given with the group") << QStringList{"demand"} << "ann/secret" << QStringList{}
                                                    << QStringList{"ann/secret"} << QStringList{} << QStringList{};
    QTest::newRow("refused, given again") << QStringList{"offer", "refuse"} << "ann/wrong"
                                          << QStringList{"ann/secret"} << QStringList{"ann/wrong", "ann/secret"}
                                          << QStringList{refused} << QStringList{"ann"};
    // The second question offers "bob" and not "ann": the name offered is the one tried last, not
    // the one given with the group.
    QTest::newRow("refused twice") << QStringList{"offer", "refuse", "refuse"} << "ann/wrong"
                                   << QStringList{"bob/other", "bob/third"}
                                   << QStringList{"ann/wrong", "bob/other", "bob/third"}
                                   << QStringList{refused, refused} << QStringList{"ann", "bob"};
    // The list with one empty text means that the person is asked and cancels, whereas an empty
    // list means that no question is expected. Nothing is sent, since the request gets no answer.
    QTest::newRow("cancelled") << QStringList{"demand"} << "" << QStringList{""} << QStringList{}
                               << QStringList{asks} << QStringList{""};
    QTest::newRow("cancelled after a refusal") << QStringList{"offer", "refuse"} << "ann/wrong" << QStringList{""}
                                               << QStringList{"ann/wrong"} << QStringList{refused}
                                               << QStringList{"ann"};
}

void TestNewsWindow::loginsAnswerTheServer()
{
    QFETCH(QStringList, requests);
    QFETCH(QString, withGroup);
    QFETCH(QStringList, person);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, usersOffered);

    Windows w;
    const NewsAddress group = Address("news.example.com", 563, NewsAddress::Security::Tls, "comp.lang.c");
    std::vector<NewsCredentialRequest> asked;
    // "offer" sets neither flag, "demand" the first and "refuse" both, because a server that
    // refused credentials also will not go on without them. The empty braces at the end are the
    // stop token, which AskingSource fills in.
    for (const QString& request : requests)
        asked.push_back({group.host, group.port, group.Server(), request != QLatin1String("offer"),
                         request == QLatin1String("refuse"), {}});
    auto got = std::make_shared<std::vector<std::optional<NewsCredentials>>>();
    w.fakes.opener.openGroup = [&](const NewsAddress&, const NewsSettings& settings) {
        return std::make_unique<AskingSource>(settings.credentials, asked, got, std::shared_future<void>());
    };
    // The answers are queued in the order of the questions. An empty text becomes a cancelled
    // dialog.
    for (const QString& answer : person)
        w.fakes.loginAsker.answers.push_back(answer.isEmpty() ? std::nullopt
                                                              : std::optional<NewsCredentials>(Login(answer)));
    w.openGroup(group, withGroup.isEmpty() ? std::nullopt : std::optional<NewsCredentials>(Login(withGroup)));
    // Puts an old result in the box, so that a cancelled count has something to clear. Without it
    // an empty box would prove nothing.
    w.box("Edit4")->setText(QStringLiteral("7"));

    const QString count = w.count(kFri);

    QStringList gotShown;
    for (const auto& credentials : *got)
        gotShown << Shown(credentials);
    QCOMPARE(gotShown, sent);
    QCOMPARE(QStringList(w.fakes.loginAsker.questions.begin(), w.fakes.loginAsker.questions.end()), questions);
    QCOMPARE(QStringList(w.fakes.loginAsker.usersOffered.begin(), w.fakes.loginAsker.usersOffered.end()),
             usersOffered);
    // A person who cancels stops the count: no result and no error.
    const bool cancelled = person.contains(QString());
    QCOMPARE(count, cancelled ? QString() : QStringLiteral("4"));
    QVERIFY(w.errorBoxes().empty());
    QVERIFY(!w.form1.IsCounting());
}

void TestNewsWindow::loginIsKeptForTheRun()
{
    Windows w;
    const NewsAddress group = Address("news.example.com", 563, NewsAddress::Security::Tls, "comp.lang.c");
    // Differs from group in the port alone. That is enough to make it another server, for which
    // the login kept for port 563 must not be used.
    const NewsAddress other = Address("news.example.com", 8563, NewsAddress::Security::Tls, "comp.lang.c");
    auto got = std::make_shared<std::vector<std::optional<NewsCredentials>>>();
    w.fakes.opener.openGroup = [&](const NewsAddress& address, const NewsSettings& settings) {
        // Every count meets an offer and then a demand. In the first one the offer gets no
        // credentials and the demand brings up the question; after that the login kept is sent
        // with the offer already.
        const std::vector<NewsCredentialRequest> requests{
            {address.host, address.port, address.Server(), false, false, {}},
            {address.host, address.port, address.Server(), true, false, {}}};
        return std::make_unique<AskingSource>(settings.credentials, requests, got, std::shared_future<void>());
    };
    // Two answers for the whole test, one for each server. A question too many would use up the
    // second one early and show in the counts of questions below.
    w.fakes.loginAsker.answers = {NewsCredentials{"ann", "secret"}, NewsCredentials{"bob", "other"}};
    w.openGroup(group);
    QCOMPARE(w.count(kFri), QStringLiteral("4"));
    QCOMPARE(w.fakes.loginAsker.questions.size(), std::size_t{1});

    // Counted again, and as another group of the same server: no question.
    QCOMPARE(w.count(kFri, kThu), QStringLiteral("4"));
    // The group is another but the host and port are the same, and the login belongs to the server
    // and not to the group.
    w.openGroup(Address("news.example.com", 563, NewsAddress::Security::Tls, "comp.lang.lisp"));
    QCOMPARE(w.count(kFri), QStringLiteral("4"));
    QCOMPARE(w.fakes.loginAsker.questions.size(), std::size_t{1});
    QCOMPARE(Shown(got->back()), QStringLiteral("ann/secret"));

    // Chosen again with the user name the dialog keeps, and no password: the
    // password given stays.
    w.fakes.groupChooser.answers.push_back(NewsGroupDialog::Choice{group, "ann", std::nullopt});
    w.action("OpenNewsgroupEntry")->trigger();
    QCOMPARE(w.count(kFri), QStringLiteral("4"));
    QCOMPARE(w.fakes.loginAsker.questions.size(), std::size_t{1});
    QCOMPARE(Shown(got->back()), QStringLiteral("ann/secret"));

    // Another server is another question, which offers the user name given
    // with its group.
    w.fakes.groupChooser.answers.push_back(NewsGroupDialog::Choice{other, "bob", std::nullopt});
    w.action("OpenNewsgroupEntry")->trigger();
    QCOMPARE(w.count(kFri), QStringLiteral("4"));
    QCOMPARE(w.fakes.loginAsker.questions.size(), std::size_t{2});
    // The name kept for the first server, "ann", must not be offered here.
    QCOMPARE(w.fakes.loginAsker.usersOffered.back(), QStringLiteral("bob"));
    QCOMPARE(Shown(got->back()), QStringLiteral("bob/other"));
}

void TestNewsWindow::progressCountsArticles()
{
    Windows w;
    // Declared after the window, so it is destroyed before it. If a check ends the test early,
    // destroying the promise makes the future ready and frees the waiting worker before the window
    // goes.
    std::promise<void> gate;
    const std::shared_future<void> halfway = gate.get_future().share();
    w.fakes.opener.openGroup = [&](const NewsAddress&, const NewsSettings&) {
        return std::make_unique<ArticlesSource>(halfway);
    };
    w.openGroup(Address("news.example.com", 563, NewsAddress::Security::Tls, "comp.lang.c"));
    w.box("Edit2")->setText(kFri);
    w.showProgressAtOnce();
    // Pressed directly and not through count, which would wait for the end of a count that cannot
    // end before the gate is opened.
    w.form1.findChild<QPushButton*>("Button1")->click();

    // The articles read come with the progress after the count has begun.
    const QRegularExpression articles(QStringLiteral("^[1-9][0-9]* of 100 articles read$"));
    // Tried again and again while events are handled, since the progress may not be shown yet. The
    // window is tested for null before its bar is read.
    QTRY_VERIFY(ShownProgress(w.form1) &&
                articles.match(ShownProgress(w.form1)->findChild<QProgressBar*>()->format()).hasMatch());
    // The tool tip has the whole sentence, whatever room the label has for it.
    QCOMPARE(ShownProgress(w.form1)->findChild<QLabel*>(QStringLiteral("Doing"))->toolTip(),
             QStringLiteral("Counting the posts of comp.lang.c on news.example.com ..."));
    gate.set_value();
    w.waitForCount();
    QCOMPARE(w.box("Edit4")->text(), QStringLiteral("100"));
}

void TestNewsWindow::progressStaysOutOfTheLoginsWay()
{
    Windows w;
    w.form1.show();
    // Holds the source after its login is answered. Without it the eight date lines would be read
    // at once, and the progress might be gone before it could be seen.
    std::promise<void> gate;
    const std::shared_future<void> answered = gate.get_future().share();
    const NewsAddress group = Address("news.example.com", 563, NewsAddress::Security::Tls, "comp.lang.c");
    auto got = std::make_shared<std::vector<std::optional<NewsCredentials>>>();
    w.fakes.opener.openGroup = [&](const NewsAddress&, const NewsSettings& settings) {
        return std::make_unique<AskingSource>(
            settings.credentials,
            std::vector<NewsCredentialRequest>{{group.host, group.port, group.Server(), true, false, {}}}, got,
            answered);
    };
    // Starts as true, so that the test also fails if the question is never asked and the value
    // never set.
    bool progressWhileAsked = true;
    w.fakes.loginAsker.whileAsked = [&](NewsLoginDialog&) {
        // The progress is due while the person is asked.
        QCoreApplication::processEvents();
        progressWhileAsked = ShownProgress(w.form1) != nullptr;
    };
    w.showProgressAtOnce();
    w.fakes.loginAsker.answers.push_back(NewsCredentials{"ann", "secret"});
    w.openGroup(group);
    w.box("Edit2")->setText(kFri);
    // The count cannot finish before the gate opens, so count, which waits for the end, would
    // block here.
    w.form1.findChild<QPushButton*>("Button1")->click();

    QTRY_COMPARE_WITH_TIMEOUT(w.fakes.loginAsker.questions.size(), std::size_t{1}, 10000);
    QVERIFY(!progressWhileAsked);
    // Answered, the count goes on, and its progress is there to be seen and cancelled.
    QTRY_VERIFY(ShownProgress(w.form1));
    gate.set_value();
    w.waitForCount();
    QCOMPARE(w.box("Edit4")->text(), QStringLiteral("4"));
}

// In each message %1 stands for the port, which differs from run to run. The first row needs no
// server and runs everywhere; the others get port 0 without the script and are skipped.
void TestNewsWindow::failingServersReachTheErrorBox_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<bool>("opens");       // the server takes the group, and fails later
    QTest::addColumn<QString>("message");  // a pattern of the whole text

    QTest::newRow("connection refused") << "127.0.0.1" << int(ClosedPort()) << false << false
                                        << "127\\.0\\.0\\.1:%1: the connection was refused\\.";
    QTest::newRow("closes in the middle of a reply")
        << "127.0.0.1" << int(PortFromTest("TALLYWICK_TEST_CUT_PORT")) << false << true
        << "127\\.0\\.0\\.1:%1: closed the connection before it finished its reply\\.";
    QTest::newRow("a password over a plain connection")
        << "127.0.0.1" << int(PortFromTest("TALLYWICK_TEST_PLAIN_LOGIN_PORT")) << false << false
        << "127\\.0\\.0\\.1:%1: wants a user name and password, which go over TLS only: open it with a secure "
           "connection \\(TLS\\)";
    QTest::newRow("an untrusted certificate")
        << "localhost" << int(PortFromTest("TALLYWICK_TEST_UNTRUSTED_PORT")) << true << false
        << "localhost:%1: the server's certificate is not trusted \\(.+\\)";
}

void TestNewsWindow::failingServersReachTheErrorBox()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, secure);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    if (port == 0)
        QSKIP("needs the servers of news_window_test.py");
    // The environment lasts for the whole process, so a CA file set from outside or by realGroup
    // could decide whether a certificate is trusted.
    qunsetenv("TALLYWICK_CA_FILE");

    Windows w;
    const QString file = write(QStringLiteral("open.txt"), QByteArray::fromStdString(kDates));
    w.openFile(file);
    // The boxes are filled to show both outcomes: a failed opening must leave them alone, a
    // successful one clears them.
    w.box("Edit2")->setText(kFri);
    w.box("Edit3")->setText(kThu);
    w.box("Edit4")->setText(QStringLiteral("7"));
    w.openGroup(Address(host.toStdString(), static_cast<std::uint16_t>(port),
                        secure ? NewsAddress::Security::Tls : NewsAddress::Security::StartTlsWhereOffered,
                        "test.group"),
                NewsCredentials{"ann", "secret"});
    // The port goes in for %1, and the anchors make the pattern cover the whole text, so words
    // added before or after the message fail the test.
    const QRegularExpression expected(QRegularExpression::anchoredPattern(message.arg(port)));
    if (!opens) {
        // Reported as it is opened, and what was open stays open as it was.
        QCOMPARE(w.errorBoxes().size(), std::size_t{1});
        QVERIFY2(expected.match(w.errorBoxes().front().text).hasMatch(), qPrintable(w.errorBoxes().front().text));
        QCOMPARE(w.box("Edit1")->text(), QStringLiteral("open.txt"));
        QCOMPARE(w.form1.GetNewsFileName(), QFile::encodeName(file).toStdString());
        QVERIFY(!w.form1.GetNewsGroup());
        QCOMPARE(w.box("Edit2")->text(), kFri);
        QCOMPARE(w.box("Edit3")->text(), kThu);
        QCOMPARE(w.box("Edit4")->text(), QStringLiteral("7"));
        // The old file is not just still named but can still be counted.
        QCOMPARE(w.count(kFri), QStringLiteral("4"));
        // Credentials were given with the group, and a failure of the connection is no reason to
        // ask for others.
        QVERIFY(w.fakes.loginAsker.questions.empty());
        return;
    }
    QVERIFY(w.errorBoxes().empty());
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("test.group on 127.0.0.1:%1").arg(port));
    // Put in again, because opening the group has emptied the box. The count that fails must empty
    // it once more.
    w.box("Edit4")->setText(QStringLiteral("7"));
    const QString text = w.count(kFri, kThu);
    // Posts per Day fails the same way, and shows no days.
    const QString days = w.days();

    // One box from the count and one from Posts per Day; opening the group gave none.
    QCOMPARE(w.errorBoxes().size(), std::size_t{2});
    for (const FakePresenter::Box& box : w.errorBoxes()) {
        QVERIFY2(expected.match(box.text).hasMatch(), qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::Critical);
    }
    // Never a partial count, nor an older one.
    QCOMPARE(text, QString());
    QCOMPARE(days, QStringLiteral("(no Posts per Day)"));
    QVERIFY(w.fakes.loginAsker.questions.empty());
    QVERIFY(!w.form1.IsCounting());
}

// Each outcome is tried with and without a day typed in the meantime, since the two decide
// together what the day box holds at the end.
void TestNewsWindow::openingAGroupLeavesWhatWasOpenUntilItIsOpen_data()
{
    QTest::addColumn<bool>("reached");
    QTest::addColumn<QString>("typed");  // in the day box while the group opens
    QTest::newRow("reached") << true << QString();
    QTest::newRow("reached, a day typed meanwhile") << true << "Sat, 07 Apr 2001";
    QTest::newRow("not reached") << false << QString();
    QTest::newRow("not reached, a day typed meanwhile") << false << "Sat, 07 Apr 2001";
}

void TestNewsWindow::openingAGroupLeavesWhatWasOpenUntilItIsOpen()
{
    QFETCH(bool, reached);
    QFETCH(QString, typed);
    Windows w;
    w.form1.show();
    // The keys below go to the widget with the focus, which needs an active window.
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    w.openFile(write(QStringLiteral("open.txt"), QByteArray::fromStdString(kDates)));
    w.box("Edit2")->setText(kFri);
    w.box("Edit3")->setText(kThu);
    std::promise<void> gate;
    const std::shared_future<void> answered = gate.get_future().share();
    // The captures are copies, so that the function does not depend on the local variables of the
    // test while it runs for the window.
    w.fakes.opener.reachGroup = [answered, reached](const NewsAddress& address, const NewsSettings&,
                                                    const ScanControl&) {
        // Keeps the group in the state of being opened until the test has looked at the window and
        // typed into it.
        answered.wait();
        if (!reached)
            throw NewsError(address.Server(), "the server's certificate is not trusted (self-signed certificate)");
    };
    w.fakes.opener.openGroup = [](const NewsAddress&, const NewsSettings&) {
        return FakeOpener::Bytes(std::make_unique<FakeSource>(kDates));
    };
    const NewsAddress group = Address("news.example.com", 563, NewsAddress::Security::Tls, "comp.lang.c");
    w.fakes.groupChooser.answers.push_back(NewsGroupDialog::Choice{group, "", std::nullopt});
    // Triggered directly, because openGroup would wait for an opening that the gate is still
    // holding back.
    w.action("OpenNewsgroupEntry")->trigger();
    // Opening counts as counting, which is why waitForCount also waits for a group to be opened.
    QVERIFY(w.form1.IsCounting());
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("open.txt"));
    if (!typed.isEmpty()) {
        w.box("Edit2")->setFocus();
        // The day of the file is still in the box, and the typed day has to replace it rather than
        // be added to it.
        w.box("Edit2")->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), typed);
    }
    gate.set_value();
    w.waitForCount();

    if (reached) {
        QCOMPARE(w.box("Edit1")->text(), QStringLiteral("comp.lang.c on news.example.com"));
        QVERIFY(w.errorBoxes().empty());
        // The days of the file go; a day typed while the group opened stays.
        QCOMPARE(w.box("Edit2")->text(), typed);
        QCOMPARE(w.box("Edit3")->text(), QString());
        return;
    }
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    QCOMPARE(w.errorBoxes().front().text,
             QStringLiteral("news.example.com:563: the server's certificate is not trusted (self-signed certificate)"));
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("open.txt"));
    // After a failure the file's day is still there unless the person has typed over it, and the
    // untouched previous day stays as well.
    QCOMPARE(w.box("Edit2")->text(), typed.isEmpty() ? kFri : typed);
    QCOMPARE(w.box("Edit3")->text(), kThu);
    QCOMPARE(w.count(kFri), QStringLiteral("4"));
}

void TestNewsWindow::stalledServerIsCancelledAtOnce()
{
    const int port = PortFromTest("TALLYWICK_TEST_STALL_PORT");
    if (port == 0)
        QSKIP("needs the servers of news_window_test.py");
    Windows w;
    w.showProgressAtOnce();
    // Made before the opening starts, so that its end cannot be missed. It is counted later to see
    // that there was exactly one.
    QSignalSpy finished(&w.form1, &TForm1::CountFinished);
    const NewsAddress stalling = Address("127.0.0.1", static_cast<std::uint16_t>(port),
                                         NewsAddress::Security::StartTlsWhereOffered, "test.group");
    w.fakes.groupChooser.answers.push_back(NewsGroupDialog::Choice{stalling, "", std::nullopt});
    w.action("OpenNewsgroupEntry")->trigger();
    QTRY_VERIFY(ShownProgress(w.form1));
    QCOMPARE(ShownProgress(w.form1)->findChild<QLabel*>(QStringLiteral("Doing"))->toolTip(),
             QStringLiteral("Opening test.group on 127.0.0.1:%1 ...").arg(port));
    // The group is still being opened at this point, so the cancel has to reach a wait on the
    // network and not just a loop over articles.
    QTest::mouseClick(ShownProgress(w.form1)->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
    // Well before the server's 60 seconds are up, and nothing is opened.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    // Cancelling is the person's own wish, so it is not reported as an error.
    QVERIFY(w.errorBoxes().empty());
    QVERIFY(!w.form1.GetNewsGroup());
    QVERIFY(w.box("Edit1")->text().isEmpty());
}

// Together the rows cover a password given early, one asked for over each kind of connection, and
// a refusal by a real server. The last row asks once, because the wrong password is tried without
// a question.
void TestNewsWindow::realServer_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("withGroup");  // a user name and password given with the group; "" for none
    QTest::addColumn<QStringList>("person");  // the person's answers; "*" is the test server's own
    QTest::addColumn<int>("questions");

    QTest::newRow("TLS, a password given with the group") << "test.alpha" << true << "*" << QStringList{} << 0;
    QTest::newRow("TLS, asked for a password") << "test.beta" << true << "" << QStringList{"*"} << 1;
    QTest::newRow("STARTTLS, asked for a password") << "test.alpha" << false << "" << QStringList{"*"} << 1;
    QTest::newRow("a wrong password, then the right one") << "test.beta" << true << "wrong" << QStringList{"*"} << 1;
}

void TestNewsWindow::realServer()
{
    QFETCH(QString, group);
    QFETCH(bool, secure);
    QFETCH(QString, withGroup);
    QFETCH(QStringList, person);
    QFETCH(int, questions);
    const std::optional<NewsAddress> address = realGroup(group.toStdString(), secure);
    if (!address)
        QSKIP("needs the news server of news_window_test.py");
    const std::string user = qEnvironmentVariable("TALLYWICK_TEST_NEWS_USER").toStdString();
    const std::string password = qEnvironmentVariable("TALLYWICK_TEST_NEWS_PASSWORD").toStdString();
    // Turns a text of the table into credentials of the test server's user: "*" becomes the real
    // password, any other text is used as the password as it stands, and an empty one gives none.
    const auto credentials = [&](const QString& text) -> std::optional<NewsCredentials> {
        if (text.isEmpty())
            return std::nullopt;
        return NewsCredentials{user, text == QLatin1String("*") ? password : text.toStdString()};
    };

    // The same articles as an export, counted by the same window.
    Windows w;
    w.openFile(QDir(qEnvironmentVariable("TALLYWICK_TEST_NEWS_EXPORTS")).filePath(group + QStringLiteral(".txt")));
    // A list of one day is a plain count, a list of two also gives the previous day. The last two
    // entries use other layouts for the days, which the window has to read as well.
    const QList<QStringList> days{{kFri}, {kFri, kThu}, {QStringLiteral("Sun, 1 Apr 2001")},
                                  {QStringLiteral("2001-04-07"), QStringLiteral("6 apr 2001")}};
    QStringList fromFile;
    // For a list of one day, value(1) gives an empty text instead of failing, and count then
    // presses Button1.
    for (const QStringList& day : days)
        fromFile << w.count(day.front(), day.value(1));

    // Queued after the file has been counted and before the group is opened, because a server may
    // ask for the login while it is being opened.
    for (const QString& answer : person)
        w.fakes.loginAsker.answers.push_back(credentials(answer));
    w.openGroup(*address, credentials(withGroup));
    QStringList fromServer;
    for (const QStringList& day : days)
        fromServer << w.count(day.front(), day.value(1));

    QCOMPARE(fromServer, fromFile);
    // Equal results would mean little if both were 0, so each of the days has to have posts.
    QVERIFY(!fromServer.contains(QStringLiteral("0")));
    QVERIFY(w.errorBoxes().empty());
    QCOMPARE(int(w.fakes.loginAsker.questions.size()), questions);
    // The password is shown nowhere, and kept in no file.
    QVERIFY(!WindowTexts().join(QLatin1Char('\n')).contains(QString::fromStdString(password)));
    QDirIterator cache(qEnvironmentVariable("TALLYWICK_TEST_NEWS_CACHE"), QDir::Files, QDirIterator::Subdirectories);
    // Reads every file below the cache folder. With no file there the loop has nothing to check
    // and the test still passes.
    while (cache.hasNext()) {
        QFile kept(cache.next());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY2(!kept.readAll().contains(QByteArray::fromStdString(password)), qPrintable(kept.fileName()));
    }
}

void TestNewsWindow::realServerPostsPerDay()
{
    const std::optional<NewsAddress> address = realGroup("test.alpha", true);
    if (!address)
        QSKIP("needs the news server of news_window_test.py");
    Windows w;
    w.openFile(QDir(qEnvironmentVariable("TALLYWICK_TEST_NEWS_EXPORTS")).filePath(QStringLiteral("test.alpha.txt")));
    const QString fromFile = w.days();
    // More than ten lines, so that the comparison with the server is made on a list of real length
    // and not on two empty ones.
    QVERIFY(fromFile.count(QLatin1Char('\n')) > 10);

    w.openGroup(*address, NewsCredentials{qEnvironmentVariable("TALLYWICK_TEST_NEWS_USER").toStdString(),
                                          qEnvironmentVariable("TALLYWICK_TEST_NEWS_PASSWORD").toStdString()});
    // Posts per Day, still open, counts the group at once.
    w.waitForCount();
    QCOMPARE(w.days(), fromFile);
    QVERIFY(w.errorBoxes().empty());
    // What an export has that the server's overview does not: articles without a Date field.
    QVERIFY2(QRegularExpression(QStringLiteral("^test\\.alpha on localhost:\\d+: \\d+ articles have no Date field "
                                               "and count nowhere\\.\n"))
                 .match(w.postsPerDayNote())
                 .hasMatch(),
             qPrintable(w.postsPerDayNote()));
}

void TestNewsWindow::cacheOthersMayWriteIsSaidAndLeftAlone()
{
    const std::optional<NewsAddress> address = realGroup("test.beta", true);
    if (!address)
        QSKIP("needs the news server of news_window_test.py");
    // A cache folder anyone may write: what is in it may be anyone's.
    const QString shared = dir_.filePath(QStringLiteral("shared-cache"));
    // Made in advance, so that the program finds the folders with these permissions instead of
    // making its own.
    QVERIFY(QDir().mkpath(shared + QStringLiteral("/tallywick/news")));
    // Qt writes permissions with one hexadecimal digit for each class, so 0x7777 is reading,
    // writing and entering for everyone. They are set on each level, since those from mkpath are
    // narrowed by the umask.
    for (const QString& folder : {shared, shared + QStringLiteral("/tallywick"), shared + QStringLiteral("/tallywick/news")})
        QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7777)));
    const QByteArray before = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(shared));
    // The variable holds for the whole process. It is put back however the test ends, also by a
    // failed check, so that later tests do not work in the shared folder.
    const auto restore = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", before); });

    Windows w;
    w.openFile(QDir(qEnvironmentVariable("TALLYWICK_TEST_NEWS_EXPORTS")).filePath(QStringLiteral("test.beta.txt")));
    const QString fromFile = w.count(kFri);
    auto* note = w.form1.findChild<QLabel*>(QStringLiteral("CacheNote"));
    QVERIFY(note);
    // isHidden and not isVisible: the main window is never shown in this test, so isVisible would
    // be false for every label in it.
    QVERIFY(note->isHidden());
    w.openGroup(*address, NewsCredentials{qEnvironmentVariable("TALLYWICK_TEST_NEWS_USER").toStdString(),
                                          qEnvironmentVariable("TALLYWICK_TEST_NEWS_PASSWORD").toStdString()});
    // Doing without the cache must not change the result.
    QCOMPARE(w.count(kFri), fromFile);
    QVERIFY(w.errorBoxes().empty());
    QVERIFY(!note->isHidden());
    // The person has to learn which folder is meant, and the tool tip names it.
    QVERIFY2(note->toolTip().contains(shared), qPrintable(note->toolTip()));
    // Nothing was written there, not even a new file beside what others might have put in.
    QVERIFY(QDir(shared + QStringLiteral("/tallywick/news")).isEmpty());
    // Another source, another note.
    w.openFile(QDir(qEnvironmentVariable("TALLYWICK_TEST_NEWS_EXPORTS")).filePath(QStringLiteral("test.beta.txt")));
    QVERIFY(note->isHidden());
}

void TestNewsWindow::realServerWithAnUntrustedCertificate()
{
    const std::optional<NewsAddress> address = realGroup("test.alpha", true);
    if (!address)
        QSKIP("needs the news server of news_window_test.py");
    // Has to come after realGroup, which sets this variable; before it, the removal would be
    // undone.
    qunsetenv("TALLYWICK_CA_FILE");
    Windows w;
    w.openGroup(*address, NewsCredentials{qEnvironmentVariable("TALLYWICK_TEST_NEWS_USER").toStdString(),
                                          qEnvironmentVariable("TALLYWICK_TEST_NEWS_PASSWORD").toStdString()});
    // The failure comes while the group is being opened, so no group is left open that each later
    // count would fail on.
    QVERIFY(!w.form1.GetNewsGroup());
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    // The text after the bracket is the reason as the TLS library words it, so only the part
    // before it is compared.
    QVERIFY2(w.errorBoxes().front().text.startsWith(
                 QStringLiteral("localhost:%1: the server's certificate is not trusted (").arg(address->port)),
             qPrintable(w.errorBoxes().front().text));
}

void TestNewsWindow::folderCountsAsTheExportOfItsMessages_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    // Two kinds of folder and three ways to open one make six rows.
    for (const char* kind : {"Maildir", "MH"}) {
        for (const char* how : {"Open Folder", "dropped", "command line"})
            QTest::addRow("%s, %s", kind, how) << kind << how;
    }
}

void TestNewsWindow::folderCountsAsTheExportOfItsMessages()
{
    QFETCH(QString, kind);
    QFETCH(QString, how);

    // Each message as it would stand in an export; the last line of one
    // has no line end, which the folder gives it.
    const QByteArrayList messages{
        "From: one@example.invalid\nDate: Thu, 05 Apr 2001 23:30:00 +0100\n\nbody\n",
        "From: two@example.invalid\nDate: Fri, 06 Apr 2001 10:00:00 +0100\n\n> Date: Fri, 06 Apr 2001 10:00:00\n"
        "Date: Fri, 06 Apr 2001 23:10:00 +0100",
        "Date: 06 Apr 2001 09:30:00 GMT\n\n",
        "Date: Fri, 6 Apr 2001 00:15:00 +0100\nSubject: one digit\n\n",
    };
    // What is no message of the folder: its date must never count.
    const QByteArray stray = "Date: Fri, 06 Apr 2001 12:00:00 +0100\n";
    // Each row has a folder of its own, named after its kind and the way it is opened.
    const QString folder = dir_.filePath(kind + QLatin1Char('-') + how);
    if (kind == QLatin1String("Maildir")) {
        // Four names for four messages, some read in cur and some still in new, both of which
        // belong to the folder.
        const QStringList names{"cur/1000000000.M1.host:2,S", "cur/999999999.M2.host:2,", "new/1000000001.M3.host",
                                "new/1000000002.M4.host"};
        for (qsizetype i = 0; i < messages.size(); ++i)
            write(folder + QLatin1Char('/') + names[i], messages[i]);
        // In a Maildir, tmp holds deliveries that are not finished yet, so nothing in it is a
        // message.
        write(folder + QStringLiteral("/tmp/1000000003.M5.host"), stray);
    } else {
        // MH names its messages by number. The gap after 2 and the step from 9 to 10 are as in a
        // real folder, where messages get removed.
        const QStringList names{"1", "2", "9", "10"};
        for (qsizetype i = 0; i < messages.size(); ++i)
            write(folder + QLatin1Char('/') + names[i], messages[i]);
        // The list of sequences and a name with a comma in front, which MH gives to removed
        // messages, are not messages though both hold a date line.
        write(folder + QStringLiteral("/.mh_sequences"), "unseen: 10\n" + stray);
        write(folder + QStringLiteral("/,3"), stray);
    }
    QByteArray whole;
    // Builds the export to compare with. Without the added line end, the second message would run
    // into the third, whose "Date:" would then no longer begin a line and would be lost.
    for (const QByteArray& message : messages)
        whole += message.endsWith('\n') ? message : message + '\n';

    Windows w;
    w.openFile(write(kind + QLatin1Char('-') + how + QStringLiteral(".txt"), whole));
    // A braced list is evaluated from left to right, so the three counts run in the order written.
    // The last one leaves Posts per Day open.
    const QStringList fromFile{w.count(kFri), w.count(kFri, kThu), w.days()};

    if (how == QLatin1String("Open Folder")) {
        // The slash at the end is there on purpose: the name shown and the path kept must both
        // come out without it.
        w.fakes.chooser.answers.push_back(folder + QLatin1Char('/'));
        w.action("OpenFolderEntry")->trigger();
        // Files and folders are chosen through the same fake, so this makes sure that the entry
        // used the dialog for folders.
        QCOMPARE(w.fakes.chooser.dialogs.back(), QStringLiteral("OpenFolderDialog"));
    } else if (how == QLatin1String("dropped")) {
        QVERIFY(DropOn(w.form1, QStringList{folder}));
    } else {
        // Hands the path straight to the window, in place of an argument of the command line.
        w.form1.ChooseFile(folder);
    }
    // Posts per Day is still open from the file and counts the folder as soon as it is chosen.
    w.waitForCount();
    QCOMPARE(w.box("Edit1")->text(), QFileInfo(folder).fileName());
    QCOMPARE(w.form1.GetNewsFileName(), QFile::encodeName(folder).toStdString());

    const QStringList fromFolder{w.count(kFri), w.count(kFri, kThu), w.days()};
    QCOMPARE(fromFolder, fromFile);
    // The comparison above would also hold if file and folder were wrong in the same way, so the
    // number is checked as well.
    QCOMPARE(fromFolder.front(), QStringLiteral("4"));
    QVERIFY(w.errorBoxes().empty());

    // A folder that is gone is reported as a file is.
    QVERIFY(QDir(folder).removeRecursively());
    // The folder is read again for each count, so its removal is noticed here and not when it was
    // opened.
    w.count(kFri);
    QCOMPARE(w.errorBoxes().size(), std::size_t{1});
    QCOMPARE(w.errorBoxes().front().text, folder + QStringLiteral(": File not found."));
}

void TestNewsWindow::openFolderDialogChoosesFolders()
{
    Windows w;
    QFileDialog* dialog = w.form1.findChild<QFileDialog*>(QStringLiteral("OpenFolderDialog"));
    QVERIFY(dialog);
    // Both settings are needed: the first lets the person choose a folder, the second keeps files
    // out of the list.
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));

    // First in the folder the program was started from.
    QDir::setCurrent(dir_.path());
    // A cancelled dialog is enough, because the test is about the folder it starts in, and the
    // window must stay without a source.
    w.fakes.chooser.answers.push_back(std::nullopt);
    w.action("OpenFolderEntry")->trigger();
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would give two spellings of one place.
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir_.path()).canonicalPath());
    QVERIFY(w.box("Edit1")->text().isEmpty());

    // Then beside the folder last chosen.
    const QString folder = dir_.filePath(QStringLiteral("lists/debian-user"));
    write(folder + QStringLiteral("/1"), "Date: Fri, 06 Apr 2001 10:00:00 +0100\n");
    // Chosen without the dialog, which still has to start from here next time: in "lists", the
    // parent of "debian-user", so that its neighbours are at hand.
    w.form1.ChooseFile(folder);
    w.fakes.chooser.answers.push_back(std::nullopt);
    w.action("OpenFolderEntry")->trigger();
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir_.filePath(QStringLiteral("lists"))).canonicalPath());
    // Cancelling the second dialog leaves the folder chosen before it open.
    QCOMPARE(w.box("Edit1")->text(), QStringLiteral("debian-user"));
}

// Makes the main function with a QApplication, which the widgets need. The class is declared in
// this source file, so the output of moc has to be included after it.
QTEST_MAIN(TestNewsWindow)
#include "TestNewsWindow.moc"
