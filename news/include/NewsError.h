#pragma once

#include <stdexcept>
#include <string>

// A failure to count a group on a news server. what() names the server and
// says what went wrong, "news.example.com:563: the connection was refused";
// what the person can do about it is the hint, which each program words in
// its own way (the counter names nntps:// and ~/.netrc, the window its
// dialog's choices).
class NewsError : public std::runtime_error {
public:
    enum class Hint {
        None,
        UseTls,                    // the server wants an encrypted connection for what was asked
        CredentialsNeeded,         // it wants a user name and password and none were given
        CredentialsNeededOverTls,  // it wants them, and they go over an encrypted connection only
        CredentialsRejected,       // it refused those that were given
    };

    NewsError(const std::string& server, const std::string& problem, Hint hint = Hint::None)
        : std::runtime_error(server + ": " + problem), server_(server), problem_(problem), hint_(hint)
    {
    }

    Hint hint() const noexcept { return hint_; }

    // The same failure, said of one group of several counted at once:
    // "server: group: problem".
    NewsError OfGroup(const std::string& group) const { return {server_, group + ": " + problem_, hint_}; }

private:
    std::string server_;
    std::string problem_;
    Hint hint_;
};
