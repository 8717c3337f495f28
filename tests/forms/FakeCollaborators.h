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

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QString>
#include <QUrl>

#include "ByteSource.h"
#include "CountProgress.h"
#include "DateSource.h"
#include "FileChooser.h"
#include "MessagePresenter.h"
#include "NewsGroupChooser.h"
#include "NewsLoginAsker.h"
#include "NewsLoginDialog.h"
#include "SourceOpener.h"
#include "Unit1.h"

// Answers the open dialog with the next of its answers: a path as if the
// person chose it, or nothing as if they cancelled.
class FakeChooser : public FileChooser {
public:
    std::optional<QString> Choose(QFileDialog& dialog) override
    {
        dialogs.push_back(dialog.objectName());
        if (answers.empty())
            throw std::logic_error("The test gave the open dialog no answer");
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<QString>> answers;
    std::vector<QString> dialogs;  // the name of each dialog shown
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

// Answers Open Newsgroup with the next of its answers: a group, with
// credentials or without, as if the person chose it, or nothing as if they
// cancelled.
class FakeGroupChooser : public NewsGroupChooser {
public:
    std::optional<NewsGroupDialog::Choice> Choose(NewsGroupDialog& dialog) override
    {
        if (whenShown)
            whenShown(dialog);
        if (answers.empty())
            throw std::logic_error("The test gave Open Newsgroup no answer");
        std::optional<NewsGroupDialog::Choice> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<NewsGroupDialog::Choice>> answers;
    // Called with the dialog first, as the person would see it.
    std::function<void(NewsGroupDialog&)> whenShown;
};

// Answers the question for a news server's user name and password with the
// next of its answers, or nothing as if the person cancelled; notes what each
// question said.
class FakeLoginAsker : public NewsLoginAsker {
public:
    std::optional<NewsCredentials> Ask(NewsLoginDialog& dialog) override
    {
        questions.push_back(dialog.findChild<QLabel*>(QStringLiteral("Question"))->text());
        usersOffered.push_back(dialog.findChild<QLineEdit*>(QStringLiteral("UserName"))->text());
        if (whileAsked)
            whileAsked(dialog);
        if (answers.empty())
            return std::nullopt;
        std::optional<NewsCredentials> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<NewsCredentials>> answers;
    std::vector<QString> questions;
    std::vector<QString> usersOffered;  // what each question offered in its user name box
    // Called with the dialog while the person is asked, before the answer.
    std::function<void(NewsLoginDialog&)> whileAsked;
};

// Opens files and groups for real, unless the test hands over a source of its
// own, or a way to reach a group.
class FakeOpener : public SourceOpener {
public:
    std::unique_ptr<DateSource> Open(const std::string& path) override
    {
        opened.push_back(path);
        return open ? open(path) : SourceOpener::Open(path);
    }

    std::unique_ptr<DateSource> OpenGroup(const NewsAddress& address, const NewsSettings& settings) override
    {
        return openGroup ? openGroup(address, settings) : SourceOpener::OpenGroup(address, settings);
    }

    // A group the test hands over of its own is reached at once.
    void ReachGroup(const NewsAddress& address, const NewsSettings& settings, const ScanControl& control) override
    {
        if (reachGroup)
            reachGroup(address, settings, control);
        else if (!openGroup)
            SourceOpener::ReachGroup(address, settings, control);
    }

    // A test's stream of bytes, as the window's sources read one.
    static std::unique_ptr<DateSource> Bytes(std::unique_ptr<ByteSource> bytes)
    {
        return std::make_unique<ExportSource>(std::move(bytes));
    }

    std::function<std::unique_ptr<DateSource>(const std::string& path)> open;
    std::function<std::unique_ptr<DateSource>(const NewsAddress&, const NewsSettings&)> openGroup;
    std::function<void(const NewsAddress&, const NewsSettings&, const ScanControl&)> reachGroup;
    std::vector<std::string> opened;
};

// Drags data over window and drops it there, as a person does with the mouse:
// whether the window took it.
inline bool DropOn(QWidget& window, const QMimeData& data)
{
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

// The same for the files (or folders) at paths.
inline bool DropOn(QWidget& window, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    return DropOn(window, data);
}

// The progress of a count in window (the main window's status bar, or Posts
// per Day) while it is shown there.
inline CountProgress* ShownProgress(const QWidget& window)
{
    auto* progress = window.findChild<CountProgress*>(QStringLiteral("CountProgress"), Qt::FindDirectChildrenOnly);
    if (!progress) {
        for (const QWidget* part : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!part->isWindow() && (progress = part->findChild<CountProgress*>(QStringLiteral("CountProgress"))))
                break;
        }
    }
    return progress && !progress->isHidden() ? progress : nullptr;
}

struct Fakes {
    FakeChooser chooser;
    FakePresenter presenter;
    FakeOpener opener;
    FakeGroupChooser groupChooser;
    FakeLoginAsker loginAsker;

    Collaborators collaborators() { return {&chooser, &presenter, &opener, &groupChooser, &loginAsker}; }
};
