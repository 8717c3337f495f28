#include "NewsAddress.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "PrintableText.h"
#include "Wildmat.h"

namespace {

struct Scheme {
    std::string_view name;
    std::uint16_t port;
    NewsAddress::Security security;
};

constexpr std::uint16_t kPlainPort = 119;
constexpr std::uint16_t kTlsPort = 563;

// The names must be in lower case, since FindScheme lowers only the text it compares with them.
constexpr std::array<Scheme, 4> kSchemes{{
    {"news", kPlainPort, NewsAddress::Security::StartTlsWhereOffered},
    {"nntp", kPlainPort, NewsAddress::Security::StartTlsWhereOffered},
    {"nntps", kTlsPort, NewsAddress::Security::Tls},
    {"snews", kTlsPort, NewsAddress::Security::Tls},
}};

char Lower(char c) noexcept
{
    // Only ASCII letters change, whatever the locale, so bytes of UTF-8 pass through untouched.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The scheme text begins with, and what follows it: the rest after "://",
// or after "news:" for the form without a server.
struct SchemeAndRest {
    const Scheme* scheme = nullptr;
    std::string_view rest;
    bool withServer = true;  // "scheme://"; false: news:GROUP
};

SchemeAndRest FindScheme(std::string_view text) noexcept
{
    for (const Scheme& scheme : kSchemes) {
        const std::size_t size = scheme.name.size();
        // The size test comes first: it keeps text[size] in range, and the substr calls below from
        // throwing inside a noexcept function.
        if (text.size() <= size || text[size] != ':' ||
            !std::equal(scheme.name.begin(), scheme.name.end(), text.begin(),
                        [](char a, char b) { return a == Lower(b); }))
            continue;
        if (text.substr(size + 1, 2) == "//")
            return {&scheme, text.substr(size + 3), true};
        // RFC 5538 gives the form without a server to news: alone.
        if (scheme.name == "news" && text.size() > size + 1)
            return {&scheme, text.substr(size + 1), false};
    }
    return {};
}

// Gives 0 to 15, or -1 for anything that is not a hexadecimal digit.
int HexValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Each %XX becomes one byte: %3F gives 3 * 16 + 15 = 63, which is '?'. The result is not checked
// here, so the caller must test the decoded bytes.
std::string PercentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie within the text: "%4" at its end gives -1 and is refused, never
        // read past.
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low < 0)
            throw BadNewsAddress("a '%' in the group is not followed by two hexadecimal digits");
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The bytes a newsgroup name may hold: printable ASCII but for the blank and
// the wildmat specials ! * , ? [ \ ], and any byte of UTF-8 beyond ASCII.
bool IsGroupByte(unsigned char c) noexcept
{
    if (c >= 0x80)
        return true;
    if (c <= 0x20 || c == 0x7F)
        return false;
    return std::string_view("!*,?[\\]").find(static_cast<char>(c)) == std::string_view::npos;
}

// The bytes a wildmat may hold besides a group's: its special characters,
// never a blank or a control.
bool IsPatternByte(unsigned char c) noexcept
{
    return IsGroupByte(c) || (c > 0x20 && c < 0x7F);
}

bool IsHostNameByte(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

// Tests single bytes only, not the form of the address: "1:2" passes as well.
bool IsIpv6Byte(char c) noexcept
{
    return HexValue(c) >= 0 || c == ':' || c == '.';
}

}  // namespace

std::uint16_t NewsAddress::UsualPort(Security security) noexcept
{
    return security == Security::Tls ? kTlsPort : kPlainPort;
}

std::string NewsAddress::Host() const
{
    // A ':' in the host can only come from an IPv6 address, which ReadServer stores without its
    // brackets; they are put back here so that a port can follow unambiguously.
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string NewsAddress::Server() const
{
    return Host() + ":" + std::to_string(port);
}

std::string NewsAddress::ServerAsShown() const
{
    return port == UsualPort(security) ? Host() : Server();
}

namespace {

// text with the password of its user information, if any, hidden. What ends
// the user information is the last '@' before a message-ID ("/<"), so that
// a password holding '/' or ':' is hidden whole too.
std::string WithoutPassword(std::string_view text)
{
    const SchemeAndRest found = FindScheme(text);
    if (!found.scheme || !found.withServer)
        return std::string(text);
    const std::size_t start = text.size() - found.rest.size();
    const std::size_t end = text.find("/<", start);
    const std::size_t at = text.substr(0, end).rfind('@');
    if (at == std::string_view::npos || at < start)
        return std::string(text);
    // The first ':' ends the user name. One that comes after the '@' belongs to the port, and then
    // there is no password to hide.
    const std::size_t colon = text.find(':', start);
    if (colon > at)
        return std::string(text);
    return std::string(text.substr(0, colon + 1)) + "***" + std::string(text.substr(at));
}

}  // namespace

std::string BadAddressMessage(std::string_view text, const BadNewsAddress& why)
{
    const std::string shown = QuotedText(WithoutPassword(text));
    if (why.part() == BadNewsAddress::Part::Group)
        return shown + " names no group: " + why.what();
    return shown + ": " + why.what();
}

// Looks at the scheme alone, so ParseNewsAddress may still refuse an address that passes here.
bool IsNewsAddress(std::string_view text) noexcept
{
    return FindScheme(text).scheme != nullptr;
}

bool IsGroupName(std::string_view name) noexcept
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return IsGroupByte(static_cast<unsigned char>(c)); });
}

std::string GroupAddressText(std::string_view text, std::string_view group)
{
    const SchemeAndRest found = FindScheme(text);
    if (!found.scheme)
        return std::string(group);
    std::size_t pathAt = text.size() - found.rest.size();
    if (found.withServer) {
        const std::size_t slash = found.rest.find('/');
        pathAt += slash == std::string_view::npos ? found.rest.size() : slash + 1;
    }
    std::string address(text.substr(0, pathAt));
    if (found.withServer && address.back() != '/')
        address += '/';
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : group) {
        // These four would be read as an escape or as the end of the group by ParseNewsAddress;
        // written as %XX, they come back as themselves when it decodes them.
        if (c == '%' || c == '/' || c == '?' || c == '#') {
            const auto byte = static_cast<unsigned char>(c);
            address.append({'%', kHex[byte >> 4], kHex[byte & 0xF]});
        } else {
            address += c;
        }
    }
    return address;
}

namespace {

// Reads HOST[:PORT] into address, whose port is the scheme's until then.
void ReadServer(std::string_view authority, NewsAddress& address)
{
    using Part = BadNewsAddress::Part;
    if (authority.find('@') != std::string_view::npos)
        throw BadNewsAddress("a user name or password does not belong in the address: "
                             "tallywick-count reads them from ~/.netrc",
                             Part::Credentials);
    // An empty port differs from none: "host:" sets it and is refused below, while "host" keeps
    // the scheme's port.
    std::optional<std::string_view> port;  // what follows the ':' after the host, when there is one
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            throw BadNewsAddress("an IPv6 address lacks its closing ']'", Part::Server);
        address.host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            throw BadNewsAddress("the server's address is followed by something other than a port", Part::Server);
        if (!after.empty())
            port = after.substr(1);
        if (address.host.empty() || !std::all_of(address.host.begin(), address.host.end(), IsIpv6Byte))
            throw BadNewsAddress("the IPv6 address is not one", Part::Server);
    } else {
        // The first ':' ends the host, so an IPv6 address needs its brackets: 2001:db8::1 without
        // them is read as host 2001 and refused for its port, db8::1.
        const std::size_t colon = authority.find(':');
        address.host = authority.substr(0, colon);
        if (colon != std::string_view::npos)
            port = authority.substr(colon + 1);
        if (!std::all_of(address.host.begin(), address.host.end(), IsHostNameByte))
            throw BadNewsAddress("the server's name holds a character that no host name has", Part::Server);
    }
    // An empty name passes the test of its characters, so it has to be caught here.
    if (address.host.empty())
        throw BadNewsAddress("the address names no server: news://HOST/GROUP", Part::Server);
    if (port) {
        unsigned value = 0;
        const char* const end = port->data() + port->size();
        const auto [stop, error] = std::from_chars(port->data(), end, value);
        // Reading must stop exactly at the end, which refuses "119x"; the range is checked before
        // the value is narrowed to 16 bits, where 65655 would turn into 119.
        if (port->empty() || error != std::errc() || stop != end || value == 0 || value > 65535)
            throw BadNewsAddress("the port is not a number from 1 to 65535", Part::Port);
        address.port = static_cast<std::uint16_t>(value);
    }
}

}  // namespace

// Throws BadNewsAddress for whatever it cannot accept. The group is returned decoded, and pattern
// is set only for a valid wildmat where kind allows one.
NewsAddress ParseNewsAddress(std::string_view text, NewsAddressKind kind)
{
    const SchemeAndRest found = FindScheme(text);
    if (!found.scheme)
        throw BadNewsAddress("a news address begins with news://, nntp://, nntps:// or snews://");
    NewsAddress address;
    address.port = found.scheme->port;
    address.security = found.scheme->security;

    std::string_view path = found.rest;
    if (found.withServer) {
        const std::size_t slash = found.rest.find('/');
        path = slash == std::string_view::npos ? std::string_view() : found.rest.substr(slash + 1);
        ReadServer(found.rest.substr(0, slash), address);
    } else {
        // Only news:GROUP comes here. NNTPSERVER may hold HOST or HOST:PORT, under the same rules
        // as a server in the address.
        const char* server = std::getenv("NNTPSERVER");
        if (!server || !*server)
            throw BadNewsAddress("the address names no server, and NNTPSERVER, which would name one, is not set: "
                                 "news://HOST/GROUP",
                                 BadNewsAddress::Part::Server);
        try {
            ReadServer(server, address);
        } catch (const BadNewsAddress& why) {
            throw BadNewsAddress("NNTPSERVER is " + QuotedText(server) + ": " + why.what(), why.part());
        }
    }

    if (path.empty())
        throw BadNewsAddress("the address names no group: news://HOST/GROUP");
    if (kind == NewsAddressKind::GroupOrPattern && path.find('?') != std::string_view::npos)
        throw BadNewsAddress("a '?' in an address begins a query: a pattern's '?' is written %3F");
    // Checked before decoding, so that a '/', '?' or '#' that belongs to the name can still be
    // given as %2F, %3F or %23.
    if (path.find_first_of("/?#") != std::string_view::npos)
        throw BadNewsAddress("the address holds more than a group: news://HOST/GROUP");
    address.group = PercentDecoded(path);
    // front() is valid because a path that is not empty never decodes to nothing. The '@' needs
    // its own test, since IsGroupByte would let it through.
    if (address.group.front() == '<' || address.group.find('@') != std::string::npos)
        throw BadNewsAddress("the address names an article, not a group");
    const auto holdsOnly = [&](bool (*allowed)(unsigned char) noexcept) {
        return std::all_of(address.group.begin(), address.group.end(),
                           [allowed](char c) { return allowed(static_cast<unsigned char>(c)); });
    };
    if (holdsOnly(IsGroupByte))
        return address;
    const auto noGroup = [] { return BadNewsAddress("the group's name holds a character that no group's name has"); };
    if (!holdsOnly(IsPatternByte))
        throw noGroup();
    try {
        // Built only for its constructor's check, which throws for a malformed pattern; the
        // address keeps the text.
        const Wildmat pattern(address.group);
    } catch (const std::invalid_argument& why) {
        if (kind != NewsAddressKind::GroupOrPattern)
            throw noGroup();
        throw BadNewsAddress(why.what());
    }
    // Reached only by a well-formed pattern, so the message can say what it is instead of blaming
    // a character.
    if (kind != NewsAddressKind::GroupOrPattern)
        throw BadNewsAddress("the group's name is a pattern of groups (a wildmat), which tallywick-count counts; "
                             "here one group is counted");
    address.pattern = true;
    return address;
}
