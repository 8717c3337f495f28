// Renders the three windows into PNG files for the README:
//   QT_QPA_PLATFORM=offscreen tallywick-screenshots docs/screenshots
// The main window is shown after a count, with the file read from memory.

#include <cstdio>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "MemorySource.h"
#include "TestSeam.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {
bool Save(QWidget& window, const QDir& folder, const char* name)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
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

    TForm1 form1;
    TForm3 form3;
    TForm2 form2;
    TestSeam seam;
    form1.SetHelpWindow(&form3);
    form1.SetWarningWindow(&form2);
    form1.SetTestSeam(&seam);
    seam.openDialogAnswers.push_back(QStringLiteral("/home/reader/news/alt.example.export.txt"));
    seam.openSource = [](const std::string&) {
        return std::make_unique<MemorySource>("Date: Thu, 05 Apr 2001 23:30:00 +0100\r\n"
                                              "Date: Fri, 06 Apr 2001 00:15:00 +0100\r\n"
                                              "Date: Fri, 06 Apr 2001 10:00:00 +0100\r\n"
                                              "Date: Fri, 06 Apr 2001 23:10:00 +0100\r\n");
    };
    form1.findChild<QAction*>(QStringLiteral("OpenFile1"))->trigger();
    form1.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("Fri, 06 Apr 2001"));
    form1.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("Thu, 05 Apr 2001"));
    form1.findChild<QPushButton*>(QStringLiteral("Button4"))->click();

    const bool saved = Save(form1, folder, "main-window.png") && Save(form2, folder, "warning-window.png") &&
                       Save(form3, folder, "help-window.png");
    return saved && seam.errorBoxes.empty() ? 0 : 1;
}
