/*
 * Tests the per-day overview of an export's date lines, with the counts for one day at a time as
 * the reference. A text goes through a MemorySource into a TextLineReader, and CountDays turns it
 * into rows. The same text is then counted again for the day of each row, once from midnight and
 * once from 23:00 of the day before, and the figures must agree. Fixed examples cover the parsing
 * of dates, lines that name no day, the merging of tallies and the CSV text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "DaysOverview.h"
#include "MemorySource.h"
#include "PeriodCounts.h"
#include "TextLineReader.h"

namespace {

DaysOverview Overview(const std::string& data, std::size_t blockSize = 4096)
{
    TextLineReader reader(blockSize);
    reader.Open(std::make_unique<MemorySource>(data));
    return CountDays(reader);
}

// The previous day picks the count: null gives midnight to midnight, a day gives the count that
// starts at 23:00 of that day. The reader is new on each call, so no count begins where another
// one stopped.
std::int64_t CountOne(const std::string& data, const std::string& day, const std::string* previous)
{
    TextLineReader reader;
    reader.Open(std::make_unique<MemorySource>(data));
    return previous ? CountElevenToEleven(reader, MakeDateKeys(day), MakeDateKeys(*previous))
                    : CountMidnightToMidnight(reader, MakeDateKeys(day));
}

// Every row must say what the two buttons say for that day, and the days just
// outside the overview must have nothing to say.
void ExpectRowsMatchTheButtons(const std::string& data)
{
    const DaysOverview overview = Overview(data);
    // front() and back() below need at least one row. A failed ASSERT leaves only this helper, so
    // the calling test goes on after it.
    ASSERT_FALSE(overview.days.empty());
    for (const DayFigures& row : overview.days) {
        const std::string day = FormatDay(row.day);
        const std::string previous = FormatDay(row.day - 1);
        EXPECT_EQ(row.midnightToMidnight, CountOne(data, day, nullptr)) << day;
        EXPECT_EQ(row.elevenToEleven, CountOne(data, day, &previous)) << day;
    }
    for (DayNumber outside : {overview.days.front().day - 1, overview.days.back().day + 1}) {
        const std::string previous = FormatDay(outside - 1);
        EXPECT_EQ(CountOne(data, FormatDay(outside), nullptr), 0) << FormatDay(outside);
        EXPECT_EQ(CountOne(data, FormatDay(outside), &previous), 0) << FormatDay(outside);
    }
}

TEST(DaysOverview, CalendarTexts)
{
    // Two of the false texts end in a space, which brings them to the 16 characters of a true one,
    // so length alone does not give them away. 1900 was no leap year and 2000 was one, which
    // decides their 29 Feb.
    const struct {
        const char* text;
        bool valid;
    } withWeekday[] = {
        {"Fri, 06 Apr 2001", true},  {"Thu, 06 Apr 2001", false}, {"Tue, 29 Feb 2000", true},
        {"Thu, 29 Feb 1900", false}, {"Sun, 29 Feb 2004", true},  {"Sat, 31 Dec 2005", true},
        {"Mon, 31 Apr 2001", false}, {"Fri, 6 Apr 2001 ", false}, {"fri, 06 Apr 2001", false},
        {"Fri, 06 apr 2001", false}, {"Fri,06 Apr 2001 ", false}, {"Fri, 00 Apr 2001", false},
    };
    for (const auto& c : withWeekday) {
        EXPECT_EQ(ParseDayWithWeekday(c.text).has_value(), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(FormatDay(*ParseDayWithWeekday(c.text)), c.text);
        }
    }
    EXPECT_EQ(ParseDayWithoutWeekday("01 Jan 2001"), *ParseDayWithoutWeekday("31 Dec 2000") + 1);
    EXPECT_EQ(ParseDayWithoutWeekday("01 Mar 2000"), *ParseDayWithoutWeekday("29 Feb 2000") + 1);
    EXPECT_EQ(ParseDayWithoutWeekday("01 Jan 1970"), 0);
    EXPECT_FALSE(ParseDayWithoutWeekday("32 Jan 2001"));
    // The last but one character of the year is the letter O, not a zero.
    EXPECT_FALSE(ParseDayWithoutWeekday("01 Jan 20O1"));
    EXPECT_EQ(FormatDay(*ParseDayWithoutWeekday("01 Jan 0000")), "Sat, 01 Jan 0000");
    EXPECT_EQ(FormatDay(*ParseDayWithoutWeekday("31 Dec 9999")), "Fri, 31 Dec 9999");
}

TEST(DaysOverview, RowsAgreeWithTheButtonsAcrossCalendarEdges)
{
    const char* days[] = {"Fri, 31 Dec 1999", "Sat, 01 Jan 2000", "Mon, 28 Feb 2000", "Tue, 29 Feb 2000",
                          "Wed, 01 Mar 2000", "Sun, 31 Dec 2000", "Mon, 01 Jan 2001", "Fri, 06 Apr 2001"};
    const char* tails[] = {" 23:00:00 +0100", " 22:59:59 GMT", " 00:00:01", " 23", " 2", "", "X23:15"};
    // The fixed seed makes the same 300 lines on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string data;
    for (int i = 0; i < 300; ++i) {
        const std::string day = days[random() % std::size(days)];
        const std::string tail = tails[random() % std::size(tails)];
        switch (random() % 4) {
        case 0:
            data += "Date: " + day.substr(5) + tail;  // without weekday
            break;
        case 1:
            data += "Date:\t" + day + tail;
            break;
        case 2:
            data += "Subject: Date: " + day + tail;
            break;
        default:
            data += "Date: " + day + tail;
            break;
        }
        data += (i % 3 == 0) ? "\n" : "\r\n";
    }
    ExpectRowsMatchTheButtons(data);
}

TEST(DaysOverview, UnmatchedLinesAndGaps)
{
    const std::string data =
        "Date: Fri, 06 Apr 2001 10:00:00\r\n"
        "Date: Fri, 6 Apr 2001 10:00:00\r\n"     // one-digit day
        "Date: Thu, 06 Apr 2001 10:00:00\r\n"    // wrong weekday
        "Date: 2001-04-06T10:00:00Z\r\n"         // another form
        "NNTP-Posting-Date: Fri, 6 Apr 2001\r\n"  // not a date line at all
        "Date: Mon, 09 Apr 2001 23:30:00\r\n";
    const DaysOverview overview = Overview(data, 3);
    // The one-digit day counts, which gives 6 Apr its two posts. That leaves the wrong weekday and
    // the form with dashes as the two unmatched lines, and the text kept of the first ends after
    // the hour.
    EXPECT_EQ(overview.unmatchedLines, 2);
    EXPECT_EQ(overview.firstUnmatched, "Date: Thu, 06 Apr 2001 10");
    EXPECT_EQ(overview.days.front().midnightToMidnight, 2);
    ASSERT_EQ(overview.days.size(), 5u);  // 06 .. 10 Apr, the 10th for the late post of the 9th
    EXPECT_EQ(FormatDay(overview.days.front().day), "Fri, 06 Apr 2001");
    EXPECT_EQ(FormatDay(overview.days.back().day), "Tue, 10 Apr 2001");
    EXPECT_EQ(overview.days[1].midnightToMidnight, 0);
    EXPECT_EQ(overview.days.back().elevenToEleven, 1);
    ExpectRowsMatchTheButtons(data);
}

TEST(DaysOverview, MergeKeepsFileOrder)
{
    DaysTally first;
    DaysTally later;
    first("Date: Fri, 06 Apr 2001 10:00:00");
    later("Date: bad one");
    later("Date: Fri, 06 Apr 2001 11:00:00");
    // The tally merged in stands for the later part of the file. Its "bad one" becomes the first
    // unmatched line because this tally has none yet, and "bad two" then comes too late to replace
    // it.
    first.Merge(std::move(later));
    DaysTally last;
    last("Date: bad two");
    first.Merge(std::move(last));
    const DaysOverview overview = first.Result();
    EXPECT_EQ(overview.unmatchedLines, 2);
    EXPECT_EQ(overview.firstUnmatched, "Date: bad one");
    ASSERT_EQ(overview.days.size(), 1u);
    EXPECT_EQ(overview.days[0].midnightToMidnight, 2);
}

TEST(DaysOverview, Csv)
{
    const DaysOverview overview = Overview("Date: Fri, 06 Apr 2001 23:10:00\n");
    EXPECT_EQ(DaysOverviewCsv(overview),
              "day,midnight_to_midnight,eleven_to_eleven\r\n"
              "\"Fri, 06 Apr 2001\",1,0\r\n"
              "\"Sat, 07 Apr 2001\",0,1\r\n");
    EXPECT_EQ(DaysOverviewCsv(Overview("no dates\n")), "day,midnight_to_midnight,eleven_to_eleven\r\n");
}

}  // namespace
