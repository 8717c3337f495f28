/*
 * Pins down what the NNTP reply parsers accept and refuse, on fixed texts with no connection
 * behind them. Each parser takes one piece of a reply: the status line, the group numbers in its
 * text, the capability list, or a line of a multi-line block. Refused input comes back as an empty
 * result, not as an exception, so the lists named bad test for false. The tests share no state and
 * can run in any order.
 */
#include "NntpReply.h"

#include <gtest/gtest.h>

namespace {

TEST(NntpReply, StatusLines)
{
    EXPECT_EQ(ParseStatus("211 3 1 3 a.b")->code, 211);
    EXPECT_EQ(ParseStatus("211 3 1 3 a.b")->text, "3 1 3 a.b");
    EXPECT_EQ(ParseStatus("205")->code, 205);
    EXPECT_EQ(ParseStatus("205")->text, "");
    // One case for each way to fail: no code, too few digits, a letter in the code, a fourth
    // digit, no blank after the code, a sign, a blank in front.
    for (const char* bad : {"", "20", "2x1 text", "2111 text", "211text", "-11 x", " 211 x"})
        EXPECT_FALSE(ParseStatus(bad)) << bad;
}

TEST(NntpReply, ArticleNumbers)
{
    EXPECT_EQ(ParseArticleNumber("1"), 1u);
    // The largest signed 64-bit value is still read; the list below holds that value plus one, and
    // a number too large even for 64 unsigned bits.
    EXPECT_EQ(ParseArticleNumber("9223372036854775807"), 9223372036854775807u);
    for (const char* bad : {"", "0", "-1", "+1", " 1", "1 ", "9223372036854775808", "99999999999999999999", "1e3"})
        EXPECT_FALSE(ParseArticleNumber(bad)) << bad;
}

TEST(NntpReply, GroupStatus)
{
    // The input is what ParseStatus leaves as text, without the code. The numbers agree with each
    // other: 17 to 3016 is 3000 articles.
    const auto group = ParseGroupStatus("3000 17 3016 test.alpha");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->count, 3000u);
    EXPECT_EQ(group->low, 17u);
    EXPECT_EQ(group->high, 3016u);
    const auto empty = ParseGroupStatus("0 0 0 test.empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count, 0u);
    // Exactly one blank parts the fields, so the doubled blank in the last text is refused.
    for (const char* bad : {"", "3 1", "x 1 3 g", "3 1 -3 g", "3  1 3 g"})
        EXPECT_FALSE(ParseGroupStatus(bad)) << bad;
}

TEST(NntpReply, Capabilities)
{
    const NntpCapabilities inn =
        ParseCapabilities({"VERSION 2", "IMPLEMENTATION INN 2.7.1", "AUTHINFO USER SASL", "COMPRESS DEFLATE", "HDR",
                           "OVER", "READER", "STARTTLS"});
    EXPECT_TRUE(inn.reader && inn.over && inn.hdr && inn.startTls && inn.authinfoUser && inn.compressDeflate);
    EXPECT_FALSE(inn.modeReader);
    // Keywords count in either case and OVER counts with an argument, but AUTHINFO without USER
    // and COMPRESS without DEFLATE set nothing.
    const NntpCapabilities other = ParseCapabilities({"version 2", "mode-reader", "authinfo sasl", "compress gzip",
                                                      "over msgid"});
    EXPECT_TRUE(other.modeReader && other.over);
    EXPECT_FALSE(other.authinfoUser || other.compressDeflate || other.reader);
}

TEST(NntpReply, DotStuffing)
{
    // A lone dot ends a block, so it has no unstuffed text. That differs from the empty line
    // below, which is data and comes back as "".
    EXPECT_FALSE(Unstuffed("."));
    EXPECT_EQ(Unstuffed(".."), ".");
    EXPECT_EQ(Unstuffed("..x"), ".x");
    EXPECT_EQ(Unstuffed("x."), "x.");
    EXPECT_EQ(Unstuffed(""), "");
}

TEST(NntpReply, OverviewLines)
{
    const auto line = ParseOverviewLine("17\tSubject\tFrom <f@x>\tFri, 06 Apr 2001 10:00:00 +0100\t<id>\t\t300\t5");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->number, 17u);
    EXPECT_EQ(line->date, "Fri, 06 Apr 2001 10:00:00 +0100");
    EXPECT_EQ(line->messageId, "<id>");
    EXPECT_EQ(ParseOverviewLine("17\ts\tf\td\t<id@x>")->messageId, "<id@x>");
    // Four fields are enough: a missing message ID reads as empty, while a line that stops before
    // the date field is refused.
    EXPECT_EQ(ParseOverviewLine("17\ts\tf\td")->messageId, "");
    EXPECT_EQ(ParseOverviewLine("17\ts\tf\t")->date, "");
    EXPECT_EQ(ParseOverviewLine("17\ts\tf\tdate")->date, "date");
    for (const char* bad : {"", "17", "17\ts\tf", "x\ts\tf\td", "0\ts\tf\td", "17 s\tf\td\t", "\t17\ts\tf\td"})
        EXPECT_FALSE(ParseOverviewLine(bad)) << bad;
}

TEST(NntpReply, HeaderLines)
{
    EXPECT_EQ(ParseHeaderLine("17 Fri, 06 Apr 2001")->date, "Fri, 06 Apr 2001");
    EXPECT_EQ(ParseHeaderLine("17 Fri, 06 Apr 2001")->number, 17u);
    EXPECT_EQ(ParseHeaderLine("17")->date, "");
    EXPECT_EQ(ParseHeaderLine("17 ")->date, "");
    // A single blank must follow the number here; the tab that parts overview fields is refused.
    for (const char* bad : {"", "x 1", " 17 d", "17\td"})
        EXPECT_FALSE(ParseHeaderLine(bad)) << bad;
}

}  // namespace
