#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// A user name and password for AUTHINFO USER/PASS. They are sent over TLS
// only, and never shown or stored.
struct NewsCredentials {
    std::string user;
    std::string password;
};

// What a count asks for when a server wants a user name and password.
struct NewsCredentialRequest {
    std::string host;          // as the address names it
    std::uint16_t port = 0;
    std::string server;        // "host:port", as messages name it
    bool demanded = false;     // the server refused to go on without them; else it only offers to take them
    bool rejected = false;     // the server refused the credentials given last
    std::stop_token stop;      // the count's: a source that waits (for a person) ends with ScanCancelled on it
};

// Gives the credentials for a server, or nothing to go on without them.
// Called on the thread that counts, while the connection waits: first, over
// TLS, when the server offers AUTHINFO (demanded false: nothing just goes on
// without); again with demanded true when the server then refuses to go on
// without them (nothing fails the count with NewsError::Hint's
// CredentialsNeeded); and after each refusal with rejected true (nothing
// fails it with CredentialsRejected). A window answers with a dialog, the counter from
// ~/.netrc.
using NewsCredentialSource = std::function<std::optional<NewsCredentials>(const NewsCredentialRequest&)>;

// The entry for host in the text of a .netrc file (machine, login and
// password, with "default" for any other host; a macdef is skipped; a token
// may be double-quoted, with backslash escapes), or nothing. Host names
// compare without regard to case. An entry without a password gives an empty one.
std::optional<NewsCredentials> FindNetrcCredentials(std::string_view netrc, std::string_view host);

// Reads ~/.netrc ($HOME, else the user's home folder) for each request, and
// gives nothing after a refusal. A ~/.netrc that someone else owns or that
// others may read or write is refused with NewsError, as ftp refuses it: a
// password must stay the user's own. A missing file gives nothing.
NewsCredentialSource NetrcCredentials();
