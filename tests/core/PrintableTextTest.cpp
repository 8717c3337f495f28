/*
 * Checks that PrintableText writes control characters, backslashes and bytes that are not valid
 * UTF-8 as \xNN while other text passes unchanged, and that ThousandsText puts a comma between
 * groups of three digits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "PrintableText.h"

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string shown;
};

class PrintableTextTest : public testing::TestWithParam<Case> {};

TEST_P(PrintableTextTest, EscapesWhatATerminalWouldObey)
{
    EXPECT_EQ(PrintableText(GetParam().text), GetParam().shown);
}

// Escaping the backslash itself keeps a shown \x1B distinct from the same four characters in the
// input. C0AndDel passes its length, 8, because the text holds a NUL. Literals such as "\x9b" "2J"
// are split so that the hex escape does not take in the 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableTextTest,
    testing::Values(
        Case{"Plain", "Date: Fri, 06 Apr 2001", "Date: Fri, 06 Apr 2001"},
        Case{"C0AndDel", std::string("a\x1b[2J\0\t\x7f", 8), "a\\x1B[2J\\x00\\x09\\x7F"},
        Case{"Backslash", "a\\b", "a\\x5Cb"},
        Case{"ValidUtf8Kept", "Fr\xc3\xa9, \xe2\x82\xac \xf0\x9f\x93\xa8", "Fr\xc3\xa9, \xe2\x82\xac \xf0\x9f\x93\xa8"},
        Case{"C1AsCharacter", "a\xc2\x9b" "2Jb\xc2\x85", "a\\xC2\\x9B2Jb\\xC2\\x85"},
        Case{"NoBreakSpaceIsNotC1", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
        Case{"C1AsLoneByte", "a\x9b" "2J", "a\\x9B2J"},
        Case{"Latin1", "Fr\xe9, 06", "Fr\\xE9, 06"},
        Case{"Overlong", "\xc0\xaf\xe0\x80\xaf", "\\xC0\\xAF\\xE0\\x80\\xAF"},
        Case{"Surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        Case{"PastUnicode", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        Case{"CutShortAtEnd", "ok\xe2\x82", "ok\\xE2\\x82"},
        Case{"CutShortBeforeAscii", "\xe2\x82" "A", "\\xE2\\x82A"}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

TEST(ThousandsText, GroupsOfThreeDigits)
{
    // -999 must not become "-,999". INT64_MIN has no positive counterpart in 64 bits, so simply
    // negating it would overflow.
    const struct {
        std::int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThousandsText(c.value), c.text) << c.value;
}

}  // namespace
