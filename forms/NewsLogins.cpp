/*
 * Answers counts from two maps keyed by server, and asks the person when those do not suffice. The
 * function that Source() returns runs on the counting thread, queues Answer() on this object's
 * thread, and waits for its result or exception. The maps have no lock, so Remember() and
 * OfferUser() belong on this object's thread too.
 */
#include "NewsLogins.h"

#include <exception>
#include <memory>

#include <QMetaObject>

#include "DateLineScan.h"
#include "HandOff.h"
#include "NewsLoginAsker.h"
#include "NewsLoginDialog.h"
#include "PrintableText.h"

namespace {

// The window's answer to one question of a count: credentials, none, or what
// answering threw (the person's Cancel, or worse).
struct Answered {
    std::optional<NewsCredentials> credentials;
    std::exception_ptr failure;
};

}  // namespace

NewsLogins::NewsLogins(NewsLoginAsker& asker, QWidget* window) : QObject(window), asker_(asker), window_(window) {}

void NewsLogins::Remember(const std::string& server, const NewsCredentials& credentials)
{
    known_[server] = credentials;
    // Kept apart from known_, so a refusal that erases the credentials still leaves the name to
    // offer.
    users_[server] = credentials.user;
}

void NewsLogins::OfferUser(const std::string& server, const std::string& user)
{
    users_[server] = user;
}

NewsCredentialSource NewsLogins::Source()
{
    return [this](const NewsCredentialRequest& request) -> std::optional<NewsCredentials> {
        // Shared, as the wait may end on stop while the queued call still holds it.
        auto question = std::make_shared<HandOff<Answered>>();
        QMetaObject::invokeMethod(
            this,
            [this, question, request] {
                if (!question->Wanted())
                    return;
                Answered answered;
                try {
                    answered.credentials = Answer(request);
                } catch (...) {
                    answered.failure = std::current_exception();
                }
                question->Give(answered);
            },
            Qt::QueuedConnection);
        // On this object's own thread this would block the event loop that has to run the queued
        // answer.
        std::optional<Answered> answered = question->Wait(request.stop);
        if (!answered)
            throw ScanCancelled();
        if (answered->failure)
            std::rethrow_exception(answered->failure);
        return std::move(answered->credentials);
    };
}

std::optional<NewsCredentials> NewsLogins::Answer(const NewsCredentialRequest& request)
{
    if (request.rejected) {
        // No return here: refused credentials are dropped and the dialog opens, even when demanded
        // is false.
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
    // Stored before the server has tried them; if it refuses, the next request comes with rejected
    // set and erases them.
    Remember(request.server, *given);
    return given;
}
