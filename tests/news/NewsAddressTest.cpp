/*
 * Checks how the text of a newsgroup address becomes host, port, group and security, and which
 * texts are refused. Tables drive parameterised tests: accepted addresses are compared field by
 * field, refused ones must throw BadNewsAddress, and patterns are parsed both where they are
 * allowed and where they are not. The remaining tests cover the way back from a pattern to a
 * group's own address, the line between addresses and file names, and the wording of errors. Tests
 * whose result hangs on NNTPSERVER set it through a scoped object, because the environment belongs
 * to the whole process.
 */
#include "NewsAddress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// One address and what it must parse to. An IPv6 host is expected bare ("::1"), while server, the
// text Server() returns, has the brackets back and the port spelled out ("[::1]:119").
struct GoodAddress {
    const char* text;
    const char* host;
    std::uint16_t port;
    const char* group;
    NewsAddress::Security security;
    const char* server;
};

class GoodAddressTest : public testing::TestWithParam<GoodAddress> {};

TEST_P(GoodAddressTest, Reads)
{
    const GoodAddress& want = GetParam();
    // ASSERT ends the case here, so an address that is not recognised is reported as that and not
    // as an exception from the parse below.
    ASSERT_TRUE(IsNewsAddress(want.text));
    const NewsAddress got = ParseNewsAddress(want.text);
    EXPECT_EQ(got.host, want.host);
    EXPECT_EQ(got.port, want.port);
    EXPECT_EQ(got.group, want.group);
    EXPECT_EQ(got.security, want.security);
    EXPECT_EQ(got.Server(), want.server);
}

constexpr auto kStartTls = NewsAddress::Security::StartTlsWhereOffered;
constexpr auto kTls = NewsAddress::Security::Tls;

// The scheme is matched whatever its case, but the host keeps the case it was typed in. A port
// left out becomes 119 for news and 563 for nntps. Escapes in the group are decoded: "%63" is 'c',
// so "gmane.comp.%63" gives "gmane.comp.c". The last literal is split before "bung" because a hex
// escape swallows every hex digit after it, and 'b' is one.
INSTANTIATE_TEST_SUITE_P(
    NewsAddress, GoodAddressTest,
    testing::Values(
        GoodAddress{"news://news.example.com/comp.lang.c", "news.example.com", 119, "comp.lang.c", kStartTls,
                    "news.example.com:119"},
        GoodAddress{"NNTP://News.Example.COM:1119/alt.test", "News.Example.COM", 1119, "alt.test", kStartTls,
                    "News.Example.COM:1119"},
        GoodAddress{"nntps://news.example.com/a.b", "news.example.com", 563, "a.b", kTls, "news.example.com:563"},
        GoodAddress{"snews://127.0.0.1:5630/a.b", "127.0.0.1", 5630, "a.b", kTls, "127.0.0.1:5630"},
        GoodAddress{"news://[::1]:119/a.b", "::1", 119, "a.b", kStartTls, "[::1]:119"},
        GoodAddress{"news://h/gmane.comp.%63", "h", 119, "gmane.comp.c", kStartTls, "h:119"},
        GoodAddress{"news://h/de.alt.%C3%BCbung", "h", 119, "de.alt.\xC3\xBC" "bung", kStartTls, "h:119"}));

class BadAddressTest : public testing::TestWithParam<const char*> {};

// These go through the one-argument parse, which takes a group's name only, so "a*" is refused
// here. Escapes are judged by what they decode to: "%0D%0A" would be a line end inside a command.
// 65536 is one past the largest port, and "%2" and "%zz" are not whole escapes.
TEST_P(BadAddressTest, IsRefused)
{
    EXPECT_THROW(ParseNewsAddress(GetParam()), BadNewsAddress) << GetParam();
}

// Nothing that reaches the server as part of a command may end or split it.
INSTANTIATE_TEST_SUITE_P(NewsAddress, BadAddressTest,
                         testing::Values("news://h", "news://h/", "news:///group", "news://user:pw@h/group",
                                         "news://h:0/g", "news://h:65536/g", "news://h:/g", "news://h:1x/g",
                                         "news://[::1/g", "news://[::1]x/g", "news://h/g/123", "news://h/g?x",
                                         "news://h/g#x", "news://h/<id@example.com>", "news://h/a%0D%0AQUIT",
                                         "news://h/a%20b", "news://h/a*", "news://h/a%2", "news://h/a%zz",
                                         "news://h%2F/g", "news://h h/g", "http://h/g", "news:/g", "news:g/1",
                                         "news:<id@example.com>"));

struct PatternAddress {
    const char* text;
    const char* pattern;  // nullptr: a group's name
};

class PatternAddressTest : public testing::TestWithParam<PatternAddress> {};

// A wildmat's characters are taken only where a pattern may be, and never a
// byte that could end or split a command.
TEST_P(PatternAddressTest, IsAPatternWhereOneIsAllowed)
{
    const PatternAddress& c = GetParam();
    const NewsAddress address = ParseNewsAddress(c.text, NewsAddressKind::GroupOrPattern);
    EXPECT_EQ(address.pattern, c.pattern != nullptr);
    // The same text is parsed a second time without leave for patterns: a pattern must then throw,
    // and a plain name must give the same group either way.
    if (c.pattern) {
        EXPECT_EQ(address.group, c.pattern);
        EXPECT_THROW(ParseNewsAddress(c.text), BadNewsAddress);
    } else {
        EXPECT_EQ(ParseNewsAddress(c.text).group, address.group);
    }
}

// Wildmat characters count after decoding too: "%5C%2A" becomes a backslash and a star. A question
// mark has to be written "%3F", since a bare one is refused, as "a*?x" in the next test shows.
INSTANTIATE_TEST_SUITE_P(NewsAddress, PatternAddressTest,
                         testing::Values(PatternAddress{"news://h/de.comp.*", "de.comp.*"},
                                         PatternAddress{"nntps://h:5630/a.*,!a.b.*", "a.*,!a.b.*"},
                                         PatternAddress{"news://h/comp.lang.%3F", "comp.lang.?"},
                                         PatternAddress{"news://h/comp.[a-c]*", "comp.[a-c]*"},
                                         PatternAddress{"news://h/a%5C%2A", "a\\*"},
                                         PatternAddress{"news://h/de.comp.lang", nullptr}));

TEST(NewsAddress, PatternsHoldNoByteThatEndsACommand)
{
    // Escaped CR LF, space, tab, NUL and DEL stay refused even after a star. So do malformed
    // patterns: an empty element between two commas and a bracket that is never closed.
    for (const char* text : {"news://h/a*%0D%0AQUIT", "news://h/a*%20b", "news://h/a*%09", "news://h/a*%00",
                             "news://h/a*%7F", "news://h/a,,b", "news://h/a[b", "news://h/a*?x", "news://h/a*#x"})
        EXPECT_THROW(ParseNewsAddress(text, NewsAddressKind::GroupOrPattern), BadNewsAddress) << text;
}

TEST(NewsAddress, AGroupOfAPatternIsNamedByItsOwnAddress)
{
    // Only the group's part is replaced; scheme, brackets and port stay as typed. In the last case
    // the characters of the name that mean something in an address are escaped, so "a%b/c?d#e"
    // becomes "a%25b%2Fc%3Fd%23e" and cannot be taken for a path, a query or a fragment.
    EXPECT_EQ(GroupAddressText("news://h/de.comp.*", "de.comp.lang"), "news://h/de.comp.lang");
    EXPECT_EQ(GroupAddressText("NNTPS://[::1]:5630/a.%2A", "a.b"), "NNTPS://[::1]:5630/a.b");
    EXPECT_EQ(GroupAddressText("news:de.*", "de.test"), "news:de.test");
    EXPECT_EQ(GroupAddressText("news://h/*", "a%b/c?d#e"), "news://h/a%25b%2Fc%3Fd%23e");
}

TEST(NewsAddress, FilesAreNotAddresses)
{
    EXPECT_FALSE(IsNewsAddress("export.txt"));
    // A leading "./" makes a file of a name that would otherwise read as an address.
    EXPECT_FALSE(IsNewsAddress("./news://h/g"));
    EXPECT_FALSE(IsNewsAddress("./news:comp.lang.c"));
    EXPECT_FALSE(IsNewsAddress("news:"));
    EXPECT_FALSE(IsNewsAddress("nntp:comp.lang.c"));  // only news: goes without a server
}

// Sets NNTPSERVER for the life of the object, or unsets it for nullptr.
class NntpServerVariable {
public:
    explicit NntpServerVariable(const char* value)
    {
        // Copied before the variable is changed, because setenv may overwrite or free the text
        // getenv points to.
        if (const char* old = std::getenv("NNTPSERVER"))
            saved_ = old;
        value ? ::setenv("NNTPSERVER", value, 1) : ::unsetenv("NNTPSERVER");
    }
    // Objects that overlap must end in the reverse order of their making, as locals do; otherwise
    // an older value would be put back over the original.
    ~NntpServerVariable() { saved_ ? ::setenv("NNTPSERVER", saved_->c_str(), 1) : ::unsetenv("NNTPSERVER"); }

private:
    // Empty means the variable was not set, which differs from set to an empty text and is
    // restored with unsetenv.
    std::optional<std::string> saved_;
};

TEST(NewsAddress, AGroupWithoutAServerIsOnNntpServers)
{
    const NntpServerVariable server("news.example.com");
    ASSERT_TRUE(IsNewsAddress("news:comp.lang.c"));
    const NewsAddress address = ParseNewsAddress("news:comp.lang.c");
    // NNTPSERVER gave no port, so the default of 119 is filled in.
    EXPECT_EQ(address.Server(), "news.example.com:119");
    EXPECT_EQ(address.group, "comp.lang.c");
    EXPECT_EQ(address.security, kStartTls);
    // Hides the first value while both objects live. It is destroyed first and puts
    // "news.example.com" back, then the first object restores what the test began with.
    const NntpServerVariable withPort("[::1]:1119");
    EXPECT_EQ(ParseNewsAddress("NEWS:a.b").Server(), "[::1]:1119");
}

struct AddressMessage {
    const char* text;
    const char* nntpServer;  // nullptr: unset
    const char* message;
};

class AddressMessageTest : public testing::TestWithParam<AddressMessage> {};

TEST_P(AddressMessageTest, SaysWhatIsWrong)
{
    const AddressMessage& c = GetParam();
    // Set or unset before the parse, so that a value from the environment of whoever runs the
    // tests cannot change the message.
    const NntpServerVariable server(c.nntpServer);
    try {
        ParseNewsAddress(c.text);
        FAIL() << c.text;
    } catch (const BadNewsAddress& error) {
        // Built from the address as typed and the exception together, and compared whole. The mask
        // runs up to the '@' even where the password holds a '/', so "reader:se/cr:et@h" shows as
        // "reader:***@h".
        EXPECT_EQ(BadAddressMessage(c.text, error), c.message);
    }
}

// A password is never shown, wherever it ends.
INSTANTIATE_TEST_SUITE_P(
    NewsAddress, AddressMessageTest,
    testing::Values(
        AddressMessage{"news://h", nullptr, "'news://h' names no group: the address names no group: news://HOST/GROUP"},
        AddressMessage{"news://h:0/g", nullptr, "'news://h:0/g': the port is not a number from 1 to 65535"},
        AddressMessage{"news://h:http/g", nullptr, "'news://h:http/g': the port is not a number from 1 to 65535"},
        AddressMessage{"news://reader:secret@h/g", nullptr,
                       "'news://reader:***@h/g': a user name or password does not belong in the address: "
                       "tallywick-count reads them from ~/.netrc"},
        // The '/' ends the server's part: "se" is read as the port.
        AddressMessage{"nntps://reader:se/cr:et@h/g", nullptr,
                       "'nntps://reader:***@h/g': the port is not a number from 1 to 65535"},
        AddressMessage{"news://reader@h/g", nullptr,
                       "'news://reader@h/g': a user name or password does not belong in the address: "
                       "tallywick-count reads them from ~/.netrc"},
        AddressMessage{"news://h/<a@b>", nullptr,
                       "'news://h/<a@b>' names no group: the address names an article, not a group"},
        AddressMessage{"news:local.test.5", nullptr,
                       "'news:local.test.5': the address names no server, and NNTPSERVER, which would name one, is "
                       "not set: news://HOST/GROUP"},
        AddressMessage{"news://h/de.*", nullptr,
                       "'news://h/de.*' names no group: the group's name is a pattern of groups (a wildmat), which "
                       "tallywick-count counts; here one group is counted"},
        AddressMessage{"news:local.test.5", "h:99999",
                       "'news:local.test.5': NNTPSERVER is 'h:99999': the port is not a number from 1 to 65535"}));

}  // namespace
