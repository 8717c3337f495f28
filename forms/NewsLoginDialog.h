#pragma once

#include <QDialog>

#include "NewsCredentials.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Asks for the user name and password that a news server wants, or wants
// again after refusing those it was given. The password is hidden as it is
// typed; OK waits until both are typed.
class NewsLoginDialog : public QDialog {
    Q_OBJECT

public:
    explicit NewsLoginDialog(QWidget* parent = nullptr);

    // server: as messages name it ("news.example.com:563"); rejected: it
    // refused the last ones; user: offered in the user name box.
    void Ask(const QString& server, bool rejected, const QString& user);

    // What the boxes hold.
    NewsCredentials Credentials() const;

private:
    QLabel* question_;
    QLineEdit* user_;
    QLineEdit* password_;
    QDialogButtonBox* buttons_;
};
