/*
 * Builds the form once in the constructor and fills it for each question in Ask(). A text change
 * in either box runs one check that sets whether OK is enabled. Ask() therefore leaves the button
 * alone: it sets the boxes, and their signals bring OK up to date. Credentials() reads the boxes
 * as they stand, accepted or not, so a caller looks at the dialog's result first.
 */
#include "NewsLoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NewsLoginDialog::NewsLoginDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewsLoginDialog"));
    setWindowTitle(QStringLiteral("User Name and Password"));

    question_ = new QLabel(this);
    question_->setObjectName(QStringLiteral("Question"));
    question_->setWordWrap(true);
    // The server's name becomes part of this text; plain format keeps markup in it from being
    // rendered.
    question_->setTextFormat(Qt::PlainText);

    user_ = new QLineEdit(this);
    user_->setObjectName(QStringLiteral("UserName"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);

    auto* note = new QLabel(QStringLiteral("They go over the encrypted connection only, and are kept until the "
                                           "program ends."),
                            this);
    note->setObjectName(QStringLiteral("Note"));
    note->setWordWrap(true);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName(QStringLiteral("Buttons"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &NewsLoginDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &NewsLoginDialog::reject);
    // Nothing to send before both are typed: a server takes no empty password.
    const auto filled = [this] {
        // Spaces count as typed, since nothing is trimmed.
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(!user_->text().isEmpty() && !password_->text().isEmpty());
    };
    connect(user_, &QLineEdit::textChanged, this, filled);
    connect(password_, &QLineEdit::textChanged, this, filled);
    // No textChanged has come yet, so the state for empty boxes is set by hand.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("User name:"), user_);
    form->addRow(QStringLiteral("Password:"), password_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question_);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons_);
    setMinimumWidth(360);
}

void NewsLoginDialog::Ask(const QString& server, bool rejected, const QString& user)
{
    question_->setText(rejected ? QStringLiteral("%1 refused the user name or password. Give them again:").arg(server)
                                : QStringLiteral("%1 asks for a user name and password:").arg(server));
    // A known name such as "anna" ends with OK disabled, as the password is cleared next, and with
    // the focus in the password box.
    user_->setText(user);
    password_->clear();
    (user.isEmpty() ? user_ : password_)->setFocus();
}

NewsCredentials NewsLoginDialog::Credentials() const
{
    return {user_->text().toStdString(), password_->text().toStdString()};
}
