/*
 * Holds Wildmat to a table of pattern, name and expected answer, and to a list of patterns its
 * constructor must refuse. Both run as parameterized tests, so each row is a test of its own and a
 * new case needs only a new row. A last test covers HoldsSpecial, which tells whether a text
 * contains a character with a meaning in patterns.
 */
#include "Wildmat.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Match {
    const char* pattern;
    const char* name;
    bool matches;
};

class WildmatMatchTest : public testing::TestWithParam<Match> {};

TEST_P(WildmatMatchTest, Matches)
{
    const Match& c = GetParam();
    EXPECT_EQ(Wildmat(c.pattern).Matches(c.name), c.matches) << c.pattern << " against " << c.name;
}

// In "a*b*c" against "abxbc" the second star has to take "xb"; with one more x at the end the
// pattern no longer reaches the end of the name. Of "a*,!*b,*c*" both of the first two parts match
// "abb", and the negated one stands further right, so the answer is false. Literals such as "\xFF"
// "b" are split because b is a hex digit and would otherwise join the escape.
INSTANTIATE_TEST_SUITE_P(
    Wildmat, WildmatMatchTest,
    testing::Values(
        Match{"de.comp.*", "de.comp.lang.c", true}, Match{"de.comp.*", "de.comp.", true},
        Match{"de.comp.*", "de.comp", false}, Match{"de.comp.*", "xde.comp.x", false},
        Match{"*", "a", true}, Match{"a*b*c", "abxbc", true}, Match{"a*b*c", "abxbcx", false},
        Match{"*c*", "ccb", true}, Match{"*.*.*", "a.b", false},
        Match{"comp.lang.?", "comp.lang.c", true}, Match{"comp.lang.?", "comp.lang.cc", false},
        // "?" is one character, of UTF-8 two bytes or more.
        Match{"de.alt.?bung", "de.alt.\xC3\xBC" "bung", true}, Match{"de.alt.??bung", "de.alt.\xC3\xBC" "bung", false},
        // A byte that begins no UTF-8 character is one of its own.
        Match{"a?b", "a\xFF" "b", true},
        // RFC 3977's example: the rightmost alternative that matches decides.
        Match{"a*,!*b,*c*", "aaa", true}, Match{"a*,!*b,*c*", "abb", false}, Match{"a*,!*b,*c*", "ccb", true},
        Match{"a*,!*b,*c*", "xxx", false}, Match{"!a*", "abc", false}, Match{"!a*", "xyz", false},
        Match{"comp.*,!comp.lang.*,comp.lang.c", "comp.lang.c", true},
        Match{"comp.*,!comp.lang.*,comp.lang.c", "comp.lang.perl", false},
        // Classes and escapes.
        Match{"comp.lang.[a-c]", "comp.lang.c", true}, Match{"comp.lang.[a-c]", "comp.lang.d", false},
        Match{"comp.lang.[^a-c]", "comp.lang.d", true}, Match{"comp.lang.[^a-c]", "comp.lang.c", false},
        Match{"x[]]", "x]", true}, Match{"x[-a]", "x-", true}, Match{"x[a-]", "x-", true}, Match{"x[a-]", "xb", false},
        Match{"x[,]y", "x,y", true}, Match{"x[\xC3\xA0-\xC3\xBF]", "x\xC3\xBC", true},
        Match{"a\\*", "a*", true}, Match{"a\\*", "ab", false}, Match{"a\\,b", "a,b", true}));

class BadWildmatTest : public testing::TestWithParam<const char*> {};

TEST_P(BadWildmatTest, IsRefused)
{
    // The braces matter: with parentheses the statement would declare a function called GetParam
    // and construct no Wildmat.
    EXPECT_THROW(Wildmat{GetParam()}, std::invalid_argument) << GetParam();
}

// In "a[]" and "a[^]" the bracket that comes first is a member of the class, so the class is left
// unclosed.
INSTANTIATE_TEST_SUITE_P(Wildmat, BadWildmatTest,
                         testing::Values("", ",", "a,", ",a", "a,,b", "a,!", "!", "a!b", "a]", "a[bc", "a[]",
                                         "a[^]", "a\\"));

TEST(Wildmat, TellsItsSpecialCharacters)
{
    EXPECT_FALSE(Wildmat::HoldsSpecial("de.comp.lang.c++"));
    for (const char* text : {"a!", "a*", "a,b", "a?", "a[", "a\\", "a]"})
        EXPECT_TRUE(Wildmat::HoldsSpecial(text)) << text;
}

}  // namespace
