/*
 * Tests the overview that CountDays makes of an export, both by the dates as written and by the
 * clock of a zone. Texts are served by a FakeSource through an ExportSource, and the rows are
 * compared with separate counts for single days, which act as the reference. Lines that name no
 * day, or no moment a clock could place, are checked through the groups they fall into. Further
 * tests cover the gaps between days, the merging of tallies, the way back from a clock's overview
 * to the one as written, and the CSV text.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "Calendar.h"
#include "ClockCounts.h"
#include "ClockZone.h"
#include "DaysCsv.h"
#include "DaysTally.h"
#include "FakeSource.h"
#include "PeriodCounts.h"
#include "Setting.h"

using namespace std::chrono;

namespace {

DaysOverview Overview(const std::string& data, std::size_t maxRead = SIZE_MAX)
{
    FakeSource::Options options;
    options.maxRead = maxRead;
    // The ExportSource is given this object rather than a copy of the text, so the bytes are
    // declared first and outlive it.
    FakeSource bytes(data, options);
    ExportSource source(bytes);
    return CountDays(source);
}

DaysOverview OverviewByClock(const std::string& data, const char* zone)
{
    FakeSource bytes(data);
    ExportSource source(bytes);
    // The result of Find is dereferenced unchecked, so zone must be a name that Find knows.
    return CountDays(source, *ClockZone::Find(zone));
}

std::int64_t CountOne(const std::string& data, const std::string& day, const std::string* previous)
{
    FakeSource bytes(data);
    ExportSource source(bytes);
    return previous ? CountElevenToEleven(source, MakeDateKeys(day), MakeDateKeys(*previous))
                    : CountMidnightToMidnight(source, MakeDateKeys(day));
}

// The text must be a real date with its right weekday, such as "Fri, 06 Apr 2001", since the
// parsed result is dereferenced unchecked.
sys_days Day(const char* text)
{
    return *ParseDayWithWeekday(text);
}

// "Fri Apr  6 10:00:00 2001" for day "Fri, 06 Apr 2001", with the hour that
// a tail such as " 10:00:00 +0100" gives, or 07.
std::string AsArchiversWriteIt(const std::string& day, const std::string& tail)
{
    // The offsets are those of "Fri, 06 Apr 2001": the day of the month at 5, the month at 8, the
    // year at 12. A leading zero turns into a space, so "06" becomes " 6" and the width stays two.
    const std::string dayOfMonth = day[5] == '0' ? ' ' + day.substr(6, 1) : day.substr(5, 2);
    // Only a tail longer than three characters that starts with a space gives its hour: " 22:59:59
    // GMT" gives 22, while " 23", " 2", "X23:15" and an empty tail give 07. The length is tested
    // first, so an empty tail is never indexed.
    const std::string hour = tail.size() > 3 && tail[0] == ' ' ? tail.substr(1, 2) : "07";
    return day.substr(0, 3) + ' ' + day.substr(8, 3) + ' ' + dayOfMonth + ' ' + hour + ":00:00 " + day.substr(12, 4);
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every row must say what the two buttons say for that day, and the days just
// outside the overview must have nothing to say.
void ExpectRowsMatchTheButtons(const std::string& data)
{
    // At most 7 bytes come from a read here, so date lines are split across reads, while the
    // single counts below read without that limit. Agreement therefore also shows that the size of
    // a read does not change a figure.
    const DaysOverview overview = Overview(data, 7);
    ASSERT_FALSE(overview.days.empty());
    for (const DayRow& row : overview.days) {
        const std::string day = FormatDay(row.day);
        const std::string previous = FormatDay(row.day - days(1));
        EXPECT_EQ(row.asWritten.midnightToMidnight, CountOne(data, day, nullptr)) << day;
        EXPECT_EQ(row.asWritten.elevenToEleven, CountOne(data, day, &previous)) << day;
    }
    // The day before the first row and the day after the last must count nothing by either button,
    // which shows that the overview drops no day at its ends.
    for (const sys_days outside : {overview.days.front().day - days(1), overview.days.back().day + days(1)}) {
        const std::string previous = FormatDay(outside - days(1));
        EXPECT_EQ(CountOne(data, FormatDay(outside), nullptr), 0) << FormatDay(outside);
        EXPECT_EQ(CountOne(data, FormatDay(outside), &previous), 0) << FormatDay(outside);
    }
}

TEST(DaysTally, RowsAgreeWithTheButtonsAcrossCalendarEdges)
{
    const char* dates[] = {"Fri, 31 Dec 1999", "Sat, 01 Jan 2000", "Mon, 28 Feb 2000", "Tue, 29 Feb 2000",
                           "Wed, 01 Mar 2000", "Sun, 31 Dec 2000", "Mon, 01 Jan 2001", "Fri, 06 Apr 2001"};
    const char* tails[] = {" 23:00:00 +0100", " 22:59:59 GMT", " 00:00:01", " 23", " 2", "", "X23:15"};
    std::mt19937 random(7);
    std::string data;
    for (int i = 0; i < 300; ++i) {
        const std::string day = dates[random() % std::size(dates)];
        const std::string tail = tails[random() % std::size(tails)];
        // The remainder runs from 0 to 6 and 4 has no label of its own, so the default takes that
        // one: the plain form with a weekday and a four-digit year.
        switch (random() % 7) {
        case 0:
            data += "Date: " + day.substr(5) + tail;  // without weekday
            break;
        case 1:
            data += "Date:\t" + day + tail;
            break;
        case 2:
            data += "Subject: Date: " + day + tail;
            break;
        case 3:
            // with a one-digit day where it has one
            data += "Date: " + (day[5] == '0' ? day.substr(0, 5) + day.substr(6) : day) + tail;
            break;
        case 5:
            data += "Date: " + AsArchiversWriteIt(day, tail);
            break;
        // Leaving out characters 12 and 13 drops the century: "Fri, 06 Apr 2001" becomes "fri, 06
        // apr 01", and a day of 1999 ends in 99.
        case 6:
            data += "Date: " + Lower(day.substr(0, 12) + day.substr(14)) + tail;  // a two-digit year
            break;
        default:
            data += "Date: " + day + tail;
            break;
        }
        data += (i % 3 == 0) ? "\n" : "\r\n";
    }
    ExpectRowsMatchTheButtons(data);
}

TEST(DaysTally, UnmatchedLinesNameNoDay)
{
    // 2 Apr 2004 was a Friday, so Thursday is the wrong weekday for it. An hour of 25 is reported
    // like a day that does not exist, and a two-digit year is refused in the ctime order although
    // the comma form accepts it.
    const struct {
        const char* line;
        LineShape shape;
    } cases[] = {
        {"Date: Thu, 06 Apr 2001 10:00:00 +0100", LineShape::WrongWeekday},
        {"Date: Thu Apr  2 02:39:26 2004", LineShape::WrongWeekday},
        {"Date: Mon, 31 Apr 2001 10:00:00 +0100", LineShape::NoSuchDate},
        {"Date: Fri Apr  2 25:39:26 2004", LineShape::NoSuchDate},
        {"Date: 2002-10-08T00:22:08-05:00", LineShape::Other},
        {"Date: Fri Apr  2 02:39:26 04", LineShape::Other},
        {"Date: Friday, 6 April 2001 10:00", LineShape::Other},
        {"Date: Not supplied", LineShape::Other},
        {"Date:", LineShape::Other},
    };
    for (const auto& c : cases) {
        const DaysOverview overview = Overview(std::string(c.line) + "\r\n");
        ASSERT_EQ(overview.unmatched.size(), 1u) << c.line;
        EXPECT_EQ(overview.unmatched[0].shape, c.shape) << c.line;
        // The expected text has no line ending, so the CRLF added above must not be part of what
        // is kept.
        EXPECT_EQ(overview.unmatched[0].first, c.line);
        EXPECT_EQ(overview.dateLines, 1);
        EXPECT_TRUE(overview.days.empty()) << c.line;
    }
}

TEST(DaysTally, LinesInOtherLayoutsAddToTheDayTheyName)
{
    const std::string data = "Date: Fri Apr  6 10:00:00 2001\r\n"
                             "Date: Fri Apr  6 23:30:00 2001 -0800\r\n"
                             "Date: Fri, 06 Apr 01 10:00:00 GMT\r\n"
                             "Date: fri, 6 apr 2001 09:00 (CET)\r\n"
                             "Date:Thu, 05 Apr 2001 23:00:00 +0100\r\n"
                             "Date: Thu Apr  5 10:00:00 2001\r\n";
    // As written, a zone moves nothing: 23:30 -0800 stays on the 6th. From midnight the 5th has
    // two posts and the 6th four. From 23:00, the post of 23:00 on the 5th goes to the 6th and
    // that of 23:30 on the 6th goes to the 7th, which leaves 1, 4 and 1.
    const DaysOverview overview = Overview(data);
    EXPECT_EQ(overview.UnmatchedLines(), 0);
    ASSERT_EQ(overview.days.size(), 3u);
    EXPECT_EQ(FormatDay(overview.days[0].day), "Thu, 05 Apr 2001");
    EXPECT_EQ(overview.days[0].asWritten.midnightToMidnight, 2);
    EXPECT_EQ(overview.days[0].asWritten.elevenToEleven, 1);
    EXPECT_EQ(overview.days[1].asWritten.midnightToMidnight, 4);
    EXPECT_EQ(overview.days[1].asWritten.elevenToEleven, 4);
    EXPECT_EQ(overview.days[2].asWritten.midnightToMidnight, 0);
    EXPECT_EQ(overview.days[2].asWritten.elevenToEleven, 1);
    ExpectRowsMatchTheButtons(data);
}

TEST(DaysTally, GroupsCountTheirLinesAndKeepTheFirst)
{
    const DaysOverview overview = Overview("Date: Thu Apr  2 02:39:26 2004\r\n"
                                           "Date: 21 Jun 91 10:00 GMT\n"
                                           "Date: Fri, 06 Apr 2001 10:00:00\r\n"
                                           "Date: Sat, 21 Jun 91 10:00 GMT\n"
                                           "Date: soon\n"
                                           "Date: Sat Apr  2 02:39:26 2004\r\n");
    // 2 Apr 2004 and 21 Jun 1991 were both Fridays, so the two Saturdays and the Thursday share
    // one group of three, and "soon" is alone in the other. With the two lines that do name a day,
    // that makes the six date lines.
    ASSERT_EQ(overview.unmatched.size(), 2u);
    EXPECT_EQ(overview.unmatched[0].lines, 3);
    EXPECT_EQ(overview.unmatched[0].first, "Date: Thu Apr  2 02:39:26 2004");
    EXPECT_EQ(overview.unmatched[1].lines, 1);
    EXPECT_EQ(overview.UnmatchedLines(), 4);
    EXPECT_EQ(overview.dateLines, 6);
    EXPECT_EQ(DescribeShape(overview.unmatched[0].shape), "a weekday that does not fit the date");
}

// Largest first; a tie keeps the order the shapes first appeared in, which
// is file order: a sort that is not stable would shuffle them.
TEST(DaysTally, ReportOfGroupsLargestFirst)
{
    // Three groups tie at two lines, with the largest group placed between them, so the sort has
    // to move one group past another without changing the order of the three.
    const std::vector<LineGroup> groups = {
        {LineShape::NoZone, 2, "Date: Fri, 06 Apr 2001 10:00:00"},
        {LineShape::Other, 5, "Date: \x1b[2J"},
        {LineShape::UnknownZone, 2, "Date: Fri, 06 Apr 2001 10:00:00 CET"},
        {LineShape::WrongWeekday, 2, "Date: Thu Apr  2 02:39:26 2004"},
    };
    const std::vector<GroupReportLine> report = ReportOfGroups(groups);
    const struct {
        std::int64_t lines;
        LineShape shape;
        const char* first;
    } expected[] = {
        {5, LineShape::Other, "Date: \\x1B[2J"},
        {2, LineShape::NoZone, "Date: Fri, 06 Apr 2001 10:00:00"},
        {2, LineShape::UnknownZone, "Date: Fri, 06 Apr 2001 10:00:00 CET"},
        {2, LineShape::WrongWeekday, "Date: Thu Apr  2 02:39:26 2004"},
    };
    ASSERT_EQ(report.size(), std::size(expected));
    for (std::size_t i = 0; i < report.size(); ++i) {
        EXPECT_EQ(report[i].lines, expected[i].lines) << i;
        EXPECT_EQ(report[i].shape, DescribeShape(expected[i].shape)) << i;
        EXPECT_EQ(report[i].first, expected[i].first) << i;
    }
    EXPECT_TRUE(ReportOfGroups({}).empty());
}

TEST(DaysTally, QuietDaysFillOnlyShortSilences)
{
    const struct {
        const char* what;
        std::string data;
        std::vector<const char*> days;
    } cases[] = {
        {"two days 31 days apart: the silence between is listed",
         "Date: Mon, 01 Jan 2001 10:00\nDate: Thu, 01 Feb 2001 10:00\n", {}},
        {"0000 and 9999: two rows, not 3.6 million",
         "Date: Sat, 01 Jan 0000 10:00\nDate: Fri, 31 Dec 9999 10:00\n", {"Sat, 01 Jan 0000", "Fri, 31 Dec 9999"}},
        {"33 days apart: left out",
         "Date: Mon, 01 Jan 2001 10:00\nDate: Sat, 03 Feb 2001 10:00\n", {"Mon, 01 Jan 2001", "Sat, 03 Feb 2001"}},
        {"no date lines", "Subject: hello\n", {}},
    };
    for (const auto& c : cases) {
        const DaysOverview overview = Overview(c.data);
        // A case with an empty list expects either no rows at all or, when there are rows, 32 of
        // them: 31 days of January and 1 Feb, both ends included.
        if (c.days.empty() && !overview.days.empty()) {
            EXPECT_EQ(overview.days.size(), 32u) << c.what;
            continue;
        }
        ASSERT_EQ(overview.days.size(), c.days.size()) << c.what;
        for (std::size_t i = 0; i < c.days.size(); ++i)
            EXPECT_EQ(FormatDay(overview.days[i].day), c.days[i]) << c.what;
    }

    // A late post of the last writable day has no day after it to go to.
    const DaysOverview last = Overview("Date: Fri, 31 Dec 9999 23:30\n");
    ASSERT_EQ(last.days.size(), 1u);
    EXPECT_EQ(last.days[0].asWritten.midnightToMidnight, 1);
    EXPECT_EQ(last.days[0].asWritten.elevenToEleven, 0);
}

TEST(DaysTally, MergeKeepsFileOrder)
{
    // The line is passed as a pointer and a length that leaves out the closing zero, and without a
    // line ending.
    const auto add = [](DaysTally& tally, const char* line) {
        tally.Add(DateLineText{line, std::char_traits<char>::length(line)});
    };
    DaysTally first;
    DaysTally later;
    add(first, "Date: Fri, 06 Apr 2001 10:00:00");
    add(later, "Date: bad one");
    add(later, "Date: Fri, 06 Apr 2001 11:00:00");
    // Tallies are merged in file order. Both bad lines have the same shape and so end in one group
    // of two, whose first line must be that of the earlier tally.
    first.Merge(later);
    DaysTally last;
    add(last, "Date: bad two");
    first.Merge(last);
    const DaysOverview overview = first.Result();
    EXPECT_EQ(overview.UnmatchedLines(), 2);
    ASSERT_EQ(overview.unmatched.size(), 1u);
    EXPECT_EQ(overview.unmatched[0].first, "Date: bad one");
    ASSERT_EQ(overview.days.size(), 1u);
    EXPECT_EQ(overview.days[0].asWritten.midnightToMidnight, 2);
}

TEST(DaysTally, APostFrom2300CountsInTheNextDaysElevenToEleven)
{
    // In one count from 23:00 to 23:00 and no other, across months, leap
    // days and years: by the buttons, by a clock, and in the overview.
    const struct {
        const char* line;
        const char* counted;  // the day whose count from 23:00 of the day before takes it
    } cases[] = {
        {"Date: Sun, 31 Dec 2000 23:00:00 +0000", "Mon, 01 Jan 2001"},
        {"Date: Sun, 31 Dec 2000 22:59:59 +0000", "Sun, 31 Dec 2000"},
        {"Date: Mon, 28 Feb 2000 23:30:00 +0000", "Tue, 29 Feb 2000"},
        {"Date: Tue, 29 Feb 2000 23:59:59 +0000", "Wed, 01 Mar 2000"},
        {"Date: Sat, 31 Mar 2001 23:00:00 +0000", "Sun, 01 Apr 2001"},
        {"Date: Sat, 01 Jan 2000 00:00:00 +0000", "Sat, 01 Jan 2000"},
    };
    for (const auto& c : cases) {
        const std::string data = std::string(c.line) + "\r\n";
        const sys_days counted = Day(c.counted);
        // The neighbours on both sides are counted too, so a post that is counted twice or on the
        // wrong day shows up as well as one that is lost.
        for (const sys_days day : {counted - days(1), counted, counted + days(1)}) {
            const std::string previous = FormatDay(day - days(1));
            const std::int64_t expected = day == counted ? 1 : 0;
            EXPECT_EQ(CountOne(data, FormatDay(day), &previous), expected) << c.line << " for " << FormatDay(day);
            // The clock's count gets a source of its own, since the buttons' count above has read
            // another one.
            FakeSource bytes(data);
            ExportSource source(bytes);
            EXPECT_EQ(CountByClock(source, ClockZone::Utc(), day, day - days(1)), expected)
                << c.line << " by the clock, for " << FormatDay(day);
        }
        // A row that shows the post is the counted day's, and one does.
        for (const DaysOverview& overview : {Overview(data), OverviewByClock(data, "UTC")}) {
            // Only an overview made by a clock has a zone, and this decides which pair of figures
            // in its rows is filled for this check. The lines are in +0000 and the clock is UTC,
            // so both pairs must name the same day.
            const bool byClock = overview.zone.has_value();
            std::int64_t shown = 0;
            for (const DayRow& row : overview.days) {
                const std::int64_t figure = (byClock ? row.byClock : row.asWritten).elevenToEleven;
                EXPECT_EQ(figure, row.day == counted ? 1 : 0)
                    << c.line << (byClock ? " by the clock" : "") << ", in the row of " << FormatDay(row.day);
                shown += figure;
            }
            // The loop above would pass if the counted day had no row at all. The sum makes sure
            // that one row did show the post.
            EXPECT_EQ(shown, 1) << c.line << (byClock ? " by the clock" : "");
        }
    }
}

TEST(DaysTally, ByClock)
{
    // A post late on the 6th in New York is on the 7th in UTC; summer time in
    // Amsterdam began at 01:00 UTC on 25 Mar 2001, which a fixed +0100 misses.
    const std::string data = "Date: Fri, 6 Apr 2001 22:30:00 -0400\r\n"
                             "Date: Sat, 24 Mar 2001 23:30:00 +0000\r\n"
                             "Date: Sun, 25 Mar 2001 00:30:00 +0000\r\n"
                             "Date: Sun, 25 Mar 2001 22:30:00 +0000\r\n"
                             "Date: Fri Apr  6 23:59:59 2001\r\n"
                             "Date: Fri, 06 Apr 2001 10:00:00\r\n"
                             "Date: Fri, 06 Apr 2001 10:00:00 CET\r\n"
                             "Date: Fri, 06 Apr 2001\r\n  11:00:00 +0000\r\n";
    // In UTC the post from New York falls at 02:30 on the 7th and the ctime line at 23:59:59 on
    // the 6th, so the 7th has one from midnight and two from 23:00. At -1200 the folded line of
    // 11:00 falls at 23:00 on the 5th, which leaves the 6th two from midnight and three from
    // 23:00.
    const struct {
        const char* zone;
        const char* day;
        DayFigures byClock;
    } cases[] = {
        {"UTC", "Sat, 07 Apr 2001", {1, 2}},
        {"UTC", "Fri, 06 Apr 2001", {2, 1}},
        {"-0400", "Fri, 06 Apr 2001", {3, 3}},
        {"Europe/Amsterdam", "Sun, 25 Mar 2001", {2, 2}},
        {"Europe/Amsterdam", "Mon, 26 Mar 2001", {1, 1}},
        {"+0100", "Sun, 25 Mar 2001", {3, 2}},
        {"+0100", "Mon, 26 Mar 2001", {0, 1}},
        {"+1400", "Sat, 07 Apr 2001", {3, 3}},
        {"-1200", "Fri, 06 Apr 2001", {2, 3}},
    };
    for (const auto& c : cases) {
        const DaysOverview overview = OverviewByClock(data, c.zone);
        const auto row = std::find_if(overview.days.begin(), overview.days.end(),
                                      [&](const DayRow& r) { return r.day == Day(c.day); });
        ASSERT_NE(row, overview.days.end()) << c.zone << ' ' << c.day;
        EXPECT_EQ(row->byClock.midnightToMidnight, c.byClock.midnightToMidnight) << c.zone << ' ' << c.day;
        EXPECT_EQ(row->byClock.elevenToEleven, c.byClock.elevenToEleven) << c.zone << ' ' << c.day;
        // These figures do not depend on the clock chosen: the ctime line is read as UTC, and the
        // lines with no zone and with CET cannot be placed in any zone.
        EXPECT_EQ(overview.readAsUtc, 1);
        EXPECT_EQ(overview.UnreadableLines(), 2) << c.zone;
        ASSERT_EQ(overview.unreadable.size(), 2u);
        EXPECT_EQ(overview.unreadable[0].shape, LineShape::NoZone);
        EXPECT_EQ(overview.unreadable[1].shape, LineShape::UnknownZone);
    }
}

TEST(DaysTally, AsWrittenFromAClockIsTheCountWithoutOne)
{
    // Each shows a way the clock's days differ from the days as written.
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"a day only the clock has: a line in ctime form",
         "Date: Fri, 06 Apr 2001 10:00:00 +0000\nDate: Sun Apr  8 09:00:00 2001\n"},
        {"a clock's day that fills a long silence as written",
         "Date: Mon, 01 Jan 2001 10:00:00 +0000\nDate: Thu, 15 Feb 2001 10:00:00 +0000\n"
         "Date: Sat Jan 20 10:00:00 2001\n"},
        {"a day only as written: a line without a zone", "Date: Sat, 20 Jan 2001 10:00:00\n"},
        {"a late post on a day the clock moves", "Date: Fri, 06 Apr 2001 23:30:00 -0400\n"},
        {"no date lines that name a day", "Date: Sun Apr  8 09:00:00 2001\nDate: nothing\n"},
        {"no date lines", "Subject: hello\n"},
    };
    for (const auto& c : cases) {
        // Kiritimati is 14 hours ahead of UTC and the last zone 12 behind, so posts are moved to
        // other days in both directions before the days as written are derived again.
        for (const char* zone : {"UTC", "Pacific/Kiritimati", "-1200"}) {
            const DaysOverview written = Overview(c.data);
            const DaysOverview derived = AsWritten(OverviewByClock(c.data, zone));
            // Comparing the CSV texts covers the header, the set of days and both figures of each
            // row in one step.
            EXPECT_EQ(DaysCsv(derived), DaysCsv(written)) << c.what << " in " << zone;
            EXPECT_EQ(derived.dateLines, written.dateLines) << c.what;
            EXPECT_EQ(derived.UnmatchedLines(), written.UnmatchedLines()) << c.what;
            EXPECT_FALSE(derived.zone) << c.what;
            EXPECT_EQ(derived.UnreadableLines(), 0) << c.what;
            // The zone, the unreadable lines and the lines read as UTC belong to the reading by a
            // clock, so nothing of them may remain.
            EXPECT_EQ(derived.readAsUtc, 0) << c.what;
        }
    }
}

TEST(DaysTally, ByClockLongLinesAndCtimeWithAZone)
{
    // A comment after the date that crosses byte 256 of its line, as long as a
    // line may be; a date in ctime's order with a zone after it is no date
    // without a zone, while one without is read as UTC and said so.
    const std::string date = "Date: Fri, 21 Nov 1997 09:55:06 -0600 (";
    // The opening text is 39 bytes long, so 217 more make 256 and the closing bracket is the first
    // byte after them. The second line is filled up to exactly kMailLineLimit bytes, its line
    // ending not counted.
    const std::string data = date + std::string(217, 'x') + ")\r\n" +
                             date + std::string(DateLineText::kMailLineLimit - date.size() - 1, 'x') + ")\r\n" +
                             "Date: Sat Mar 24 21:23:03 2007 -0400\r\n"
                             "Date: Sat Mar 24 21:23:03 2007\r\n";
    const DaysOverview overview = OverviewByClock(data, "UTC");
    EXPECT_EQ(overview.UnreadableLines(), 0);
    EXPECT_EQ(overview.readAsUtc, 1);
    const struct {
        const char* day;
        std::int64_t posts;
    } cases[] = {{"Fri, 21 Nov 1997", 2}, {"Sat, 24 Mar 2007", 1}, {"Sun, 25 Mar 2007", 1}};
    // 21:23:03 -0400 is 01:23:03 UTC on the next day, so that post belongs to 25 Mar, while the
    // same time without a zone stays on the 24th. 09:55:06 -0600 is 15:55:06 UTC, still on 21 Nov.
    for (const auto& c : cases) {
        const auto row = std::find_if(overview.days.begin(), overview.days.end(),
                                      [&](const DayRow& r) { return r.day == Day(c.day); });
        ASSERT_NE(row, overview.days.end()) << c.day;
        EXPECT_EQ(row->byClock.midnightToMidnight, c.posts) << c.day;
    }
}

TEST(DaysTally, Csv)
{
    EXPECT_EQ(DaysCsv(Overview("Date: Fri, 06 Apr 2001 23:10:00\n")),
              "day,midnight_to_midnight,eleven_to_eleven\r\n"
              "\"Fri, 06 Apr 2001\",1,0\r\n"
              "\"Sat, 07 Apr 2001\",0,1\r\n");
    EXPECT_EQ(DaysCsv(Overview("no dates\n")), "day,midnight_to_midnight,eleven_to_eleven\r\n");
    // 23:10 UTC is 01:10 on the 7th in Amsterdam's summer time, so both of the clock's figures
    // stand in the row of the 7th, while those as written are split between the two days.
    EXPECT_EQ(DaysCsv(OverviewByClock("Date: Fri, 06 Apr 2001 23:10:00 +0000\n", "Europe/Amsterdam")),
              "day,midnight_to_midnight_in_Europe/Amsterdam,eleven_to_eleven_in_Europe/Amsterdam,"
              "midnight_to_midnight_as_written,eleven_to_eleven_as_written\r\n"
              "\"Fri, 06 Apr 2001\",0,0,1,0\r\n"
              "\"Sat, 07 Apr 2001\",1,1,0,1\r\n");
}

TEST(DaysTally, CsvQuotesAZoneNameWithAComma)
{
    // TZ's rules name the local zone, commas and all: the header's fields
    // must stay as many as each row's.
    const Setting tz("TZ", "EST5EDT,M3.2.0,M11.1.0");
    // The zone's name has two commas and appears in two header fields, so without quotes the
    // header would have nine fields against the five of a row. 23:10 UTC is 19:10 on the 6th
    // there.
    EXPECT_EQ(DaysCsv(OverviewByClock("Date: Fri, 06 Apr 2001 23:10:00 +0000\n", "local")),
              "day,\"midnight_to_midnight_in_EST5EDT,M3.2.0,M11.1.0\",\"eleven_to_eleven_in_EST5EDT,M3.2.0,M11.1.0\","
              "midnight_to_midnight_as_written,eleven_to_eleven_as_written\r\n"
              "\"Fri, 06 Apr 2001\",1,1,1,0\r\n"
              "\"Sat, 07 Apr 2001\",0,0,0,1\r\n");
}

}  // namespace
