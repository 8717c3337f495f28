#include "NewsLogins.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include <QMetaObject>

#include "DateLineScan.h"
#include "NewsLoginAsker.h"
#include "NewsLoginDialog.h"
#include "PrintableText.h"

namespace {

// One question of a count, handed between its thread and the window's.
struct Question {
    std::mutex mutex;
    std::condition_variable_any answered;
    bool done = false;       // the window's thread has answered
    bool abandoned = false;  // the count stopped waiting: no one is to be asked
    std::optional<NewsCredentials> credentials;
    std::exception_ptr failure;  // what answering threw: the person's Cancel, or worse
};

}  // namespace

NewsLogins::NewsLogins(NewsLoginAsker& asker, QWidget* window) : QObject(window), asker_(asker), window_(window) {}

void NewsLogins::Remember(const std::string& server, const NewsCredentials& credentials)
{
    known_[server] = credentials;
    users_[server] = credentials.user;
}

void NewsLogins::OfferUser(const std::string& server, const std::string& user)
{
    users_[server] = user;
}

NewsCredentialSource NewsLogins::Source()
{
    return [this](const NewsCredentialRequest& request) -> std::optional<NewsCredentials> {
        auto question = std::make_shared<Question>();
        QMetaObject::invokeMethod(
            this,
            [this, question, request] {
                {
                    const std::lock_guard lock(question->mutex);
                    if (question->abandoned)
                        return;
                }
                std::optional<NewsCredentials> credentials;
                std::exception_ptr failure;
                try {
                    credentials = Answer(request);
                } catch (...) {
                    failure = std::current_exception();
                }
                const std::lock_guard lock(question->mutex);
                question->credentials = std::move(credentials);
                question->failure = failure;
                question->done = true;
                question->answered.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(question->mutex);
        if (!question->answered.wait(lock, request.stop, [&] { return question->done; })) {
            question->abandoned = true;
            throw ScanCancelled();
        }
        if (question->failure)
            std::rethrow_exception(question->failure);
        return std::move(question->credentials);
    };
}

std::optional<NewsCredentials> NewsLogins::Answer(const NewsCredentialRequest& request)
{
    if (request.rejected) {
        known_.erase(request.server);
    } else if (const auto known = known_.find(request.server); known != known_.end()) {
        return known->second;
    } else if (!request.demanded) {
        // The server only offers to take them: none were given, and none are asked for.
        return std::nullopt;
    }
    NewsLoginDialog dialog(window_);
    dialog.Ask(QString::fromStdString(PrintableText(request.server)), request.rejected,
               QString::fromStdString(users_[request.server]));
    emit Asking(true);
    std::optional<NewsCredentials> given;
    try {
        given = asker_.Ask(dialog);
    } catch (...) {
        emit Asking(false);
        throw;
    }
    emit Asking(false);
    if (!given)
        throw ScanCancelled();
    Remember(request.server, *given);
    return given;
}
