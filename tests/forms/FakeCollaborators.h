#pragma once

// Stand-ins for the person at the main window's modal windows, and for the
// disk, so that a test drives the windows without a window waiting for a click.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>

#include "FileChooser.h"
#include "MessagePresenter.h"
#include "SourceOpener.h"
#include "Unit1.h"

// Answers the open dialog with the next of its answers: a path as if the
// person chose it, or nothing as if they cancelled.
class FakeChooser : public FileChooser {
public:
    std::optional<QString> Choose(QFileDialog&) override
    {
        if (answers.empty())
            throw std::logic_error("The test gave the open dialog no answer");
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<QString>> answers;
};

// Notes what the error boxes said and how often another modal window (the
// warning) came up, instead of showing them.
class FakePresenter : public MessagePresenter {
public:
    struct Box {
        QString text;
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        int minimumWidth = 0;
    };

    void ShowModal(QDialog& dialog) override
    {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            errorBoxes.push_back({box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                                  box->sizeHint().width()});
        else
            ++othersShown;
    }

    std::vector<Box> errorBoxes;
    int othersShown = 0;
};

// Opens files for real, unless the test hands over a source of its own.
class FakeOpener : public SourceOpener {
public:
    std::unique_ptr<ByteSource> Open(const std::string& path) override
    {
        opened.push_back(path);
        return open ? open(path) : SourceOpener::Open(path);
    }

    std::function<std::unique_ptr<ByteSource>(const std::string& path)> open;
    std::vector<std::string> opened;
};

struct Fakes {
    FakeChooser chooser;
    FakePresenter presenter;
    FakeOpener opener;

    Collaborators collaborators() { return {&chooser, &presenter, &opener}; }
};
