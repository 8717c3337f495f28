#pragma once

#include <stdexcept>
#include <string>

// A failure to count a group on a news server. what() names the server and
// says what went wrong, ready for an error box or standard error:
// "news.example.com:563: the connection was refused".
class NewsError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        CredentialsNeeded,    // the server wants a user name and password and none were given
        CredentialsRejected,  // the server refused those that were given
    };

    NewsError(const std::string& server, const std::string& problem, Kind kind = Kind::Other)
        : std::runtime_error(server + ": " + problem), kind_(kind)
    {
    }

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};
