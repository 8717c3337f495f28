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

// Thrown for text that names no group on a server; what() says why, and
// part which part of the address is wrong.
class BadNewsAddress : public std::invalid_argument {
public:
    enum class Part {
        Group,        // the group, or no group at all
        Server,       // the server's name, or none
        Port,
        Credentials,  // a user name or password, which never belong in it
    };

    explicit BadNewsAddress(const std::string& why, Part part = Part::Group)
        : std::invalid_argument(why), part_(part)
    {
    }

    Part part() const noexcept { return part_; }

private:
    Part part_;
};

// What both programs say of text that was meant as a news address but names
// no group, shown without any password it holds: "'news://x' names no
// group: " and why, or for a mistake in another part, "'news://x:0/g': "
// and why.
std::string BadAddressMessage(std::string_view text, const BadNewsAddress& why);

// Whether text is meant as a news address rather than a file: it begins with
// news://, nntp://, nntps:// or snews://, in any case, or is news:GROUP, the
// form without a server.
bool IsNewsAddress(std::string_view text) noexcept;

// Reads a news address. The group may be percent-encoded; a user name or
// password in the address, a message-ID, an article number, a query and a
// fragment are refused. news:GROUP is the group on the server that
// NNTPSERVER names (HOST or HOST:PORT), as other news clients take it.
// Throws BadNewsAddress.
NewsAddress ParseNewsAddress(std::string_view text);
