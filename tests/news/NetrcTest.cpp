/*
 * Checks FindNetrcEntry against a table of small netrc texts, each paired with a host and the
 * entry expected for it. Each row is looked up twice, first with the default entry allowed and
 * then without it, so one table covers both modes.
 */
#include <gtest/gtest.h>

#include "NewsCredentials.h"

namespace {

struct NetrcCase {
    // Becomes the end of the gtest name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* netrc;
    const char* host;
    // When false, user and password are not compared.
    bool found;
    const char* user;
    const char* password;
    bool forAnyHost = false;
};

class NetrcTest : public testing::TestWithParam<NetrcCase> {};

TEST_P(NetrcTest, FindsTheHostsEntry)
{
    const NetrcCase& c = GetParam();
    const auto got = FindNetrcEntry(c.netrc, c.host, true);
    // A mismatch ends the row here, before got is read.
    ASSERT_EQ(got.has_value(), c.found);
    if (got) {
        EXPECT_EQ(got->credentials.user, c.user);
        EXPECT_EQ(got->credentials.password, c.password);
        EXPECT_EQ(got->forAnyHost, c.forAnyHost);
    }
    // The default entry is left out when not asked for.
    const auto own = FindNetrcEntry(c.netrc, c.host, false);
    // For default_for_the_rest both flags are true, so this lookup must find nothing; one_line
    // must still be found.
    EXPECT_EQ(own.has_value(), c.found && !c.forAnyHost);
}

// In machine_before_default the machine entry wins although default comes first. In macro_skipped
// the blank line ends the macro, so the second machine h counts. In cut_short a login without a
// value still gives an entry, with an empty user.
INSTANTIATE_TEST_SUITE_P(
    Netrc, NetrcTest,
    testing::Values(
        NetrcCase{"one_line", "machine news.example.com login ann password secret\n", "news.example.com", true, "ann",
                  "secret"},
        NetrcCase{"over_lines", "machine a login x password y\nmachine b\n\tlogin ann\n\tpassword secret\n", "b", true,
                  "ann", "secret"},
        NetrcCase{"case_of_the_host", "machine News.Example.COM login ann password s", "news.example.com", true, "ann",
                  "s"},
        NetrcCase{"other_host", "machine a login x password y", "b", false, "", ""},
        NetrcCase{"default_for_the_rest", "machine a login x password y\ndefault login anon password guest", "b", true,
                  "anon", "guest", true},
        NetrcCase{"machine_before_default", "default login anon password guest\nmachine b login x password y", "b",
                  true, "x", "y"},
        NetrcCase{"quoted_password", "machine h login ann password \"two words \\\" here\"", "h", true, "ann",
                  "two words \" here"},
        NetrcCase{"macro_skipped", "macdef init\nmachine h login evil password evil\n\nmachine h login ann password s",
                  "h", true, "ann", "s"},
        NetrcCase{"comment_skipped", "# machine h login evil password evil\nmachine h login ann password s", "h", true,
                  "ann", "s"},
        NetrcCase{"no_password", "machine h login ann", "h", true, "ann", ""},
        NetrcCase{"account_ignored", "machine h login ann account acc password s", "h", true, "ann", "s"},
        NetrcCase{"cut_short", "machine h login", "h", true, "", ""},
        NetrcCase{"empty", "", "h", false, "", ""}),
    [](const testing::TestParamInfo<NetrcCase>& param) { return param.param.name; });

}  // namespace
