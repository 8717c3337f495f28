#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A group on a news server, as a news: URL names it:
// news://HOST[:PORT]/GROUP (also nntp://, port 119, TLS through STARTTLS
// where the server offers it) or nntps://HOST[:PORT]/GROUP (also snews://,
// port 563, TLS from the first byte); or, where a pattern is asked for, the
// groups a wildmat matches there (news://HOST/de.comp.*).
struct NewsAddress {
    enum class Security {
        Tls,                  // TLS from the first byte
        StartTlsWhereOffered  // STARTTLS when the server offers it, else none
    };

    std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    std::uint16_t port = 119;
    std::string group;  // checked: no byte that could end or split a command
    Security security = Security::StartTlsWhereOffered;
    // group is a wildmat (RFC 3977) of the groups to count, checked as one,
    // rather than a group's name.
    bool pattern = false;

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

// Whether name could be a group's: not empty, and every byte one a group's
// name may hold, so none that could end or split a command (CR, LF, NUL, a
// blank) nor any that a wildmat gives a meaning to.
bool IsGroupName(std::string_view name) noexcept;

// What an address may name where it is read.
enum class NewsAddressKind {
    Group,           // one group
    GroupOrPattern,  // or a wildmat of groups, which holds one of ! * , ? [ \ ]
};

// Reads a news address. The group may be percent-encoded; a user name or
// password in the address, a message-ID, an article number, a query and a
// fragment are refused. news:GROUP is the group on the server that
// NNTPSERVER names (HOST or HOST:PORT), as other news clients take it. With
// NewsAddressKind::GroupOrPattern, a group part that holds a wildmat's
// special characters is read as a wildmat (pattern true); else it is refused.
// Throws BadNewsAddress.
NewsAddress ParseNewsAddress(std::string_view text, NewsAddressKind kind = NewsAddressKind::Group);

// The address of one group that text, a news address of a pattern, matches:
// text with group in the place of its pattern, as given otherwise ("news://h/
// de.comp.*" and de.comp.lang: "news://h/de.comp.lang"). The bytes that
// would read otherwise in an address (% / ? #) are percent-encoded.
std::string GroupAddressText(std::string_view text, std::string_view group);
