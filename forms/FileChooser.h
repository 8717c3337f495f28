#pragma once

#include <optional>

#include <QString>

class QFileDialog;

// Asks the person for a file with an open dialog that the window has set up.
// A test puts its own chooser in this one's place.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // Shows dialog modally, and leaves nothing of it on screen; the chosen
    // path, or nothing when the person cancels.
    virtual std::optional<QString> Choose(QFileDialog& dialog);
};
