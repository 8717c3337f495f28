/*
 * Turns what is typed in the boxes into a checked news address, with credentials when a password
 * was given. On Open, accept has Read join the boxes into one address text for ParseNewsAddress,
 * the same parser that reads an address pasted into the server box. A BadNewsAddress becomes the
 * text of problem_ and the dialog stays open; a good reading waits in choice_ until TakeChoice
 * moves it out. Both ways of closing go through done, which empties the password box.
 */
#include "NewsGroupDialog.h"

#include <string>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// SecureToggled compares the port box with these two to tell a usual port from one the person
// picked.
const int kPlainPort = NewsAddress::UsualPort(NewsAddress::Security::StartTlsWhereOffered);
const int kSecurePort = NewsAddress::UsualPort(NewsAddress::Security::Tls);

// A group's name as an address writes it: bytes that have a meaning there,
// or none in a name, percent-encoded, so that reading the address gives back
// exactly the name and its checks.
std::string Encoded(const std::string& group)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : group) {
        // Plain char may be signed: a byte above 127 would then be negative, and the shift below
        // would index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '.' || byte == '-' || byte == '_' || byte == '+') {
            out += c;
        } else {
            // The high four bits come first: a slash, byte 0x2F, becomes "%2F".
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// A message of the address reader as a sentence.
QString Sentence(const std::string& text)
{
    QString sentence = QString::fromStdString(text);
    // An empty text has no first character to change.
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toUpper();
    return sentence + QLatin1Char('.');
}

}  // namespace

NewsGroupDialog::NewsGroupDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewsGroupDialog"));
    setWindowTitle(QStringLiteral("Open Newsgroup"));

    server_ = new QLineEdit(this);
    server_->setObjectName(QStringLiteral("Server"));
    server_->setPlaceholderText(QStringLiteral("news.example.com"));
    connect(server_, &QLineEdit::textChanged, this, &NewsGroupDialog::UpdateOpenButton);
    connect(server_, &QLineEdit::editingFinished, this, &NewsGroupDialog::ServerEdited);

    port_ = new QSpinBox(this);
    port_->setObjectName(QStringLiteral("Port"));
    // The range goes before the value, because a spin box starts with a maximum of 99 and would
    // cut the port down to it.
    port_->setRange(1, 65535);
    port_->setValue(kSecurePort);

    group_ = new QLineEdit(this);
    group_->setObjectName(QStringLiteral("Group"));
    group_->setPlaceholderText(QStringLiteral("comp.lang.c"));
    connect(group_, &QLineEdit::textChanged, this, &NewsGroupDialog::UpdateOpenButton);

    secure_ = new QCheckBox(QStringLiteral("Secure connection (TLS)"), this);
    secure_->setObjectName(QStringLiteral("Secure"));
    secure_->setChecked(true);
    connect(secure_, &QCheckBox::toggled, this, &NewsGroupDialog::SecureToggled);

    user_ = new QLineEdit(this);
    user_->setObjectName(QStringLiteral("UserName"));
    user_->setPlaceholderText(QStringLiteral("if the server asks for one"));

    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setToolTip(QStringLiteral("Sent over an encrypted connection only, and kept until the program "
                                         "ends"));

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("Problem"));
    problem_->setWordWrap(true);
    // Markup characters in a message are shown as they are, not interpreted.
    problem_->setTextFormat(Qt::PlainText);
    problem_->hide();

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName(QStringLiteral("Buttons"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &NewsGroupDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &NewsGroupDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server:"), server_);
    form->addRow(QStringLiteral("Port:"), port_);
    form->addRow(QStringLiteral("Group:"), group_);
    form->addRow(QString(), secure_);
    form->addRow(QStringLiteral("User name:"), user_);
    form->addRow(QStringLiteral("Password:"), password_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);
    // Wide enough for a server's and a group's usual names; low enough for
    // a screen of 768 pixels at a scale of 2.
    setMinimumWidth(380);

    // The box was ticked before its signal was connected, so the matching tool tip has to be set
    // by a direct call.
    SecureToggled(true);
    UpdateOpenButton();
}

void NewsGroupDialog::Offer(const NewsAddress& address)
{
    const bool secure = address.security == NewsAddress::Security::Tls;
    secure_->setChecked(secure);
    // The toggled signal comes only when the state changes, hence the direct call. The port must
    // be set after it: for a secure address on port 119, setting the port first would let
    // SecureToggled turn it into 563.
    SecureToggled(secure);
    server_->setText(QString::fromStdString(address.host));
    port_->setValue(address.port);
    group_->setText(QString::fromStdString(address.group));
}

std::optional<NewsGroupDialog::Choice> NewsGroupDialog::TakeChoice()
{
    // Moving out of an optional leaves it holding a moved-from value, so only the reset makes a
    // second call return nothing.
    std::optional<Choice> taken = std::move(choice_);
    choice_.reset();
    return taken;
}

// Trims the server and group, but takes the user name and password exactly as typed, since spaces
// may belong to them. Changes no box, so a failure leaves everything as the person typed it.
NewsGroupDialog::Choice NewsGroupDialog::Read() const
{
    const std::string host = server_->text().trimmed().toStdString();
    // What would change the address's meaning rather than fail in it.
    if (host.find_first_of("/?#@[] \t") != std::string::npos)
        throw BadNewsAddress("the server's name holds a character that no host name has");
    const std::string group = group_->text().trimmed().toStdString();
    const bool secure = secure_->isChecked();
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    Choice choice;
    choice.address = ParseNewsAddress((secure ? "nntps://" : "news://") + shownHost + ":" +
                                      std::to_string(port_->value()) + "/" + Encoded(group));
    const std::string user = user_->text().toStdString();
    const std::string password = password_->text().toStdString();
    if (user.empty() && !password.empty())
        throw BadNewsAddress("give the user name that goes with the password");
    // The user name is passed on even without a password; credentials are filled only when there
    // are both.
    choice.user = user;
    if (!password.empty())
        choice.credentials = NewsCredentials{user, password};
    return choice;
}

void NewsGroupDialog::accept()
{
    try {
        // Read throws before the assignment, so choice_ never holds a half-read result.
        choice_ = Read();
    } catch (const BadNewsAddress& problem) {
        problem_->setText(Sentence(problem.what()));
        problem_->show();
        return;
    }
    problem_->hide();
    QDialog::accept();
}

void NewsGroupDialog::done(int result)
{
    // Read has already copied the password into choice_ by the time an accepted dialog gets here.
    // Cancelling also drops a choice from an earlier showing that was never taken.
    password_->clear();
    if (result != Accepted)
        choice_.reset();
    QDialog::done(result);
}

void NewsGroupDialog::SecureToggled(bool secure)
{
    // Only the other mode's usual port is replaced: ticking the box turns 119 into 563, while a
    // port such as 8119 stays.
    if (port_->value() == (secure ? kPlainPort : kSecurePort))
        port_->setValue(secure ? kSecurePort : kPlainPort);
    secure_->setToolTip(secure ? QStringLiteral("Encrypted from the first byte, as nntps:// is; usually port 563")
                               : QStringLiteral("Encrypted where the server offers STARTTLS, as news:// is, and plain "
                                                "where it does not; usually port 119"));
}

void NewsGroupDialog::UpdateOpenButton()
{
    // A name of spaces alone counts as empty, as Read would trim it to nothing.
    buttons_->button(QDialogButtonBox::Open)
        ->setEnabled(!server_->text().trimmed().isEmpty() && !group_->text().trimmed().isEmpty());
}

// Runs when the server box loses the focus or Enter is pressed in it, not at each key, so a
// half-typed address is left alone.
void NewsGroupDialog::ServerEdited()
{
    const std::string text = server_->text().trimmed().toStdString();
    if (!IsNewsAddress(text))
        return;
    // Stops before parsing, so no other box is filled and the message does not repeat what was
    // typed.
    if (text.find('@') != std::string::npos) {
        problem_->setText(QStringLiteral("Give the user name and password in their own boxes, not in the address."));
        problem_->show();
        return;
    }
    try {
        // Parsing comes first: if it throws, no box has changed. Offer then replaces the pasted
        // address in the server box with the host alone, which Read needs because it refuses a
        // slash there.
        Offer(ParseNewsAddress(text));
        problem_->hide();
    } catch (const BadNewsAddress& problem) {
        problem_->setText(Sentence(problem.what()));
        problem_->show();
    }
}
