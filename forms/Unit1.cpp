#include "Unit1.h"

#include <cstdint>
#include <utility>

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTreeView>
#include <QUrl>

#include "ClockZone.h"
#include "CountProgress.h"
#include "CountRunner.h"
#include "FileChooser.h"
#include "FontsAndColours.h"
#include "MessageFolder.h"
#include "MessagePresenter.h"
#include "NewsGroupChooser.h"
#include "NewsGroupDialog.h"
#include "NewsGroupSource.h"
#include "NewsLoginAsker.h"
#include "NewsLogins.h"
#include "OverviewCounts.h"
#include "PeriodCounts.h"
#include "PostsPerDayWindow.h"
#include "PrintableText.h"
#include "SourceOpener.h"
#include "Unit2.h"
#include "Unit3.h"
#include "WindowPlacement.h"

namespace {

QFrame* NewPanel(const QString& name, const QRect& geometry, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

QLineEdit* NewBox(const QString& name, const QString& description, const QRect& geometry, int pixelSize,
                  QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFont(WindowFont(kComicSans, pixelSize, true));
    box->setAccessibleDescription(description);
    return box;
}

// The labels are drawn flush against their boxes, whatever width the
// substitute font gives their text.
QLabel* NewLabel(const QString& name, const QString& text, const QRect& geometry, int pixelSize, bool bold,
                 QLineEdit* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(WindowFont(kComicSans, pixelSize, bold));
    SetTextColour(label, kNavy);
    label->setBuddy(buddy);
    return label;
}

// A push button writes its caption in the desktop's button-text colour,
// whatever colour its font or its window has.
QPushButton* NewButton(const QString& name, const QString& text, const QRect& geometry, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, QGuiApplication::palette().color(QPalette::ButtonText));
    button->setPalette(palette);
    return button;
}

// Opens dialog large enough for a file's name, size, type and date, each
// column as wide as what it shows in the folder.
void ShowWholeColumns(QFileDialog* dialog)
{
    dialog->resize(820, 500);
    auto* files = dialog->findChild<QFileSystemModel*>();
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!files || !details)
        return;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [details] {
        for (int column = 1; column < details->header()->count(); ++column)
            details->resizeColumnToContents(column);
    });
}

std::string TextOf(const QLineEdit* box)
{
    return box->text().toStdString();
}

// A group as Edit1 and the progress show it: "comp.lang.c on
// news.example.com", the port where it is not the usual one for the
// connection.
QString GroupName(const NewsAddress& address)
{
    return QString::fromStdString(PrintableText(address.group) + " on " + PrintableText(address.ServerAsShown()));
}

// The first local file among what is dragged, if any.
QString DraggedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

}  // namespace

Collaborators Collaborators::Standard()
{
    static FileChooser chooser;
    static MessagePresenter presenter;
    static SourceOpener opener;
    static NewsGroupChooser groupChooser;
    static NewsLoginAsker loginAsker;
    return {&chooser, &presenter, &opener, &groupChooser, &loginAsker};
}

TForm1::TForm1(Collaborators collaborators, QWidget* parent)
    : QMainWindow(parent), collaborators_(collaborators), errorBox_(*collaborators.presenter),
      runner_(new CountRunner(this)), logins_(new NewsLogins(*collaborators.loginAsker, this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("The Tallywick"));
    setAcceptDrops(true);
    ConnectRunner();
    QWidget* client = BuildClientArea();
    BuildMenus();
    BuildDialogs();
    BuildDayBoxes(client);
    BuildButtons(client);
    BuildResult(client);
    OrderTabs();
    BuildProgress();
    // The day is what a person types first.
    Edit2->setFocus();
    setFixedSize(client->width(),
                 client->height() + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    PlaceOnScreen(this, QPoint(389, 112));
}

void TForm1::ConnectRunner()
{
    connect(runner_, &CountRunner::Finished, this, [this] {
        if (waiting_ && !runner_->Busy()) {
            const auto command = std::exchange(waiting_, nullptr);
            errorBox_.Run(this, [this, command] { (this->*command)(); });
        }
        emit CountFinished();
    });
    // Nothing that was to follow a count the person cancelled follows it.
    connect(runner_, &CountRunner::CancelledByPerson, this, [this] {
        waiting_ = nullptr;
        if (overviews_)
            overviews_->ForgetWaiting();
    });
    connect(logins_, &NewsLogins::Asking, runner_, &CountRunner::HoldProgress);
}

QWidget* TForm1::BuildClientArea()
{
    // The window's own colour and font belong to its client area: the menu bar
    // keeps the desktop's, as menus do everywhere.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Form1Client"));
    client->setFixedSize(432, 194);
    client->setFont(WindowFont(kComicSans, 13, true));
    SetTextColour(client, kWhite);
    SetBackground(client, kActiveBorder);
    setCentralWidget(client);
    return client;
}

void TForm1::BuildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    OpenFile1 = File1->addAction(QStringLiteral("&Open File..."));
    OpenFile1->setObjectName(QStringLiteral("OpenFile1"));
    OpenFile1->setShortcut(QKeySequence::Open);
    // Ctrl+O, Ctrl+D, F1 and Ctrl+Q from every window of the program.
    OpenFile1->setShortcutContext(Qt::ApplicationShortcut);
    connect(OpenFile1, &QAction::triggered, this, [this] { Run(&TForm1::Button3Click); });
    openFolderEntry_ = File1->addAction(QStringLiteral("Open F&older..."));
    openFolderEntry_->setObjectName(QStringLiteral("OpenFolderEntry"));
    connect(openFolderEntry_, &QAction::triggered, this, [this] { Run(&TForm1::OpenFolder); });
    openNewsgroupEntry_ = File1->addAction(QStringLiteral("Open &Newsgroup..."));
    openNewsgroupEntry_->setObjectName(QStringLiteral("OpenNewsgroupEntry"));
    connect(openNewsgroupEntry_, &QAction::triggered, this, [this] { Run(&TForm1::OpenNewsgroup); });
    postsPerDayEntry_ = File1->addAction(QStringLiteral("&Posts per Day"));
    postsPerDayEntry_->setObjectName(QStringLiteral("PostsPerDayEntry"));
    postsPerDayEntry_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    postsPerDayEntry_->setShortcutContext(Qt::ApplicationShortcut);
    // It has nothing to show before a file is chosen.
    postsPerDayEntry_->setEnabled(false);
    connect(postsPerDayEntry_, &QAction::triggered, this, [this] { Run(&TForm1::ShowPostsPerDay); });
    Exit1 = File1->addAction(QStringLiteral("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Exit1->setShortcutContext(Qt::ApplicationShortcut);
    connect(Exit1, &QAction::triggered, this, [this] { errorBox_.Run(this, [this] { Button2Click(); }); });
    Help1 = menuBar()->addAction(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help1->setShortcut(QKeySequence::HelpContents);
    Help1->setShortcutContext(Qt::ApplicationShortcut);
    connect(Help1, &QAction::triggered, this, [this] { errorBox_.Run(this, [this] { ShowHelp(); }); });
}

void TForm1::BuildDialogs()
{
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    // The desktop's own dialogs refuse a name that does not exist; this one
    // takes any name and leaves the verdict to the count commands.
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setNameFilters({QStringLiteral("Exported news files (*.txt mbox *.mbox *.mbx *.gz *.bz2 *.xz *.zst *.zip *.tar* *.tgz)"),
                                 QStringLiteral("All files (*)")});
    ShowWholeColumns(OpenDialog1);

    // A folder chosen in the open dialog opens into itself, as a person
    // expects of a file dialog; a folder of messages has a dialog of its own.
    folderDialog_ = new QFileDialog(this, QStringLiteral("Open Folder"));
    folderDialog_->setObjectName(QStringLiteral("OpenFolderDialog"));
    folderDialog_->setOption(QFileDialog::DontUseNativeDialog);
    folderDialog_->setFileMode(QFileDialog::Directory);
    folderDialog_->setOption(QFileDialog::ShowDirsOnly);
    folderDialog_->setAcceptMode(QFileDialog::AcceptOpen);
    ShowWholeColumns(folderDialog_);

    groupDialog_ = new NewsGroupDialog(this);
}

void TForm1::BuildDayBoxes(QWidget* client)
{
    Panel1 = NewPanel(QStringLiteral("Panel1"), QRect(0, 0, 432, 113), client);

    Edit1 = NewBox(QStringLiteral("Edit1"), QStringLiteral("The name of the export file that is counted"),
                   QRect(48, 9, 369, 27), 13, Panel1);
    Edit1->setReadOnly(true);
    Edit1->setAccessibleName(QStringLiteral("Export file"));
    // A newcomer's first question: what this box is for.
    Edit1->setPlaceholderText(QStringLiteral("No file open: File, Open File... (Ctrl+O)"));
    SetTextColour(Edit1, kWindowText);

    Edit2 = NewBox(QStringLiteral("Edit2"), QStringLiteral("The day to count, written as the export writes it"),
                   QRect(264, 40, 153, 27), 13, Panel1);
    SetTextColour(Edit2, kNavy);
    connect(Edit2, &QLineEdit::returnPressed, this, [this] { Button1->click(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { typedWhileOpening_.first |= opening_; });

    Edit3 = NewBox(QStringLiteral("Edit3"), QStringLiteral("The day before, for the count from 23.00 to 23.00"),
                   QRect(264, 75, 153, 27), 13, Panel1);
    SetTextColour(Edit3, kNavy);
    connect(Edit3, &QLineEdit::returnPressed, this, [this] { Button4->click(); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { typedWhileOpening_.second |= opening_; });

    Label2 = NewLabel(QStringLiteral("Label2"), QStringLiteral("Day (Format= e.g. Fri, 06 Apr 2001)"),
                      QRect(16, 48, 242, 19), 13, true, Edit2, Panel1);
    Label3 = NewLabel(QStringLiteral("Label3"), QStringLiteral("Previous Day (Same format)"),
                      QRect(81, 80, 177, 19), 13, true, Edit3, Panel1);
}

void TForm1::BuildButtons(QWidget* client)
{
    Panel2 = NewPanel(QStringLiteral("Panel2"), QRect(0, 153, 432, 41), client);

    Button1 = NewButton(QStringLiteral("Button1"), QStringLiteral("00.00 - 00.00"), QRect(8, 8, 113, 25), Panel2);
    Button1->setFont(WindowFont(kComicSans, 13, true));
    connect(Button1, &QPushButton::clicked, this, [this] { Run(&TForm1::ReadOld); });

    Button2 = NewButton(QStringLiteral("Button2"), QStringLiteral("Close"), QRect(344, 8, 75, 25), Panel2);
    Button2->setFont(WindowFont(kComicSans, 13, true));
    connect(Button2, &QPushButton::clicked, this, [this] { errorBox_.Run(this, [this] { Button2Click(); }); });

    // This button writes in the window's own font.
    Button4 = NewButton(QStringLiteral("Button4"), QStringLiteral("23.00 - 23.00"), QRect(152, 8, 113, 25), Panel2);
    connect(Button4, &QPushButton::clicked, this, [this] { Run(&TForm1::Button4Click); });
}

void TForm1::BuildResult(QWidget* client)
{
    Edit4 = NewBox(QStringLiteral("Edit4"), QStringLiteral("The number of posts counted"), QRect(296, 119, 121, 31),
                   16, client);
    Edit4->setReadOnly(true);
    SetTextColour(Edit4, kBlue);

    Label1 = NewLabel(QStringLiteral("Label1"), QStringLiteral("Number of Posts"), QRect(168, 121, 121, 23), 16, false,
                      Edit4, client);

    dayNote_ = new QLabel(client);
    dayNote_->setObjectName(QStringLiteral("DayNote"));
    dayNote_->setGeometry(8, 116, 156, 34);
    dayNote_->setWordWrap(true);
    dayNote_->setTextFormat(Qt::PlainText);
    dayNote_->setFont(WindowFont(kComicSans, 11, false));
    SetTextColour(dayNote_, kNavy);
}

void TForm1::BuildProgress()
{
    // Inside the window, where it takes no key from the boxes.
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
    auto* progress = new CountProgress(*runner_, statusBar());
    statusBar()->addWidget(progress, 1);
    progress->hide();
    cacheNote_ = new QLabel(statusBar());
    cacheNote_->setObjectName(QStringLiteral("CacheNote"));
    cacheNote_->setTextFormat(Qt::PlainText);
    cacheNote_->hide();
    statusBar()->addPermanentWidget(cacheNote_);
    connect(runner_, &CountRunner::Finished, this, &TForm1::ShowCacheNote);
    // The bar comes and goes without moving the window's edge.
    statusBar()->setFixedHeight(statusBar()->sizeHint().expandedTo(progress->sizeHint()).height());
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, runner_, &CountRunner::CancelByPerson);
}

void TForm1::OrderTabs()
{
    // As a count is made: the day, the day before, a count button, then
    // Close; then the result and the name of what is counted.
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Button1);
    setTabOrder(Button1, Button4);
    setTabOrder(Button4, Button2);
    setTabOrder(Button2, Edit4);
    setTabOrder(Edit4, Edit1);
}

TForm1::~TForm1()
{
    // Before the members a count may still use: the logins, the opener.
    runner_->Stop();
}

void TForm1::SetHelpWindow(TForm3* form)
{
    helpWindow_ = form;
}

void TForm1::SetWarningWindow(TForm2* form)
{
    warningWindow_ = form;
}

bool TForm1::IsCounting() const
{
    return runner_->Busy() || waiting_ || (overviews_ && overviews_->Waiting());
}

void TForm1::Run(void (TForm1::*command)())
{
    // One count at a time: a count asked for meanwhile (a day typed and
    // Enter) follows the one that runs; any other command is let go.
    if (runner_->Busy()) {
        if (command == &TForm1::ReadOld || command == &TForm1::Button4Click)
            waiting_ = command;
        return;
    }
    errorBox_.Run(this, [this, command] { (this->*command)(); });
}

void TForm1::Button3Click()
{
    // First in the folder the program was started from; after a choice, in
    // the folder of the file last chosen, which the dialog offers again.
    if (NewsFileName.empty()) {
        OpenDialog1->setDirectory(QDir::currentPath());
    } else {
        OpenDialog1->selectFile(QFile::decodeName(NewsFileName.c_str()));
        // Offered so that typing replaces it.
        if (auto* name = OpenDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setFocus();
            name->selectAll();
        }
    }
    FitOnScreen(OpenDialog1, screen());
    if (const std::optional<QString> chosen = collaborators_.chooser->Choose(*OpenDialog1))
        ChooseFile(*chosen);
}

void TForm1::OpenFolder()
{
    // First in the folder the program was started from; then beside the
    // folder last chosen, which is selected.
    const QString last = QFile::decodeName(NewsFileName.c_str());
    if (NewsFileName.empty() || !IsFolder(NewsFileName)) {
        folderDialog_->setDirectory(NewsFileName.empty() ? QDir::currentPath() : QFileInfo(last).absolutePath());
    } else {
        folderDialog_->setDirectory(QFileInfo(last).absolutePath());
        folderDialog_->selectFile(QFileInfo(last).fileName());
    }
    FitOnScreen(folderDialog_, screen());
    if (const std::optional<QString> chosen = collaborators_.chooser->Choose(*folderDialog_))
        ChooseFile(*chosen);
}

void TForm1::OpenNewsgroup()
{
    const std::optional<NewsGroupDialog::Choice> chosen = collaborators_.groupChooser->Choose(*groupDialog_);
    if (!chosen)
        return;
    if (chosen->credentials)
        logins_->Remember(chosen->address.Server(), *chosen->credentials);
    else if (!chosen->user.empty())
        logins_->OfferUser(chosen->address.Server(), chosen->user);
    ChooseNewsGroup(chosen->address);
}

void TForm1::ChooseFile(const QString& path)
{
    // A folder's name may end in a slash, which names nothing by itself.
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    NewsFileName = QFile::encodeName(full).toStdString();
    newsGroup_.reset();
    SwitchToSource(full.mid(full.lastIndexOf(QLatin1Char('/')) + 1));
}

void TForm1::ChooseNewsGroup(const NewsAddress& address)
{
    if (runner_->Busy())
        return;
    // A group replaces what the window counts once its server has taken it:
    // one that cannot be reached leaves what was open as it was.
    SourceOpener* opener = collaborators_.opener;
    const NewsSettings settings = GroupSettings();
    typedWhileOpening_ = {false, false};
    opening_ = true;
    runner_->Start<bool>(
        QStringLiteral("Opening %1 ...").arg(GroupName(address)),
        [opener, address, settings](const ScanControl& control) {
            opener->ReachGroup(address, settings, control);
            return true;
        },
        [this, address](const bool&) {
            opening_ = false;
            NewsFileName.clear();
            newsGroup_ = address;
            groupDialog_->Offer(address);
            // What was typed while the group opened stays, and so does what
            // a count asked for meanwhile is to count; the days typed for
            // what was open before go, as they go on every open.
            const QString day = typedWhileOpening_.first || waiting_ ? Edit2->text() : QString();
            const QString previous = typedWhileOpening_.second || waiting_ ? Edit3->text() : QString();
            SwitchToSource(GroupName(address));
            Edit2->setText(day);
            Edit3->setText(previous);
        },
        [this](std::exception_ptr failure) {
            opening_ = false;
            errorBox_.Report(this, failure);
        },
        [this] { opening_ = false; });
}

void TForm1::SwitchToSource(const QString& shown)
{
    Edit1->setText(shown);
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
    dayNote_->clear();
    cacheNote_->hide();
    postsPerDayEntry_->setEnabled(true);
    Edit2->setFocus();
    if (postsPerDay_) {
        // Never the days of the file before.
        if (postsPerDay_->isVisible())
            errorBox_.Run(this, [this] { Overviews().Count(postsPerDay_->Zone(), postsPerDay_->What()); });
        else
            postsPerDay_->Clear();
    }
}

NewsSettings TForm1::GroupSettings() const
{
    NewsSettings settings = DefaultNewsSettings();
    // Asked of the person, never read from ~/.netrc.
    settings.credentials = logins_->Source();
    settings.remark = [remark = cacheRemark_](const std::string& text) {
        const std::lock_guard lock(remark->mutex);
        remark->text = text;
    };
    return settings;
}

void TForm1::ShowCacheNote()
{
    std::string text;
    {
        const std::lock_guard lock(cacheRemark_->mutex);
        text.swap(cacheRemark_->text);
    }
    if (text.empty())
        return;
    // Said in a few words where the bar has room, whole in the tooltip.
    const QString whole = QString::fromStdString(PrintableText(text));
    cacheNote_->setText(QStringLiteral("News cache not used"));
    cacheNote_->setToolTip(whole + QLatin1Char('.'));
    cacheNote_->setAccessibleDescription(whole);
    cacheNote_->show();
}

std::shared_ptr<DateSource> TForm1::OpenSource()
{
    if (newsGroup_)
        return collaborators_.opener->OpenGroup(*newsGroup_, GroupSettings());
    return collaborators_.opener->Open(NewsFileName);
}

void TForm1::ReadOld()
{
    const std::shared_ptr<DateSource> source = OpenSource();
    const DateKeys day = MakeDateKeys(TextOf(Edit2));
    Edit4->clear();
    ShowDayNote(day, nullptr);
    CountIntoResult(source, [day](DateSource& counted, const ScanControl& control) {
        return CountMidnightToMidnight(counted, day, control);
    });
}

void TForm1::Button4Click()
{
    const std::shared_ptr<DateSource> source = OpenSource();
    const DateKeys day = MakeDateKeys(TextOf(Edit2));
    const DateKeys previous = MakeDateKeys(TextOf(Edit3));
    Edit4->clear();
    if (Edit3->text().isEmpty()) {
        // Nothing is counted, so the result box stays empty rather than
        // showing a 0 that no count produced.
        dayNote_->clear();
        if (warningWindow_)
            collaborators_.presenter->ShowModal(*warningWindow_);
        // Where the day that was missing is typed.
        Edit3->setFocus();
        return;
    }
    ShowDayNote(day, &previous);
    CountIntoResult(source, [day, previous](DateSource& counted, const ScanControl& control) {
        return CountElevenToEleven(counted, day, previous, control);
    });
}

void TForm1::CountIntoResult(std::shared_ptr<DateSource> source,
                             std::function<std::int64_t(DateSource&, const ScanControl&)> count)
{
    runner_->Start<std::int64_t>(
        CountRunner::CountingText(Edit1->text()),
        [source = std::move(source), count = std::move(count)](const ScanControl& control) {
            return count(*source, control);
        },
        [this](const std::int64_t& posts) { Edit4->setText(QString::number(posts)); },
        // The note of a count that gives no figure goes with it.
        [this](std::exception_ptr failure) {
            dayNote_->clear();
            errorBox_.Report(this, failure);
        },
        [this] { dayNote_->clear(); });
}

void TForm1::Button2Click()
{
    close();
}

void TForm1::ShowPostsPerDay()
{
    // Enabled once a file, a folder or a group has been chosen.
    Overviews().Count(postsPerDay_ ? postsPerDay_->Zone() : std::nullopt,
                      postsPerDay_ ? postsPerDay_->What() : Counted::DateLines, true);
}

OverviewCounts& TForm1::Overviews()
{
    if (overviews_)
        return *overviews_;
    postsPerDay_ = new PostsPerDayWindow(errorBox_, this);
    connect(postsPerDay_, &PostsPerDayWindow::DaySelected, this,
            [this](const QString& day, const QString& previousDay) {
                Edit2->setText(day);
                Edit3->setText(previousDay);
                // The count beside the boxes was of other days.
                Edit4->clear();
                dayNote_->clear();
                // The boxes just filled are to be seen, whatever lies over them.
                setWindowState(windowState() & ~Qt::WindowMinimized);
                raise();
                activateWindow();
            });
    postsPerDay_->ShowProgressOf(*runner_);
    overviews_ = new OverviewCounts(
        *runner_, errorBox_, *postsPerDay_, [this] { return OpenSource(); }, [this] { return Edit1->text(); }, this);
    connect(postsPerDay_, &PostsPerDayWindow::ZoneChosen, this, [this](const std::optional<ClockZone>& chosen) {
        errorBox_.Run(this, [this, chosen] { overviews_->Count(chosen, postsPerDay_->What()); });
    });
    connect(postsPerDay_, &PostsPerDayWindow::WhatChosen, this, [this](Counted what) {
        errorBox_.Run(this, [this, what] { overviews_->Count(postsPerDay_->Zone(), what); });
    });
    connect(overviews_, &OverviewCounts::Counted, this, [this](bool bringForward) {
        // Refreshed for another file or clock, it stays where it is.
        if (!bringForward)
            return;
        if (!postsPerDay_->isVisible())
            PlaceBeside(postsPerDay_, this, postsPerDay_->sizeHint(), postsPerDay_->WholeSize());
        postsPerDay_->setWindowState(postsPerDay_->windowState() & ~Qt::WindowMinimized);
        postsPerDay_->show();
        postsPerDay_->raise();
        postsPerDay_->activateWindow();
    });
    return *overviews_;
}

void TForm1::ShowDayNote(const DateKeys& day, const DateKeys* previous)
{
    const bool dayNamesNone = !day.namesDay;
    const bool previousNamesNone = previous && !previous->namesDay;
    if (dayNamesNone && previousNamesNone)
        dayNote_->setText(QStringLiteral("Neither day names a date: both are counted as typed."));
    else if (dayNamesNone)
        dayNote_->setText(QStringLiteral("The day names no date: it is counted as typed."));
    else if (previousNamesNone)
        dayNote_->setText(QStringLiteral("The previous day names no date: it is counted as typed."));
    else
        dayNote_->clear();
}

void TForm1::ShowHelp()
{
    if (!helpWindow_)
        return;
    helpWindow_->setWindowState(helpWindow_->windowState() & ~Qt::WindowMinimized);
    helpWindow_->show();
    helpWindow_->raise();
    helpWindow_->activateWindow();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A count that still runs is of no use to anyone now.
    runner_->Stop();
    QMainWindow::closeEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!runner_->Busy() && !DraggedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString file = DraggedFile(event->mimeData());
    if (file.isEmpty() || runner_->Busy())
        return;
    event->acceptProposedAction();
    errorBox_.Run(this, [this, file] { ChooseFile(file); });
}
