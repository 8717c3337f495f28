#include "Unit1.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <future>
#include <new>
#include <optional>
#include <stdexcept>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "DaysOverview.h"
#include "EInOutError.h"
#include "Look.h"
#include "PeriodCounts.h"
#include "TestSeam.h"
#include "TextLineReader.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

namespace {

QFrame* NewPanel(const QString& name, const QRect& geometry, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

QLineEdit* NewBox(const QString& name, const QRect& geometry, int pixelSize, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFont(DesignFont(kComicSans, pixelSize, true));
    // Screen readers and outside checks tell the boxes apart by this.
    box->setAccessibleDescription(name);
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
    label->setFont(DesignFont(kComicSans, pixelSize, bold));
    SetTextColour(label, kNavy);
    label->setBuddy(buddy);
    return label;
}

QPushButton* NewButton(const QString& name, const QString& text, const QRect& geometry, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

std::string TextOf(const QLineEdit* box)
{
    return box->text().toStdString();
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("The Tallywick"));
    move(389, 112);

    // The window's own colour and font belong to its client area: the menu bar
    // keeps the desktop's, as menus do everywhere.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Form1Client"));
    client->setFixedSize(432, 194);
    client->setFont(DesignFont(kComicSans, 13, true));
    SetTextColour(client, kWhite);
    SetBackground(client, kActiveBorder);
    setCentralWidget(client);

    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    File1 = menuBar()->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    OpenFile1 = File1->addAction(QStringLiteral("Open File"));
    OpenFile1->setObjectName(QStringLiteral("OpenFile1"));
    connect(OpenFile1, &QAction::triggered, this, [this] { RunCommand(&TForm1::Button3Click); });
    PostsPerDay1 = File1->addAction(QStringLiteral("Posts per Day"));
    PostsPerDay1->setObjectName(QStringLiteral("PostsPerDay1"));
    connect(PostsPerDay1, &QAction::triggered, this, [this] { RunCommand(&TForm1::PostsPerDay1Click); });
    Exit1 = File1->addAction(QStringLiteral("Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Exit1, &QAction::triggered, this, [this] { RunCommand(&TForm1::Button2Click); });
    Help1 = menuBar()->addAction(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    connect(Help1, &QAction::triggered, this, &TForm1::ShowHelp);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    // The desktop's own dialogs refuse a name that does not exist; this one
    // takes any name and leaves the verdict to the count commands.
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setNameFilters({QStringLiteral("Exported news files (*.txt)"), QStringLiteral("All files (*)")});

    Panel1 = NewPanel(QStringLiteral("Panel1"), QRect(0, 0, 432, 113), client);

    Edit1 = NewBox(QStringLiteral("Edit1"), QRect(48, 9, 369, 27), 13, Panel1);
    Edit1->setReadOnly(true);
    Edit1->setAccessibleName(QStringLiteral("Open file"));
    SetTextColour(Edit1, kWindowText);

    Edit2 = NewBox(QStringLiteral("Edit2"), QRect(264, 40, 153, 27), 13, Panel1);
    SetTextColour(Edit2, kNavy);

    Edit3 = NewBox(QStringLiteral("Edit3"), QRect(264, 75, 153, 27), 13, Panel1);
    SetTextColour(Edit3, kNavy);

    Label2 = NewLabel(QStringLiteral("Label2"), QStringLiteral("Day (Format= e.g. Fri, 06 Apr 2001)"),
                      QRect(16, 48, 242, 19), 13, true, Edit2, Panel1);
    Label3 = NewLabel(QStringLiteral("Label3"), QStringLiteral("Previous Day (Same format)"),
                      QRect(81, 80, 177, 19), 13, true, Edit3, Panel1);

    Panel2 = NewPanel(QStringLiteral("Panel2"), QRect(0, 153, 432, 41), client);

    Button1 = NewButton(QStringLiteral("Button1"), QStringLiteral("00.00 - 00.00"), QRect(8, 8, 113, 25), Panel2);
    Button1->setFont(DesignFont(kComicSans, 13, true));
    SetTextColour(Button1, kNavy);
    connect(Button1, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::ReadOld); });

    Button2 = NewButton(QStringLiteral("Button2"), QStringLiteral("Close"), QRect(344, 8, 75, 25), Panel2);
    Button2->setFont(DesignFont(kComicSans, 13, true));
    SetTextColour(Button2, kNavy);
    connect(Button2, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::Button2Click); });

    // This button writes in the window's own font, white on the button face.
    Button4 = NewButton(QStringLiteral("Button4"), QStringLiteral("23.00 - 23.00"), QRect(152, 8, 113, 25), Panel2);
    connect(Button4, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::Button4Click); });

    Edit4 = NewBox(QStringLiteral("Edit4"), QRect(296, 119, 121, 31), 16, client);
    Edit4->setReadOnly(true);
    SetTextColour(Edit4, kBlue);

    Label1 = NewLabel(QStringLiteral("Label1"), QStringLiteral("Number of Posts"), QRect(168, 121, 121, 23), 16, false,
                      Edit4, client);

    // Panel1's boxes, then Panel2's buttons in the order they were made (so
    // "Close" comes before "23.00 - 23.00"), then the result.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button4);
    setTabOrder(Button4, Edit4);
    Edit1->setFocus();

    setFixedSize(client->width(), client->height() + menuBar()->sizeHint().height());
}

TForm1::~TForm1() = default;

void TForm1::SetHelpWindow(TForm3* form)
{
    helpWindow_ = form;
}

void TForm1::SetWarningWindow(TForm2* form)
{
    warningWindow_ = form;
}

void TForm1::SetTestSeam(TestSeam* seam)
{
    seam_ = seam;
}

void TForm1::Button3Click()
{
    OpenDialog1->setDirectory(QCoreApplication::applicationDirPath());
    // Offering the last name again shows the folder it is in.
    if (!NewsFileName.empty())
        OpenDialog1->selectFile(QFile::decodeName(NewsFileName.c_str()));

    std::optional<QString> chosen;
    if (seam_) {
        if (seam_->openDialogAnswers.empty())
            throw std::logic_error("The test gave the open dialog no answer");
        chosen = seam_->openDialogAnswers.front();
        seam_->openDialogAnswers.pop_front();
    } else if (OpenDialog1->exec() == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty()) {
        chosen = OpenDialog1->selectedFiles().constFirst();
    }
    if (!chosen)
        return;

    NewsFileName = QFile::encodeName(*chosen).toStdString();
    Edit1->setText(chosen->mid(chosen->lastIndexOf(QLatin1Char('/')) + 1));
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
}

void TForm1::ReadOld()
{
    TextLineReader reader;
    OpenReader(reader);
    const DateKeys day = MakeDateKeys(TextOf(Edit2));
    Edit4->clear();
    const std::int64_t count = RunCount<std::int64_t>(
        [&](ScanProgress* progress) { return CountMidnightToMidnight(reader, day, progress); }, reader.Size());
    Edit4->setText(QString::number(count));
    reader.Close();
}

void TForm1::Button4Click()
{
    TextLineReader reader;
    OpenReader(reader);
    const DateKeys day = MakeDateKeys(TextOf(Edit2));
    const DateKeys previous = MakeDateKeys(TextOf(Edit3));
    Edit4->clear();
    if (Edit3->text().isEmpty()) {
        // Nothing is counted, so the result box stays empty rather than
        // showing a 0 that no count produced.
        ShowWarning();
    } else {
        const std::int64_t count = RunCount<std::int64_t>(
            [&](ScanProgress* progress) { return CountElevenToEleven(reader, day, previous, progress); },
            reader.Size());
        Edit4->setText(QString::number(count));
    }
    reader.Close();
}

void TForm1::Button2Click()
{
    close();
}

void TForm1::PostsPerDay1Click()
{
    TextLineReader reader;
    OpenReader(reader);
    const DaysOverview overview = RunCount<DaysOverview>(
        [&](ScanProgress* progress) { return CountDays(reader, progress); }, reader.Size());
    reader.Close();
    if (!postsPerDay_) {
        postsPerDay_ = new TForm4(this);
        connect(postsPerDay_, &TForm4::daySelected, this, [this](const QString& day, const QString& previousDay) {
            Edit2->setText(day);
            Edit3->setText(previousDay);
        });
    }
    postsPerDay_->showOverview(Edit1->text(), overview);
    postsPerDay_->setWindowState(postsPerDay_->windowState() & ~Qt::WindowMinimized);
    postsPerDay_->show();
    postsPerDay_->raise();
    postsPerDay_->activateWindow();
}

template <class Result>
Result TForm1::RunCount(const std::function<Result(ScanProgress*)>& count, std::int64_t totalBytes)
{
    using namespace std::chrono_literals;
    ScanProgress progress;
    std::future<Result> task = std::async(std::launch::async, count, &progress);
    // Whatever ends this function early, the worker is told to stop before the
    // future's destructor waits for it.
    struct StopOnExit {
        ScanProgress& progress;
        ~StopOnExit() { progress.cancelRequested = true; }
    } stopOnExit{progress};

    const auto delay = seam_ && seam_->progressDelay ? *seam_->progressDelay : std::chrono::milliseconds(1s);
    if (task.wait_for(delay) != std::future_status::ready) {
        QProgressDialog dialog(QStringLiteral("Counting the posts of %1 ...").arg(Edit1->text()),
                               QStringLiteral("Cancel"), 0, totalBytes > 0 ? 1000 : 0, this);
        dialog.setObjectName(QStringLiteral("ProgressDialog1"));
        dialog.setWindowTitle(QCoreApplication::applicationName());
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setAutoReset(false);
        dialog.setAutoClose(false);
        dialog.setMinimumDuration(0);

        QEventLoop loop;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (task.wait_for(0s) == std::future_status::ready) {
                loop.quit();
                return;
            }
            // Cancel, Escape and the close box all hide the dialog.
            if (dialog.wasCanceled() || !dialog.isVisible())
                progress.cancelRequested = true;
            else if (totalBytes > 0)
                dialog.setValue(static_cast<int>(
                    1000.0 * static_cast<double>(progress.bytesDone.load(std::memory_order_relaxed)) /
                    static_cast<double>(totalBytes)));
        });
        dialog.show();
        if (seam_) {
            ++seam_->progressShown;
            if (seam_->cancelWhenProgressShown) {
                if (auto* cancel = dialog.findChild<QPushButton*>())
                    QTimer::singleShot(0, cancel, &QPushButton::click);
            }
        }
        poll.start();
        loop.exec();
    }
    return task.get();
}

void TForm1::RunCommand(void (TForm1::*command)())
{
    try {
        (this->*command)();
    } catch (const CountCancelled&) {
        // The person stopped the count: there is nothing to report.
    } catch (const std::bad_alloc&) {
        ReportFailure("Out of memory");
    } catch (const std::exception& failure) {
        ReportFailure(failure.what());
    } catch (...) {
        ReportFailure("Unknown failure");
    }
}

void TForm1::ReportFailure(const char* message) noexcept
{
    try {
        ErrorBox(message);
    } catch (...) {
        // Memory may be too short even for the box; the command has ended
        // all the same and the window goes on.
    }
}

void TForm1::ErrorBox(const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    QString::fromStdString(ErrorBoxText(message)), QMessageBox::Ok, this);
    box.setWindowModality(Qt::ApplicationModal);
    if (seam_) {
        seam_->errorBoxes.push_back({box.text(), box.windowTitle(), box.icon(), box.standardButtons()});
        return;
    }
    box.exec();
}

void TForm1::OpenReader(TextLineReader& reader) const
{
    if (seam_ && seam_->openSource)
        reader.Open(seam_->openSource(NewsFileName));
    else
        reader.Open(NewsFileName);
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

void TForm1::ShowWarning()
{
    if (seam_) {
        ++seam_->warningsShown;
        return;
    }
    if (warningWindow_)
        warningWindow_->exec();
}
