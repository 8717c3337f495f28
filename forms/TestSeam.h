#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>

#include "ByteSource.h"

// Lets a test stand in for the person at TForm1's modal windows, and for the
// disk, so that no window waits for a click. The program never installs one:
// without it every window is shown for real and every file is read from disk.
struct TestSeam {
    // What an error box showed.
    struct Box {
        QString text;
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    };

    // The open dialog's next answers, one taken per showing: a path as if the
    // person chose it, or std::nullopt as if they cancelled.
    std::deque<std::optional<QString>> openDialogAnswers;

    // The error boxes that would have been shown, in order.
    std::vector<Box> errorBoxes;

    // How often the warning window would have been shown modally.
    int warningsShown = 0;

    // How long a count may run before its progress is shown; the program
    // waits a second.
    std::optional<std::chrono::milliseconds> progressDelay;

    // Whether to press Cancel as soon as a count's progress is shown.
    bool cancelWhenProgressShown = false;

    // How often a count's progress was shown.
    int progressShown = 0;

    // When set, the commands read the source this returns for the stored path
    // instead of opening the file.
    std::function<std::unique_ptr<ByteSource>(const std::string& path)> openSource;
};
