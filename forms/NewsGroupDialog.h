#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "NewsAddress.h"
#include "NewsCredentials.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// "Open Newsgroup": a group on a news server, whether the connection is
// secure from the start (TLS, as nntps:// is) or asks the server for STARTTLS
// where it offers it (as news:// does), and a user name and password for a
// server that wants them. It keeps what was typed for the next time, but never
// the password.
class NewsGroupDialog : public QDialog {
    Q_OBJECT

public:
    struct Choice {
        NewsAddress address;
        std::string user;  // as typed; may be empty
        // When a password was typed too: a user name alone, which the dialog
        // keeps from the last time, is only offered when the server asks.
        std::optional<NewsCredentials> credentials;
    };

    explicit NewsGroupDialog(QWidget* parent = nullptr);

    // Shows address in the boxes, as the group last chosen.
    void Offer(const NewsAddress& address);

    // What the person chose with the last accepted showing, handed over once:
    // nothing after that, or when the dialog was cancelled.
    std::optional<Choice> TakeChoice();

    // Takes the boxes' group, or says in the dialog why they name none and
    // stays open.
    void accept() override;
    // Closes, the password box emptied whichever way.
    void done(int result) override;

private:
    // The boxes' group; throws BadNewsAddress with a message for the person.
    Choice Read() const;
    // Follows the secure connection's box with the port where it still
    // shows the other's usual port.
    void SecureToggled(bool secure);
    void UpdateOpenButton();
    // A whole news address pasted into the server box fills every box.
    void ServerEdited();

    std::optional<Choice> choice_;  // taken by TakeChoice

    QLineEdit* server_;
    QSpinBox* port_;
    QLineEdit* group_;
    QCheckBox* secure_;  // its tool tip says what its state means
    QLineEdit* user_;
    QLineEdit* password_;
    QLabel* problem_;  // why the boxes name no group; hidden when they do
    QDialogButtonBox* buttons_;
};
