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
// fails it with CredentialsRejected). A window answers with a dialog, the
// counter from ~/.netrc.
using NewsCredentialSource = std::function<std::optional<NewsCredentials>(const NewsCredentialRequest&)>;

// An entry of a .netrc file.
struct NetrcEntry {
    NewsCredentials credentials;  // empty where the entry gives none
    bool forAnyHost = false;      // the default entry, for hosts without one of their own
};

// The entry for host in the text of a .netrc file (machine, login and
// password, with "default" for any other host; a macdef is skipped; a token
// may be double-quoted, with backslash escapes), or nothing; the default
// entry only with takeDefault. Host names compare without regard to case.
std::optional<NetrcEntry> FindNetrcEntry(std::string_view netrc, std::string_view host, bool takeDefault);

// Reads ~/.netrc ($HOME, else the user's home folder) for each request: the
// machine entry for the server when the server offers to take credentials,
// that or the default entry when it demands them (a default entry is often
// meant for other programs), and nothing after a refusal. An entry to be
// used in a ~/.netrc that someone else owns or that others may read or
// write is refused with NewsError, as ftp refuses it: a password must stay
// the user's own; so is one without a login or password. A missing file
// gives nothing.
NewsCredentialSource NetrcCredentials();
