#include "NewsAddress.h"

#include <gtest/gtest.h>

namespace {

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
                                         "news://h%2F/g", "news://h h/g", "http://h/g", "news:comp.lang.c"));

TEST(NewsAddress, FilesAreNotAddresses)
{
    EXPECT_FALSE(IsNewsAddress("export.txt"));
    EXPECT_FALSE(IsNewsAddress("news:comp.lang.c"));
    EXPECT_FALSE(IsNewsAddress("./news://h/g"));
    EXPECT_FALSE(IsNewsAddress("news:/"));
}

}  // namespace
