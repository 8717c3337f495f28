#include "ErrorBox.h"

#include <new>
#include <stdexcept>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "DateLineScan.h"
#include "EInOutError.h"
#include "MessagePresenter.h"
#include "NewsError.h"

namespace {

// A news server's failure in the words of the window, which asks for user
// names and passwords itself and opens a group securely by its dialog's choice.
std::string InWindowWords(const NewsError& error)
{
    switch (error.hint()) {
    case NewsError::Hint::UseTls:
    case NewsError::Hint::CredentialsNeededOverTls:
        return std::string(error.what()) + ": open it with a secure connection (TLS)";
    case NewsError::Hint::None:
    case NewsError::Hint::CredentialsNeeded:
    case NewsError::Hint::CredentialsRejected:
        break;
    }
    return error.what();
}

}  // namespace

void ErrorBox::Run(QWidget* window, const std::function<void()>& command) noexcept
{
    try {
        command();
    } catch (...) {
        Report(window, std::current_exception());
    }
}

void ErrorBox::Report(QWidget* window, std::exception_ptr failure) noexcept
{
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const ScanCancelled&) {
            // The person stopped the count: there is nothing to report.
        } catch (const std::bad_alloc&) {
            Show(window, kOutOfMemory);
        } catch (const NewsError& error) {
            Show(window, InWindowWords(error));
        } catch (const std::exception& error) {
            Show(window, error.what());
        } catch (...) {
            Show(window, "Unknown failure");
        }
    } catch (...) {
        // Memory may be too short even for the box; the command has ended
        // all the same and the window goes on.
    }
}

void ErrorBox::Show(QWidget* window, const std::string& message)
{
    const QString title = QCoreApplication::applicationName();
    QMessageBox box(QMessageBox::Critical, title, QString::fromStdString(ErrorBoxText(message)), QMessageBox::Ok,
                    window);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setWindowModality(Qt::ApplicationModal);
    // A box as narrow as a short message would leave too little of the title
    // bar for the program's name; message boxes take no minimum width but
    // from their layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = QFontMetrics(box.font()).horizontalAdvance(title) * 2 + 160;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    presenter_.ShowModal(box);
}
