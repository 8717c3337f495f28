/*
 * Checks how many "Date:" lines of an export fall on a given day, counted once from midnight to
 * midnight and once from 23:00 the day before to 23:00 on the day. MakeDateKeys turns a typed day
 * into keys, and the keys go with the data into two counting paths: a scan over an ExportSource
 * and a line by line read through TextLineReader. Tables of single lines fix the rules, small
 * reads and blocks move the cuts through the lines, and a random test holds both paths against a
 * separate reference count. A count uses up its source, so the next one needs a fresh source.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <stop_token>
#include <string>

#include "DateLine.h"
#include "EInOutError.h"
#include "FakeSource.h"
#include "LineCounts.h"
#include "PeriodCounts.h"
#include "Reference.h"
#include "TextLineReader.h"

namespace {

// The 23:00 count needs two consecutive days: its period starts at 23:00 on kPrevious and ends
// just before 23:00 on kDay. Both weekdays fit their dates, as MakeDateKeys requires before it
// takes a text for a real day.
const DateKeys kDay = MakeDateKeys("Fri, 06 Apr 2001");
const DateKeys kPrevious = MakeDateKeys("Thu, 05 Apr 2001");

// Both results together, so that one comparison checks both. A line may add to either, both or
// neither: 10:00 on the day gives {1, 1}, 23:59 on the day {1, 0}, 23:00 the day before {0, 1}.
struct Counts {
    std::int64_t midnight;
    std::int64_t eleven;
    bool operator==(const Counts&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup because it stands in the namespace
// of Counts. Without it a failed comparison would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "{midnight " << c.midnight << ", eleven " << c.eleven << "}";
}

// Both counts as the programs count, a scan of the source; reads of at most
// maxRead bytes put a block boundary wherever a test wants one.
Counts CountBoth(const std::string& data, const DateKeys& day, const DateKeys& previous, std::size_t maxRead)
{
    FakeSource::Options options;
    options.maxRead = maxRead;
    // The first count would leave nothing for the second to read, so they get a fake each, over
    // the same data and with the same read limit.
    FakeSource forMidnight(data, options);
    FakeSource forEleven(data, options);
    ExportSource midnight(forMidnight);
    ExportSource eleven(forEleven);
    return {CountMidnightToMidnight(midnight, day), CountElevenToEleven(eleven, day, previous)};
}

// The same counts line by line through TextLineReader, as the rules state them.
Counts CountByLines(const std::string& data, const DateKeys& day, const DateKeys& previous, std::size_t blockSize)
{
    // The cuts come from the reader's own block size here; the fakes keep their default options.
    TextLineReader reader(blockSize);
    reader.Open(std::make_unique<FakeSource>(data));
    Counts counts{CountMidnightToMidnight(reader, day), 0};
    // Opening the reader on a new source puts it back at the first line. Without this the second
    // count would start where the first one stopped.
    reader.Open(std::make_unique<FakeSource>(data));
    counts.eleven = CountElevenToEleven(reader, day, previous);
    return counts;
}

// The key without weekday is the full key less its first five bytes, whatever they are: "123456"
// leaves "6", "12345" leaves nothing, and "6 Apr 2001 10:00", padded to "06 Apr 2001 10:00",
// leaves "r 2001 10:00". Trimming takes spaces and control bytes off both ends, but 0xa0 and 0xff
// stay.
TEST(MakeDateKeys, TrimsBlanksAndDropsTheWeekday)
{
    // namesDay is true where the text reads as an existing date and a weekday given with it fits.
    // "Sat, 06 Apr 2001" and "Fri, 31 Apr 2001" fail that, yet they still get both keys and can
    // match lines with the same bytes.
    const struct {
        const char* text;
        // A text that names a day is rewritten as "Www, DD Mmm YYYY", with short years completed:
        // 01 and 101 both become 2001, the latter as 1900 + 101. "Fri, 6" has nothing after the
        // day and stays unpadded.
        const char* full;
        const char* withoutWeekday;
        bool namesDay;
    } cases[] = {
        {"Fri, 06 Apr 2001", "Fri, 06 Apr 2001", "06 Apr 2001", true},
        {" \t Fri, 06 Apr 2001 \r\n", "Fri, 06 Apr 2001", "06 Apr 2001", true},
        {"\x01\x1f Fri\x20", "Fri", "", false},
        {"12345", "12345", "", false},
        {"123456", "123456", "6", false},
        {"   ", "", "", false},
        {"", "", "", false},
        {"\xa0" "Fri, 06 Apr 2001\xff", "\xa0" "Fri, 06 Apr 2001\xff", " 06 Apr 2001\xff", false},
        {"Fri, 6 Apr 2001", "Fri, 06 Apr 2001", "06 Apr 2001", true},
        {"  Fri,  6 Apr 2001 ", "Fri, 06 Apr 2001", "06 Apr 2001", true},
        {"Fri, 6", "Fri, 6", "6", false},
        {"Fri, 16 Apr 2001", "Fri, 16 Apr 2001", "16 Apr 2001", false},
        // Typed any way the date reader reads, a day is that day.
        {"06 Apr 2001", "Fri, 06 Apr 2001", "06 Apr 2001", true},
        {" 6 Apr 2001", "Fri, 06 Apr 2001", "06 Apr 2001", true},
        {"2001-04-06", "Fri, 06 Apr 2001", "06 Apr 2001", true},
        {"06 apr 2001", "Fri, 06 Apr 2001", "06 Apr 2001", true},
        {"tue, 04 mar 2003", "Tue, 04 Mar 2003", "04 Mar 2003", true},
        {"FRI, 6 APR 01", "Fri, 06 Apr 2001", "06 Apr 2001", true},
        {"6 Apr 101 (Friday)", "Fri, 06 Apr 2001", "06 Apr 2001", true},
        {"1 Jan 0000", "Sat, 01 Jan 0000", "01 Jan 0000", true},
        // A text that names no day is its own key.
        {"Sat, 06 Apr 2001", "Sat, 06 Apr 2001", "06 Apr 2001", false},
        {"Fri, 31 Apr 2001", "Fri, 31 Apr 2001", "31 Apr 2001", false},
        {"Friday, 6 April 2001", "Friday, 6 April 2001", "y, 6 April 2001", false},
        {"2001-4-6", "2001-4-6", "4-6", false},
        {"6 Apr 2001 10:00", "06 Apr 2001 10:00", "r 2001 10:00", false},
    };
    for (const auto& c : cases) {
        const DateKeys keys = MakeDateKeys(c.text);
        EXPECT_EQ(keys.full, c.full) << '"' << c.text << '"';
        EXPECT_EQ(keys.withoutWeekday, c.withoutWeekday) << '"' << c.text << '"';
        EXPECT_EQ(keys.namesDay, c.namesDay) << '"' << c.text << '"';
    }
}

// The line is given without its end; the tests append one, which lets the same text run with CR LF
// and with LF alone.
struct LineCase {
    const char* line;
    Counts adds;
};

// Fields are found by position: "Date:" is bytes 0 to 4, the date with weekday bytes 6 to 21, the
// hour bytes 23 and 24. Bytes 5 and 22 may hold anything, which is why "Date:XFri" and
// "2001X23:00:00" still count.
TEST(PeriodCounts, WhatOneLineAdds)
{
    // An hour that is not 23 leaves the line before 23:00, even when it is cut to "2", written
    // "9:" or missing, so these give {1, 1}. The name must open the line in exactly this case, so
    // "date:" and " Date:" add nothing.
    const LineCase cases[] = {
        {"Date: Fri, 06 Apr 2001 10:00:00 +0100", {1, 1}},
        {"Date: Fri, 06 Apr 2001 23:59:00 +0100", {1, 0}},
        {"Date: Thu, 05 Apr 2001 23:00:00 +0100", {0, 1}},
        {"Date: Thu, 05 Apr 2001 22:59:59 +0100", {0, 0}},
        {"Date: 06 Apr 2001 09:30:00 GMT", {1, 1}},
        {"Date: 05 Apr 2001 23:10:00 GMT", {0, 1}},
        {"Date: 06 Apr 2001 23:10:00 GMT", {1, 0}},
        {"date: Fri, 06 Apr 2001 10:00:00", {0, 0}},
        {"NNTP-Posting-Date: Fri, 06 Apr 2001 10:00:00", {0, 0}},
        {" Date: Fri, 06 Apr 2001 10:00:00", {0, 0}},
        {"Date:XFri, 06 Apr 2001 10:00:00", {1, 1}},
        {"Date: Fri, 06 Apr 2001 9:05:00", {1, 1}},
        {"Date: Fri, 06 Apr 2001", {1, 1}},
        {"Date: Fri, 06 Apr 2001 2", {1, 1}},
        {"Date: Fri, 06 Apr 2001X23:00:00", {1, 0}},
    };
    for (const auto& c : cases) {
        const std::string data = std::string(c.line) + "\r\n";
        // The longest line here is 46 bytes with its end, so reads of 64 bytes leave the lines
        // whole and a failure points to the rules, not to a cut.
        EXPECT_EQ(CountBoth(data, kDay, kPrevious, 64), c.adds) << c.line;
    }
}

// An unpadded day moves the rest of the line one byte forward: in "Date: Fri, 6 Apr 2001 23:59:00"
// the hour starts at byte 22 instead of 23. Allowing for that must not turn "Fri, 16 Apr" into the
// sixth or a bare "Fri, 6" into a date.
TEST(PeriodCounts, DaysWrittenWithOneDigit)
{
    // Mail and news programs write the first nine days of a month with one
    // digit; typed either way, the day counts them as the two-digit form.
    const LineCase cases[] = {
        {"Date: Fri, 6 Apr 2001 10:00:00 +0200", {1, 1}},
        {"Date: Fri,  6 Apr 2001 10:00:00 +0200", {1, 1}},
        {"Date: Fri, 6 Apr 2001 23:59:00 +0100", {1, 0}},
        {"Date: Fri, 6 Apr 2001 9:05:00", {1, 1}},
        {"Date: Fri, 6 Apr 2001", {1, 1}},
        {"Date: Thu, 5 Apr 2001 23:00:00 +0100", {0, 1}},
        {"Date: Thu,  5 Apr 2001 23:00:00", {0, 1}},
        {"Date: Thu, 5 Apr 2001 22:59:59 +0100", {0, 0}},
        {"Date: 6 Apr 2001 09:30:00 GMT", {1, 1}},
        {"Date: 6 Apr 2001 23:10:00 GMT", {1, 0}},
        {"Date: 5 Apr 2001 23:10:00 GMT", {0, 1}},
        {"Date:X6 Apr 2001 09:30:00", {1, 1}},
        {"Date: Fri, 06 Apr 2001 10:00:00 +0100", {1, 1}},
        {"Date: 06 Apr 2001 23:10:00 GMT", {1, 0}},
        {"Date: Fri, 6", {0, 0}},
        {"Date: Fri, 16 Apr 2001 10:00:00", {0, 0}},
        {"date: Fri, 6 Apr 2001 10:00:00", {0, 0}},
    };
    const DateKeys days[] = {kDay, MakeDateKeys("Fri, 6 Apr 2001"), MakeDateKeys("Fri,  6 Apr 2001")};
    // Entry i is the day before entry i of days. The loop takes its length from days, so both
    // arrays must stay equally long.
    const DateKeys previousDays[] = {kPrevious, MakeDateKeys("Thu, 5 Apr 2001"), MakeDateKeys(" Thu,  5 Apr 2001")};
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < std::size(days); ++i) {
            // Reads of seven bytes deliver "Date: F" first and "ri, 6 A" next, so name, day and
            // hour have to be recognised across reads.
            EXPECT_EQ(CountBoth(std::string(c.line) + "\r\n", days[i], previousDays[i], 7), c.adds)
                << c.line << ", typed as \"" << days[i].full << '"';
        }
    }
}

// "Thu Apr  5 23:59:59 2001 +1400" is 09:59:59 in UTC but keeps its written hour 23, hence {0, 1}.
// "Fri, 06 Apr 2001 (10:00" does not read as a date and time, but its first bytes already match
// the key, and the hour text "(1" is not 23, hence {1, 1}.
TEST(PeriodCounts, LinesInOtherLayoutsCountOnTheDayTheyName)
{
    // A date and time that the date reader reads counts as if written "Www,
    // DD Mmm YYYY HH:MM:SS", with the day and hour the line writes and no zone
    // applied; a weekday must fit the date.
    const LineCase cases[] = {
        {"Date: Fri Apr  6 10:00:00 2001", {1, 1}},
        {"Date: Fri Apr  6 23:30:00 2001", {1, 0}},
        {"Date: Thu Apr  5 23:30:00 2001", {0, 1}},
        {"Date: Thu Apr  5 22:59:59 2001", {0, 0}},
        {"Date: Fri Apr 06 10:00:00 2001 -0800", {1, 1}},
        {"Date: Thu Apr  5 23:59:59 2001 +1400 (far east)", {0, 1}},
        {"Date: Fri Apr  6 10:00:00 2001 CEST", {1, 1}},
        {"Date: Fri, 06 Apr 01 10:00:00 GMT", {1, 1}},
        {"Date: Thu, 5 Apr 101 23:10:00 GMT", {0, 1}},
        {"Date: 6 Apr 01 9:05 +0100", {1, 1}},
        {"Date: fri, 06 apr 2001 10:00:00", {1, 1}},
        {"Date: FRI, 06 APR 2001 23:00:00 +0100", {1, 0}},
        {"Date:Fri, 06 Apr 2001 10:00:00 +0100", {1, 1}},
        {"Date:  Thu, 05 Apr 2001 23:00:00 +0100", {0, 1}},
        {"Date: Fri,6 Apr 2001 10:00:00", {1, 1}},
        {"Date: Fri,   6 Apr 2001 10:00:00", {1, 1}},
        {"Date:  6 Apr 2001 10:00:00", {1, 1}},
        {"Date: (sent) Fri, 06 Apr 2001 10:00 GMT", {1, 1}},
        {"Date: Fri,\t06 Apr 2001 23:00 GMT", {1, 0}},
        {"Date: Fri 06 Apr 2001 10:00:00 +0200", {1, 1}},
        {"Date: Thu 5 Apr 2001 23:12:27 +0200", {0, 1}},
        // A weekday that does not fit, a date that does not exist, or no date
        // the reader reads: the line stays as it is.
        {"Date: Thu Apr  6 10:00:00 2001", {0, 0}},
        {"Date: Thu 06 Apr 2001 10:00:00 +0200", {0, 0}},
        {"Date: Fri Apr 31 10:00:00 2001", {0, 0}},
        {"Date: Fri Apr  6 25:00:00 2001", {0, 0}},
        {"Date: Fri Apr  6 10:00:00 01", {0, 0}},
        {"Date: Fri Apr  6 10:00:00 2001, 2002", {0, 0}},
        {"Date: Friday, 6 April 2001 10:00", {0, 0}},
        {"Date: 2001-04-06T10:00:00Z", {0, 0}},
        {"Date: Fri, 06 Apr 2001 (10:00", {1, 1}},
        {"Date: Fri Apr  6", {0, 0}},
    };
    for (const auto& c : cases) {
        // Pieces of three bytes split the name "Date:" itself, while 4096 keeps the line in one
        // piece; the result must not depend on it.
        for (std::size_t size : {3, 4096}) {
            EXPECT_EQ(CountBoth(std::string(c.line) + "\r\n", kDay, kPrevious, size), c.adds)
                << c.line << ", reads of " << size;
            EXPECT_EQ(CountByLines(std::string(c.line) + "\n", kDay, kPrevious, size), c.adds)
                << c.line << ", blocks of " << size;
        }
    }
}

// A line that cannot be rearranged yields raw slices: 16 bytes as the date, one byte skipped, two
// bytes as the hour. "Thu Apr  6 10:00:00 2001" gives "Thu Apr  6 10:00" and then the seconds,
// which is why the line with 10:00:61 expects the hour "61".
TEST(DateLine, ReadsTheDayAndHourTheLineWrites)
{
    // What the counts compare: the date with weekday and the hour after it.
    // A line that names no day and hour, or a weekday that does not fit its
    // date, is compared as it stands.
    const struct {
        const char* line;
        const char* date;
        const char* hour;
    } cases[] = {
        {"Date: Fri, 06 Apr 2001 23:15:42 +0100", "Fri, 06 Apr 2001", "23"},
        {"Date: Fri, 6 Apr 2001 23:15:42 +0100", "Fri, 06 Apr 2001", "23"},
        {"Date: fri, 06 apr 2001 23:15:42 +0100", "Fri, 06 Apr 2001", "23"},
        {"Date: Sat, 06 Apr 2001 10:00:00", "Sat, 06 Apr 2001", "10"},
        // The archivers' order, the line ending with the year, and with more around it.
        {"Date: Fri Apr  6 10:00:00 2001", "Fri, 06 Apr 2001", "10"},
        {"Date: Fri Apr 06 23:59:60 2001", "Fri, 06 Apr 2001", "23"},
        {"Date: Tue Feb 29 12:00:00 2000", "Tue, 29 Feb 2000", "12"},
        {"Date: Sun Dec 31 10:00:00 2000", "Sun, 31 Dec 2000", "10"},
        {"Date: Sat Jan  1 00:00:00 0000", "Sat, 01 Jan 0000", "00"},
        {"Date: Fri Dec 31 23:59:59 9999", "Fri, 31 Dec 9999", "23"},
        {"Date: fri apr  6 10:00:00 2001", "Fri, 06 Apr 2001", "10"},
        {"Date: FRI APR  6 10:00:00 2001", "Fri, 06 Apr 2001", "10"},
        {"Date:\tFri Apr  6 23:30:00 2001", "Fri, 06 Apr 2001", "23"},
        {"Date:  Fri Apr  6 23:30:00 2001", "Fri, 06 Apr 2001", "23"},
        {"Date: Fri Apr  6 10:00:00 2001 ", "Fri, 06 Apr 2001", "10"},
        {"Date: Fri Apr 6  10:00:00 2001", "Fri, 06 Apr 2001", "10"},
        {"Date: Fri Apr  6 10:00:00 2001 +0200", "Fri, 06 Apr 2001", "10"},
        {"Date: Thu Apr  6 10:00:00 2001", "Thu Apr  6 10:00", "00"},
        {"Date: Thu Feb 29 12:00:00 2001", "Thu Feb 29 12:00", "00"},
        {"Date: Sun Apr  0 10:00:00 2001", "Sun Apr  0 10:00", "00"},
        {"Date: Fri Apr  6 24:00:00 2001", "Fri Apr  6 24:00", "00"},
        {"Date: Fri Apr  6 10:60:00 2001", "Fri Apr  6 10:60", "00"},
        {"Date: Fri Apr  6 10:00:61 2001", "Fri Apr  6 10:00", "61"},
        {"Date: Fri Apr  6 10:00:00 01", "Fri Apr  6 10:00", "00"},
        {"Date: Fri Apr x6 10:00:00 2001", "Fri Apr x6 10:00", "00"},
        {"Date: Fri Apr  6 10.00:00 2001", "Fri Apr  6 10.00", "00"},
        {"Date: Fry Apr  6 10:00:00 2001", "Fry Apr  6 10:00", "00"},
        {"Date: Fri Abr  6 10:00:00 2001", "Fri Abr  6 10:00", "00"},
    };
    // The table holds the limits in pairs: second 60 is read and 61 is not, 29 Feb is read in 2000
    // and not in 2001. "Sat, 06 Apr 2001" was a Friday, but already has the compared layout and
    // keeps its weekday.
    for (const auto& c : cases) {
        const DateLine line(c.line);
        EXPECT_EQ(line.DateWithWeekday(), c.date) << c.line;
        EXPECT_EQ(line.HourAfterWeekdayDate(), c.hour) << c.line;
    }
}

// Just 16 bytes are compared, so "Fri, 06 Apr 20011" matches: the extra digit lands on the skipped
// byte before the hour. "xxxx 31 Apr 2001" matches through its second key, since dropping "xxxx "
// leaves "31 Apr 2001".
TEST(PeriodCounts, LinesLaidOutAsTheExportDoesCountAsTheyStand)
{
    // Typed as they stand, these match; the date reader never sees them.
    const struct {
        const char* line;
        const char* day;
        std::int64_t midnight;
    } cases[] = {
        {"Date: Sat, 06 Apr 2001 10:00:00 +0100", "Sat, 06 Apr 2001", 1},
        {"Date: Sat, 06 Apr 2001 10:00:00 +0100", "Fri, 06 Apr 2001", 0},
        {"Date: Mon, 31 Apr 2001 10:00:00", "Mon, 31 Apr 2001", 1},
        {"Date: Fri, 06 Apr 20011 10:00:00", "Fri, 06 Apr 2001", 1},
        {"Date: 06 Apr 2001", "06 Apr 2001", 1},
        {"Date: 31 Apr 2001 10:00", "xxxx 31 Apr 2001", 1},
    };
    for (const auto& c : cases) {
        // kPrevious stays fixed while the typed day changes, so the 23:00 result says nothing here
        // and is left out.
        EXPECT_EQ(CountBoth(std::string(c.line) + "\n", MakeDateKeys(c.day), kPrevious, 64).midnight, c.midnight)
            << c.line << ", typed \"" << c.day << '"';
    }
}

TEST(PeriodCounts, ADayTypedAnyWayCountsAsTypedTheExportsWay)
{
    // By hand: the first three lines are on the day, which makes 3 from midnight. For the 23:00
    // count the 23:30 line drops out and Thursday 23:10 comes in, while Thursday 08:00 is too
    // early, which again makes 3.
    const std::string data = "Date: Fri, 06 Apr 2001 10:00:00 +0100\n"
                             "Date: 06 Apr 2001 23:30:00 GMT\n"
                             "Date: Fri Apr  6 11:00:00 2001\n"
                             "Date: Thu, 5 Apr 2001 23:10:00 -0500\n"
                             "Date: Thu Apr  5 08:00:00 2001\n";
    const Counts expected{3, 3};
    // The plain spelling goes first; if it fails, the numbers or rules are off and trying the
    // other spellings would only repeat the failure.
    ASSERT_EQ(CountBoth(data, kDay, kPrevious, 64), expected);
    const char* days[] = {"2001-04-06", "6 Apr 2001", "06 apr 2001", "fri, 6 apr 01", " FRI, 06 APR 2001 "};
    const char* previousDays[] = {"2001-04-05", "5 Apr 2001", "thu, 05 apr 2001", "5 Apr 101", "Thu,  5 Apr 2001"};
    for (std::size_t i = 0; i < std::size(days); ++i) {
        EXPECT_EQ(CountBoth(data, MakeDateKeys(days[i]), MakeDateKeys(previousDays[i]), 64), expected)
            << days[i] << " / " << previousDays[i];
    }
}

// A line is held against both keys and each match adds one. Blank input makes both keys empty, so
// a "Date:" with no date text matches twice and counts 2.
TEST(PeriodCounts, ShortAndEmptyKeys)
{
    const DateKeys empty = MakeDateKeys("  ");
    // The full key matches none of the lines below; a hit can come only from the second key, "06
    // Apr 2001".
    const DateKeys noDay = MakeDateKeys("xxxx 06 Apr 2001");
    const struct {
        const char* what;
        const char* line;
        // The table refers to the two keys above instead of copying them, so they must be declared
        // before it and outlive it.
        const DateKeys& day;
        std::int64_t midnight;
    } cases[] = {
        {"empty keys match a bare Date:", "Date:", empty, 2},
        {"empty keys match Date: and one byte", "Date: ", empty, 2},
        {"empty keys miss a longer line", "Date: F", empty, 0},
        {"a short key matches a date without weekday", "Date: 06 Apr 2001 10:00:00", noDay, 1},
        {"a short key matches no date with weekday", "Date: Fri, 06 Apr 2001 10:00:00", noDay, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountBoth(std::string(c.line) + "\n", c.day, kPrevious, 64).midnight, c.midnight) << c.what;
}

// Two lines on the day and one at 23:00 the day before give {2, 3}, whichever line end is used and
// even when the last line has none. Ctrl+Z ends the data, but a date line it cuts short still
// counts with what stands before it.
TEST(PeriodCounts, LineEndsAndCtrlZ)
{
    const std::string day = "Date: Fri, 06 Apr 2001 10:00:00 +0100";
    const std::string late = "Date: Thu, 05 Apr 2001 23:00:00 +0100";
    const struct {
        const char* what;
        std::string data;
        Counts counts;
    } cases[] = {
        {"CR LF", day + "\r\n" + late + "\r\n" + day + "\r\n", {2, 3}},
        {"LF alone", day + "\n" + late + "\n" + day, {2, 3}},
        {"CR alone", day + "\r" + late + "\r" + day + "\r", {2, 3}},
        {"Ctrl+Z ends the data", day + "\r\n\x1a" + day + "\r\n", {1, 1}},
        {"Ctrl+Z inside a date line", "Date: Fri, 06 Apr 2001\x1a 10:00\r\n", {1, 1}},
        {"date text in a body line", "Subject: " + day + "\r\n", {0, 0}},
        {"no date lines", "Subject: hello\r\n\r\nbody\r\n", {0, 0}},
    };
    for (const auto& c : cases) {
        // The sizes aim at the layout: 5 cuts right after "Date:", 24 between the two digits of
        // the hour, 25 right after the hour, and 26 one byte later.
        for (std::size_t size : {1, 2, 5, 24, 25, 26, 4096}) {
            EXPECT_EQ(CountBoth(c.data, kDay, kPrevious, size), c.counts) << c.what << ", reads of " << size;
            EXPECT_EQ(CountByLines(c.data, kDay, kPrevious, size), c.counts) << c.what << ", blocks of " << size;
        }
    }
}

TEST(PeriodCounts, ScanAndLinesAgreeWithTheReferenceAtEveryBoundary)
{
    // Random exports built from pieces that matter to the rules, counted with
    // tiny blocks and reads so that every piece is cut at every offset.
    const std::string pieces[] = {
        "Date: Fri, 06 Apr 2001 10:00:00 +0100", "Date: Fri, 06 Apr 2001 23:59:00", "Date: Thu, 05 Apr 2001 23:01",
        "Date: 06 Apr 2001 09:30:00 GMT", "Date: 05 Apr 2001 23:10:00 GMT", "Date:", "Date: ", "Dat", "D",
        "Date: Fri, 06 Apr 2001", "Date: 06 Apr 2001", "Subject: Date: Fri, 06 Apr 2001", "xDate: Fri",
        "Date: Fri, 6 Apr 2001 10:00", "Date: Fri,  6 Apr 2001 23:00", "Date: 6 Apr 2001 23:10:00", "Date: 5",
        "Date: Fri Apr  6 23:00:00 2001", "Date: Thu Apr  5 23:59:00 2001 +0200", "Date: 6 apr 01 10:00 (x",
        "Date: Thu, 05 Apr 01 23:01", "Date:Fri, 06 Apr 2001 09:00", "Date: Sat, 06 Apr 2001 23:00", ")",
        "\r", "\n", "\r\n", "\r\n", "\n", "\x1a", std::string(1, '\0'), "\xff",
    };
    // The fixed seed makes a failing round come back on the next run. The standard fixes the
    // generator's sequence but not how the distributions map it, so another standard library may
    // build other data.
    std::mt19937 random(20010406);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    // Zero pieces are allowed, so empty data is among the possible rounds.
    std::uniform_int_distribution<std::size_t> length(0, 40);
    const char* days[] = {"Fri, 06 Apr 2001", "06 Apr 2001", "", "Fri", "Fri, 6 Apr 2001", "2001-04-06",
                          "Sat, 06 Apr 2001", "xxxx 06 Apr 2001"};
    for (int round = 0; round < 400; ++round) {
        std::string data;
        for (std::size_t n = length(random); n > 0; --n)
            data += pieces[pick(random)];
        // Eight days and seven sizes share no factor, so 56 rounds go through all their pairings
        // and 400 rounds repeat each at least seven times. Round 9, for example, takes "06 Apr
        // 2001" with size 3.
        const char* day = days[round % std::size(days)];
        // The reference builds its own keys from the same texts, so a mistake in MakeDateKeys
        // shows up here as well as one in the counting.
        const reference::Counts want =
            reference::Count(data, reference::MakeKeys(day), reference::MakeKeys("Thu, 05 Apr 2001"));
        const Counts expected{want.midnight, want.eleven};
        const std::size_t size = 1 + static_cast<std::size_t>(round) % 7;
        // The data can hold zero bytes, Ctrl+Z and 0xff; PrintToString escapes them so that the
        // failing input can be read and copied from the message.
        ASSERT_EQ(CountBoth(data, MakeDateKeys(day), kPrevious, size), expected)
            << "reads of " << size << ", data \"" << testing::PrintToString(data) << '"';
        ASSERT_EQ(CountByLines(data, MakeDateKeys(day), kPrevious, size), expected)
            << "blocks of " << size << ", data \"" << testing::PrintToString(data) << '"';
    }
}

// The line is 5,000,031 bytes long, so it takes at least 1221 reads of 4096 bytes. It must add one
// to each count, although no line end ever arrives.
TEST(PeriodCounts, LongLineWithoutEndIsCountedAsOneLine)
{
    const std::string data = "Date: Fri, 06 Apr 2001 10:00:00" + std::string(5'000'000, 'x');
    // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(CountBoth(data, kDay, kPrevious, 4096), (Counts{1, 1}));
}

TEST(PeriodCounts, ReadFailureEndsTheCount)
{
    const std::string data = "Date: Fri, 06 Apr 2001 10:00:00\r\nDate: Fri, 06 Apr 2001 11:00:00\r\n";
    FakeSource::Options failing;
    // The first line is 33 bytes with its end, so byte 40 lies seven bytes into the second. A
    // count of 1 is already certain by then, and it must be given up, not returned.
    failing.failAt = 40;
    for (const bool byLines : {false, true}) {
        try {
            if (byLines) {
                // Five blocks of eight bytes end exactly at byte 40, so the failure falls on a
                // block boundary.
                TextLineReader reader(8);
                reader.Open(std::make_unique<FakeSource>(data, failing));
                CountMidnightToMidnight(reader, kDay);
            } else {
                FakeSource bytes(data, failing);
                ExportSource source(bytes);
                CountMidnightToMidnight(source, kDay);
            }
            // Reached when the count returns in spite of the failure. FAIL leaves the test at
            // once, so the other path is then not tried.
            FAIL() << "no error";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.code(), IoCode::DeviceIoError);
        }
    }
}

TEST(PeriodCounts, ProgressReportsAndStopCancels)
{
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += "Date: Fri, 06 Apr 2001 10:00:00\r\n";

    std::int64_t lastDone = 0;
    ScanControl control;
    // The callback overwrites lastDone on each report, so after the count it holds the final one.
    // It captures by reference, so lastDone has to live as long as control is used.
    control.progress = [&](const ScanProgress& progress) { lastDone = progress.done; };
    FakeSource::Options options;
    options.maxRead = 256;
    FakeSource bytes(data, options);
    ExportSource source(bytes);
    EXPECT_EQ(CountMidnightToMidnight(source, kDay, control), 1000);
    // The last report must cover the whole input, 1000 lines of 33 bytes or 33000 bytes, not stop
    // at the last full read of 256.
    EXPECT_EQ(lastDone, static_cast<std::int64_t>(data.size()));

    std::stop_source stop;
    // Stop is requested before the count begins, so the outcome does not depend on timing between
    // threads: the count must end with ScanCancelled instead of a partial number.
    stop.request_stop();
    control.stop = stop.get_token();
    FakeSource againBytes(data, options);
    ExportSource again(againBytes);
    EXPECT_THROW(CountElevenToEleven(again, kDay, kPrevious, control), ScanCancelled);
}

}  // namespace
