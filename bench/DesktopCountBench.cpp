// Times the desktop program's "00.00 - 00.00" and "23.00 - 23.00" commands
// against the same counts made the way tallywick-count makes them, on one
// file, and prints the medians and their ratio.
//   QT_QPA_PLATFORM=offscreen tallywick-desktop-bench FILE [RUNS]

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "ExportFile.h"
#include "MessagePresenter.h"
#include "Median.h"
#include "PeriodCounts.h"
#include "Unit1.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "Usage: tallywick-desktop-bench FILE [RUNS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const char* day = "Fri, 06 Apr 2001";
    const char* previous = "Thu, 05 Apr 2001";

    // Notes error boxes instead of showing them; the file itself is read from disk.
    struct : MessagePresenter {
        void ShowModal(QDialog&) override { ++shown; }
        int shown = 0;
    } boxes;
    Collaborators collaborators = Collaborators::Standard();
    collaborators.presenter = &boxes;
    TForm1 form(collaborators);
    form.ChooseFile(QString::fromLocal8Bit(path.c_str()));
    form.findChild<QLineEdit*>("Edit2")->setText(day);
    form.findChild<QLineEdit*>("Edit3")->setText(previous);
    auto* result = form.findChild<QLineEdit*>("Edit4");

    const struct {
        const char* name;
        const char* button;
        bool eleven;
    } commands[] = {{"00.00 - 00.00", "Button1", false}, {"23.00 - 23.00", "Button4", true}};
    for (const auto& command : commands) {
        QPushButton* button = form.findChild<QPushButton*>(command.button);
        // From the click until the window shows the count; the first run
        // brings the file into the page cache.
        const auto click = [&] {
            QSignalSpy finished(&form, &TForm1::CountFinished);
            button->click();
            if (form.IsCounting())
                finished.wait(600000);
        };
        click();
        const double desktop = MedianMilliseconds(runs, [] {}, click);
        const QString shown = result->text();

        std::int64_t count = 0;
        const double counter = MedianMilliseconds(runs, [] {}, [&] {
            const auto source = OpenExport(path);
            count = command.eleven ? CountElevenToEleven(*source, MakeDateKeys(day), MakeDateKeys(previous))
                                   : CountMidnightToMidnight(*source, MakeDateKeys(day));
        });
        std::printf("%s: desktop %.1f ms (shows %s), counter %.1f ms (counts %lld), desktop/counter %.2f\n",
                    command.name, desktop, qPrintable(shown), counter, static_cast<long long>(count),
                    desktop / counter);
        if (boxes.shown != 0 || shown != QString::number(count)) {
            std::fprintf(stderr, "the desktop program did not show the counter's count\n");
            return 1;
        }
    }
    return 0;
}
