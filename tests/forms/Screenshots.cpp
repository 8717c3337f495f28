// Renders the windows into PNG files for the README:
//   QT_QPA_PLATFORM=offscreen tallywick-screenshots docs/screenshots
// The main window is shown after a count, with the file read from memory.

#include <chrono>
#include <cstdio>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "Calendar.h"
#include "FakeCollaborators.h"
#include "FakeSource.h"
#include "PostsPerDayWindow.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

// Five weeks of a lively group, with quiet weekends and the odd post whose
// date the overview cannot place.
std::string SampleExport()
{
    using namespace std::chrono;
    // Each day is 30 to 46 posts on weekdays and 9 to 25 at weekends: day 0, a Monday, gets 30,
    // and day 5, a Saturday, gets 9 + 185 % 17 = 24.
    std::string text;
    const sys_days first = *ParseDayWithoutWeekday("12 Mar 2001");
    for (int offset = 0; offset < 35; ++offset) {
        const sys_days day = first + days(offset);
        const unsigned weekday = std::chrono::weekday(day).c_encoding();  // 0 is Sunday
        const int posts = (weekday == 0 || weekday == 6 ? 9 : 30) + (offset * 37) % 17;
        for (int post = 0; post < posts; ++post) {
            char line[64];
            std::snprintf(line, sizeof line, "Date: %s %02d:%02d:00 +0100\r\n", FormatDay(day).c_str(),
                          (post * 7 + offset) % 24, (post * 13) % 60);
            text += "From: someone@example.invalid\r\nSubject: Re: thread\r\n";
            text += line;
            text += "\r\nBody of the post.\r\n\r\n";
        }
    }
    // One date in another layout, with the year last and no zone, where the others read like "Fri,
    // 06 Apr 2001 10:00:00 +0100".
    text += "Date: Fri Apr  6 10:00:00 2001\r\n";
    return text;
}

// Shows the window, lets pending layout run, and only then grabs it; the picture format follows
// from the suffix in name. False means that the window did not appear or the file could not be
// written, and the path is printed only for a written file.
bool Save(QWidget& window, const QDir& folder, const char* name)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    // Laid out for the size it has now, not the one it opened in.
    QApplication::processEvents();
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!window.grab().save(path))
        return false;
    std::printf("%s\n", qPrintable(path));
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("The Tallywick"));
    if (argc != 2) {
        std::fprintf(stderr, "Usage: tallywick-screenshots FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    Fakes fakes;
    TForm1 form1(fakes.collaborators());
    TForm3 form3;
    TForm2 form2;
    form1.SetHelpWindow(&form3);
    form1.SetWarningWindow(&form2);
    const std::string sample = SampleExport();
    // Ignores the path it is asked for, so the name given to ChooseFile below need not exist. Each
    // call makes a new FakeSource from sample, so a second count does not depend on how far the
    // first one read.
    fakes.opener.open = [&sample](const std::string&) {
        return FakeOpener::Bytes(std::make_unique<FakeSource>(sample));
    };
    form1.ChooseFile(QStringLiteral("/home/reader/news/alt.example.export.txt"));
    // A count that is already over sends no further signal, so waiting without the check would sit
    // out the 30 seconds.
    const auto waitForCount = [&form1] {
        QSignalSpy finished(&form1, &TForm1::CountFinished);
        if (form1.IsCounting())
            finished.wait(30000);
    };
    form1.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("Fri, 06 Apr 2001"));
    form1.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("Thu, 05 Apr 2001"));
    form1.findChild<QPushButton*>(QStringLiteral("Button4"))->click();
    waitForCount();

    bool saved = Save(form1, folder, "main-window.png") && Save(form2, folder, "warning-window.png") &&
                 Save(form3, folder, "help-window.png");

    form1.findChild<QAction*>(QStringLiteral("PostsPerDayEntry"))->trigger();
    waitForCount();
    auto* postsPerDay = form1.findChild<PostsPerDayWindow*>(QStringLiteral("PostsPerDay"));
    if (postsPerDay)
        postsPerDay->resize(840, 640);
    saved = saved && postsPerDay && Save(*postsPerDay, folder, "posts-per-day.png");
    // 0 takes all four pictures and no error box; any failure on the way gives 1, while 2 is kept
    // for a wrong command line.
    return saved && fakes.presenter.errorBoxes.empty() ? 0 : 1;
}
