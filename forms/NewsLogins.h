#pragma once

#include <map>
#include <optional>
#include <string>

#include <QObject>

#include "NewsCredentials.h"

class NewsLoginAsker;
class QWidget;

// The user names and passwords given for news servers, kept in memory for
// this run only: never written, logged or shown. A count asks for them from
// its own thread through Source(); the person is asked, on the window's
// thread, only when a server will not go on without them and none are known
// for it, or when it refuses those it was given.
class NewsLogins : public QObject {
    Q_OBJECT

public:
    // window: what the dialog belongs to; asker shows it.
    NewsLogins(NewsLoginAsker& asker, QWidget* window);

    // Keeps credentials for server ("host:port", as NewsAddress::Server()
    // names it) for the counts that follow.
    void Remember(const std::string& server, const NewsCredentials& credentials);

    // Offers user in the question for server's user name and password,
    // whatever credentials are known for it.
    void OfferUser(const std::string& server, const std::string& user);

    // What a count's NewsSettings ask, from the thread that counts: answered
    // on this object's thread while the count waits. The person's Cancel ends
    // the count with ScanCancelled, and so does the request's stop while it
    // waits. Whoever owns this object stops the counts that use it before it goes.
    NewsCredentialSource Source();

signals:
    // The person is being asked (true), or has answered (false).
    void Asking(bool asking);

private:
    // On this object's thread. Throws ScanCancelled when the person cancels.
    std::optional<NewsCredentials> Answer(const NewsCredentialRequest& request);

    NewsLoginAsker& asker_;
    QWidget* window_;
    std::map<std::string, NewsCredentials> known_;  // by server: the last that were given and not refused
    std::map<std::string, std::string> users_;      // by server: the user name last given, offered again
};
