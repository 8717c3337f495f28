#pragma once

#include <functional>
#include <string>

#include <QMainWindow>
#include <QString>

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TextLineReader;
class TForm2;
class TForm3;
class TForm4;
struct ScanProgress;
struct TestSeam;

// The main window: the open file, the day and previous-day boxes, the two
// count commands and their result.
//
// Each command runs on the window's thread. A failure inside one (a file that
// cannot be read, memory running out, any other exception) ends it where it
// happened and is shown in the error box; the window then waits for the next
// command. No exception leaves the window.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The windows that Help shows and that the "23.00 - 23.00" command shows
    // modally. Both are created after this one and outlive it.
    void SetHelpWindow(TForm3* form);
    void SetWarningWindow(TForm2* form);

    // Puts a test in the place of the person and the disk; null for none.
    void SetTestSeam(TestSeam* seam);

    // The full path chosen by the last accepted Open File, as the bytes the
    // system names the file by; empty until then.
    const std::string& GetNewsFileName() const { return NewsFileName; }

    // The commands. Each throws what it meets; the buttons and menu entries run
    // them through RunCommand, which shows the failure in the error box.

    // "Open File": asks for the export file, stores its path and shows its name
    // in Edit1, and blanks the other boxes. A cancelled dialog changes nothing.
    void Button3Click();
    // "00.00 - 00.00": the posts of the day in Edit2, midnight to midnight.
    void ReadOld();
    // "23.00 - 23.00": the posts from 23:00 of the day in Edit3 to 23:00 of the
    // day in Edit2. With Edit3 empty it shows the warning and counts nothing.
    void Button4Click();
    // "Close" and "Exit": closes the window, which ends the program.
    void Button2Click();
    // "Posts per Day": both counts for every day of the open file, in a window
    // of their own; choosing a day there fills the day boxes.
    void PostsPerDay1Click();

    // Runs command, and shows any failure in the error box. A count that the
    // person cancelled ends the command with nothing to show.
    void RunCommand(void (TForm1::*command)());

    // Shows a failure's message as the program's error box: the "." rule
    // applied, the application's name as caption, the critical icon and one OK
    // button, modal to the whole program.
    void ErrorBox(const std::string& message);

private:
    void ReportFailure(const char* message) noexcept;
    void OpenReader(TextLineReader& reader) const;
    void ShowHelp();
    void ShowWarning();

    // Runs count on a worker thread. A short count is simply awaited, as the
    // window does not need to move for it; after a second its progress is
    // shown in a modal dialog that keeps the windows painted and whose Cancel
    // stops the count with CountCancelled. Rethrows what count throws.
    template <class Result>
    Result RunCount(const std::function<Result(ScanProgress*)>& count, std::int64_t totalBytes);

    std::string NewsFileName;
    TForm3* helpWindow_ = nullptr;     // Form3; not owned
    TForm2* warningWindow_ = nullptr;  // Form2; not owned
    TForm4* postsPerDay_ = nullptr;    // made on first use; a child window
    TestSeam* seam_ = nullptr;         // not owned; null outside tests

    QMenu* File1;
    QAction* OpenFile1;
    QAction* PostsPerDay1;
    QAction* Exit1;
    QAction* Help1;
    QFileDialog* OpenDialog1;
    QFrame* Panel1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLabel* Label2;
    QLabel* Label3;
    QFrame* Panel2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button4;
    QLineEdit* Edit4;
    QLabel* Label1;
};
