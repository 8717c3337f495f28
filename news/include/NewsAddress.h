#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A group on a news server, as a news: URL names it:
// news://HOST[:PORT]/GROUP (also nntp://, port 119, TLS through STARTTLS
// where the server offers it) or nntps://HOST[:PORT]/GROUP (also snews://,
// port 563, TLS from the first byte).
struct NewsAddress {
    enum class Security {
        Tls,                  // TLS from the first byte
        StartTlsWhereOffered  // STARTTLS when the server offers it, else none
    };

    std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    std::uint16_t port = 119;
    std::string group;  // checked: no byte that could end or split a command
    Security security = Security::StartTlsWhereOffered;

    // The port a connection of this security is on unless the address says
    // otherwise: 119, or 563 for TLS from the first byte.
    static std::uint16_t UsualPort(Security security) noexcept;

    // The host as an address writes it: an IPv6 address in brackets.
    std::string Host() const;
    // "host:port" ("[::1]:119"), the way every message names the server.
    std::string Server() const;
    // The server as a person reads it beside a group: the host alone on the
    // usual port, else Server().
    std::string ServerAsShown() const;
};

// Thrown for text that names no group on a server; what() says why.
class BadNewsAddress : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// What both programs say of text that was meant as a news address but names
// no group: "'news://x' names no group: " and why.
std::string NamesNoGroup(std::string_view text, const BadNewsAddress& why);

// Whether text is meant as a news address rather than a file: it begins with
// news://, nntp://, nntps:// or snews://, in any case.
bool IsNewsAddress(std::string_view text) noexcept;

// Reads a news address. The group may be percent-encoded; a user name or
// password in the address, a message-ID, an article number, a query and a
// fragment are refused. Throws BadNewsAddress.
NewsAddress ParseNewsAddress(std::string_view text);
