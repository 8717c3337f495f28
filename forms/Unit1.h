#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <QMainWindow>
#include <QString>

#include "ErrorBox.h"
#include "NewsAddress.h"

class DateSource;
class CountRunner;
class FileChooser;
class MessagePresenter;
class NewsGroupChooser;
class NewsGroupDialog;
class NewsLoginAsker;
class NewsLogins;
class OverviewCounts;
class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class SourceOpener;
struct DateKeys;
struct NewsSettings;
struct ScanControl;
class TForm2;
class TForm3;
class PostsPerDayWindow;

// What the main window asks of the world outside it: a file or folder, a
// group on a news server and its password from the person, the showing of
// modal windows, the opening of what is counted. A test puts its own in their
// place; the program leaves them as they are.
struct Collaborators {
    FileChooser* chooser;
    MessagePresenter* presenter;
    SourceOpener* opener;
    NewsGroupChooser* groupChooser;
    NewsLoginAsker* loginAsker;

    // The program's own: real dialogs, real files.
    static Collaborators Standard();
};

// The main window: the open file (or folder of messages, or group on a news
// server), the day and previous-day boxes, the two count commands and their
// result.
//
// Commands run on the window's thread; a count runs on a worker (CountRunner)
// while the windows stay alive, its progress shown in the status bar, and its
// result or failure comes back to the window's thread; Escape cancels it.
// Every failure is shown in the error box (ErrorBox), after which the window
// waits for the next command. No exception leaves the window.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(Collaborators collaborators = Collaborators::Standard(), QWidget* parent = nullptr);
    ~TForm1() override;

    // The windows that Help shows and that the "23.00 - 23.00" command shows
    // modally. The program makes them after this one and ends them before it.
    void SetHelpWindow(TForm3* form);
    void SetWarningWindow(TForm2* form);

    // The full path chosen by the last accepted Open File or Open Folder, as
    // the bytes the system names the file by; empty until then, and while a
    // group on a news server is what the window counts.
    const std::string& GetNewsFileName() const { return NewsFileName; }

    // The group chosen by the last accepted Open Newsgroup, while it is what
    // the window counts.
    const std::optional<NewsAddress>& GetNewsGroup() const { return newsGroup_; }

    // Chooses path, a file or a folder of messages, as if the person had
    // picked it in the open dialog: from the command line, or dropped on the
    // window. A path that does not exist is taken too; the first count says so.
    void ChooseFile(const QString& path);

    // Chooses the group at address as Open Newsgroup does, without a user
    // name and password: the window asks for them if the server wants them.
    // The group replaces what the window counts once its server has taken
    // it (CountFinished says when); one that cannot be reached is reported
    // and leaves what was open as it was. Does nothing while a count runs.
    void ChooseNewsGroup(const NewsAddress& address);

    // Whether a count is running on the worker, or waits for the one that does.
    bool IsCounting() const;

    // The commands. Each throws what it meets; the buttons and menu entries run
    // them through the error box.

    // Opens a file ("Open File..."): asks for the export file, stores its path
    // and shows its name in Edit1, and blanks the other boxes. A cancelled
    // dialog changes nothing.
    void Button3Click();
    // "Open Folder...": the same for a folder of messages (a Maildir, an MH
    // or a news spool folder), counted as the export of its messages.
    void OpenFolder();
    // "Open Newsgroup...": the same for a group on a news server, once its
    // server has taken it; the user name and password given with it are kept,
    // in memory, for its server.
    void OpenNewsgroup();
    // "00.00 - 00.00": the posts of the day in Edit2, midnight to midnight.
    void ReadOld();
    // "23.00 - 23.00": the posts from 23:00 of the day in Edit3 to 23:00 of the
    // day in Edit2. With Edit3 empty it shows the warning and counts nothing.
    void Button4Click();
    // Closes the window ("Close" and "Exit"), which ends the program.
    void Button2Click();
    // "Posts per Day": both counts for every day of the open file, in a window
    // of their own; choosing a day there fills the day boxes.
    void ShowPostsPerDay();

signals:
    // A count has ended, whichever way, and the window shows what it gave.
    void CountFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The constructor's steps, in the order it takes them: the client area is
    // the parent of the panels and the result.
    void ConnectRunner();
    QWidget* BuildClientArea();
    void BuildMenus();     // MainMenu1
    void BuildDialogs();   // OpenDialog1 and the other open dialogs
    void BuildDayBoxes(QWidget* client);  // Panel1
    void BuildButtons(QWidget* client);   // Panel2
    void BuildResult(QWidget* client);    // Edit4, Label1 and the day note
    void OrderTabs();
    void BuildProgress();  // the progress of a count, in the status bar

    // Runs a command through the error box; while a count runs, a count
    // command waits for it to end, and any other is let go.
    void Run(void (TForm1::*command)());
    // Makes what was just chosen what the counts read: shows it in Edit1 as
    // shown, blanks the other boxes and refreshes an open Posts per Day.
    void SwitchToSource(const QString& shown);
    // What the counts read, opened on the window's thread, so that a failure
    // to open a file or folder leaves the boxes as they are; a group sends
    // nothing until the count scans it, on the count's thread.
    std::shared_ptr<DateSource> OpenSource();
    // How the window's counts reach a news server.
    NewsSettings GroupSettings() const;
    // Counts with count, on the worker, what source holds into the result box.
    void CountIntoResult(std::shared_ptr<DateSource> source,
                         std::function<std::int64_t(DateSource&, const ScanControl&)> count);
    // Posts per Day's counts, and Posts per Day with them: made on first use.
    OverviewCounts& Overviews();
    void ShowHelp();
    // Says which of the day boxes name no day, and so are compared as typed.
    void ShowDayNote(const DateKeys& day, const DateKeys* previous);
    // Shows, once a count has ended, why the news cache was not used, if a
    // count of a group said so.
    void ShowCacheNote();

    Collaborators collaborators_;
    ErrorBox errorBox_;
    CountRunner* runner_;
    NewsLogins* logins_;
    std::string NewsFileName;
    std::optional<NewsAddress> newsGroup_;  // set while a group is what the counts read; then NewsFileName is empty
    TForm3* helpWindow_ = nullptr;              // Form3; not owned
    TForm2* warningWindow_ = nullptr;           // Form2; not owned
    PostsPerDayWindow* postsPerDay_ = nullptr;  // made with overviews_; a child window
    OverviewCounts* overviews_ = nullptr;       // made on first use
    // The count command asked for while a count ran: run when it ends.
    void (TForm1::*waiting_)() = nullptr;
    bool opening_ = false;  // a group is being reached, to replace what the window counts
    // Whether Edit2 and Edit3 were written in while opening_.
    std::pair<bool, bool> typedWhileOpening_{false, false};
    // Why a group's count did not use the news cache, told from the count's
    // thread and shown on the window's once the count ends.
    struct CacheRemark {
        std::mutex mutex;
        std::string text;
    };
    std::shared_ptr<CacheRemark> cacheRemark_ = std::make_shared<CacheRemark>();

    // The menu bar (MainMenu1) holds File1 and Help1.
    QMenu* File1;                     // "File"
    QAction* OpenFile1;               // "Open File...": Button3Click
    QAction* openFolderEntry_;        // "Open Folder...": OpenFolder
    QAction* openNewsgroupEntry_;     // "Open Newsgroup...": OpenNewsgroup
    QAction* postsPerDayEntry_;       // "Posts per Day": ShowPostsPerDay; off until something is chosen
    QAction* Exit1;                   // "Exit": Button2Click
    QAction* Help1;                   // "Help": shows the help window
    QFileDialog* OpenDialog1;         // Button3Click's: an export file
    QFileDialog* folderDialog_;       // OpenFolder's: a folder of messages
    NewsGroupDialog* groupDialog_;    // OpenNewsgroup's: a group and its server
    QFrame* Panel1;                   // the top: Edit1, Edit2, Edit3 and their labels
    QLineEdit* Edit1;                 // the name of what is counted; read-only
    QLineEdit* Edit2;                 // the day
    QLineEdit* Edit3;                 // the previous day
    QLabel* Label2;                   // Edit2's label
    QLabel* Label3;                   // Edit3's label
    QFrame* Panel2;                   // the bottom: the buttons
    QPushButton* Button1;             // "00.00 - 00.00": ReadOld
    QPushButton* Button2;             // "Close": Button2Click
    QPushButton* Button4;             // "23.00 - 23.00": Button4Click
    QLineEdit* Edit4;                 // the result; read-only
    QLabel* Label1;                   // Edit4's label, "Number of Posts"
    QLabel* dayNote_;                 // beside the result: a typed day that names no day
    QLabel* cacheNote_;               // in the status bar: why the news cache is not used
};
