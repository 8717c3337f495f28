/*
 * Checks how days are gathered into weeks, months and years, and which of these a table lists. Day
 * rows go through GroupDays, which sums them by period, then ListedPeriods, which drops or fills
 * in quiet periods, and PeriodsCsv, which writes the result. The helpers build rows from short
 * texts and turn results back into names, so that a case reads as the table it expects. Beside the
 * fixed cases, a random test holds that tables made from parts can be summed into the table of the
 * whole.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Calendar.h"
#include "CalendarPeriods.h"
#include "ClockZone.h"
#include "DaysCsv.h"
#include "DaysTally.h"
#include "FakeSource.h"

using namespace std::chrono;

namespace {

constexpr CalendarPeriod kDay = CalendarPeriod::Day;
constexpr CalendarPeriod kWeek = CalendarPeriod::Week;
constexpr CalendarPeriod kMonth = CalendarPeriod::Month;
constexpr CalendarPeriod kYear = CalendarPeriod::Year;

// The text must be a day that exists, written like "06 Apr 2001", since the optional is used
// without a test.
sys_days Day(const char* text)
{
    return *ParseDayWithoutWeekday(text);
}

// byClock fills both figures by the clock: Posts("02 Apr 2001", 4, 4, 2) has 4 and 4 as written, 2
// and 2 by the clock. A row whose figures are all 0 is a quiet day.
DayRow Posts(const char* day, std::int64_t midnight, std::int64_t eleven = 0, std::int64_t byClock = 0)
{
    return DayRow{Day(day), {midnight, eleven}, {byClock, byClock}};
}

// The periods listed, as the CSV names them.
std::vector<std::string> Names(const std::vector<PeriodRow>& rows, CalendarPeriod period)
{
    // The mark " quiet" lets one comparison of names check both which periods are listed and which
    // of them are without posts.
    std::vector<std::string> names;
    for (const PeriodRow& row : rows)
        names.push_back(FormatPeriod(row.span.first, period) + (row.HasPosts() ? "" : " quiet"));
    return names;
}

// Keeps the sums and leaves out the indexes of the days, as ListedPeriods takes the periods alone.
std::vector<PeriodRow> Periods(const std::vector<DayRow>& days, CalendarPeriod period)
{
    std::vector<PeriodRow> periods;
    for (const GroupedDays& group : GroupDays(days, period))
        periods.push_back(group.period);
    return periods;
}

TEST(CalendarPeriods, PeriodHoldingADay)
{
    // Weeks run from Monday to Sunday, so 2 Jan 2000, a Sunday, goes back six days to 27 Dec 1999.
    // February has 29 days in 2000 but 28 in 1900, a century year that 400 does not divide.
    const struct {
        const char* day;
        CalendarPeriod period;
        const char* first;
        const char* last;
    } cases[] = {
        {"06 Apr 2001", kDay, "06 Apr 2001", "06 Apr 2001"},
        {"06 Apr 2001", kWeek, "02 Apr 2001", "08 Apr 2001"},  // a Friday
        {"02 Apr 2001", kWeek, "02 Apr 2001", "08 Apr 2001"},  // a Monday
        {"08 Apr 2001", kWeek, "02 Apr 2001", "08 Apr 2001"},  // a Sunday
        {"01 Jan 2001", kWeek, "01 Jan 2001", "07 Jan 2001"},
        {"31 Dec 2000", kWeek, "25 Dec 2000", "31 Dec 2000"},
        {"02 Jan 2000", kWeek, "27 Dec 1999", "02 Jan 2000"},  // across a year
        {"15 Feb 2000", kMonth, "01 Feb 2000", "29 Feb 2000"},
        {"15 Feb 1900", kMonth, "01 Feb 1900", "28 Feb 1900"},
        {"31 Dec 2001", kMonth, "01 Dec 2001", "31 Dec 2001"},
        {"06 Apr 2001", kYear, "01 Jan 2001", "31 Dec 2001"},
        // Cut at the days that can be written: 1 Jan 0000 is a Saturday, 31 Dec 9999 a Friday.
        {"01 Jan 0000", kWeek, "01 Jan 0000", "02 Jan 0000"},
        {"31 Dec 9999", kWeek, "27 Dec 9999", "31 Dec 9999"},
        {"01 Jan 0000", kYear, "01 Jan 0000", "31 Dec 0000"},
    };
    for (const auto& c : cases) {
        const DaySpan span = PeriodHolding(Day(c.day), c.period);
        // Compared as text, so that a failure shows dates that can be read.
        EXPECT_EQ(FormatDay(span.first), FormatDay(Day(c.first))) << c.day << " by " << PeriodName(c.period);
        EXPECT_EQ(FormatDay(span.last), FormatDay(Day(c.last))) << c.day << " by " << PeriodName(c.period);
    }
}

TEST(CalendarPeriods, NamesReadBackExactly)
{
    // A name must be exactly what FormatPeriod writes: a missing zero, another case, a doubled or
    // trailing space or a wrong weekday is refused. A week is named by its first day, so a Friday
    // names none; the week cut at the start of the calendar is named by its Saturday.
    const struct {
        const char* text;
        CalendarPeriod period;
        const char* first;  // nullptr: names no period
    } cases[] = {
        {"Fri, 06 Apr 2001", kDay, "06 Apr 2001"},
        {"Mon, 02 Apr 2001", kWeek, "02 Apr 2001"},
        {"Sat, 01 Jan 0000", kWeek, "01 Jan 0000"},  // the first week, cut
        {"Apr 2001", kMonth, "01 Apr 2001"},
        {"Feb 0000", kMonth, "01 Feb 0000"},
        {"2001", kYear, "01 Jan 2001"},
        {"9999", kYear, "01 Jan 9999"},
        {"Fri, 06 Apr 2001", kWeek, nullptr},  // a week starts on a Monday
        {"Sun, 02 Jan 0000", kWeek, nullptr},
        {"Thu, 06 Apr 2001", kDay, nullptr},
        {"Fri, 6 Apr 2001", kDay, nullptr},
        {"Apr 2001", kDay, nullptr},
        {"apr 2001", kMonth, nullptr},
        {"Apr 01", kMonth, nullptr},
        {"Apr  2001", kMonth, nullptr},
        {"April 2001", kMonth, nullptr},
        {"Apr,2001", kMonth, nullptr},
        {"2001 ", kYear, nullptr},
        {"201", kYear, nullptr},
        {"+201", kYear, nullptr},
        {"", kYear, nullptr},
    };
    for (const auto& c : cases) {
        const auto first = ParsePeriod(c.text, c.period);
        // ASSERT and not EXPECT: if a text that should be refused were read, the lines below would
        // hand a null pointer to Day.
        ASSERT_EQ(first.has_value(), c.first != nullptr) << c.text << " by " << PeriodName(c.period);
        if (first) {
            EXPECT_EQ(*first, Day(c.first)) << c.text;
            // The way back has to give the same text, which shows that reading loses nothing.
            EXPECT_EQ(FormatPeriod(*first, c.period), c.text);
        }
    }
    for (const CalendarPeriod period : {kDay, kWeek, kMonth, kYear})
        EXPECT_EQ(PeriodNamed(PeriodName(period)), period);
    // Names of periods are matched by case too, and an unknown one gives no period.
    EXPECT_FALSE(PeriodNamed("Week"));
    EXPECT_FALSE(PeriodNamed("quarter"));
}

TEST(CalendarPeriods, GroupDaysSumsEachPeriodsDays)
{
    // Fri 30 Mar to Tue 03 Apr 2001, a quiet day among them, then a silence.
    const std::vector<DayRow> days{Posts("30 Mar 2001", 1, 0, 1), Posts("31 Mar 2001", 2, 3), Posts("01 Apr 2001", 0),
                                   Posts("02 Apr 2001", 4, 4, 2), Posts("03 Apr 2001", 8, 8), Posts("16 May 2001", 16)};
    // days holds the indexes of a group's first and last row, both included. The midnight figures
    // are powers of two, so a sum tells which days are in it: the week of 2 Apr has 4 + 8 = 12,
    // and the year 1 + 2 + 0 + 4 + 8 + 16 = 31. The weeks between 3 Apr and 16 May have no rows
    // and so no group.
    const struct {
        CalendarPeriod period;
        std::vector<std::string> firsts;
        std::vector<std::pair<std::size_t, std::size_t>> days;
        std::vector<std::int64_t> midnight;
        std::vector<std::int64_t> eleven;
        std::vector<std::int64_t> byClock;
    } cases[] = {
        {kWeek,
         {"26 Mar 2001", "02 Apr 2001", "14 May 2001"},
         {{0, 2}, {3, 4}, {5, 5}},
         {3, 12, 16},
         {3, 12, 0},
         {1, 2, 0}},
        {kMonth, {"01 Mar 2001", "01 Apr 2001", "01 May 2001"}, {{0, 1}, {2, 4}, {5, 5}}, {3, 12, 16}, {3, 12, 0}, {1, 2, 0}},
        {kYear, {"01 Jan 2001"}, {{0, 5}}, {31}, {15}, {3}},
    };
    for (const auto& c : cases) {
        const std::vector<GroupedDays> groups = GroupDays(days, c.period);
        // Stops here on a wrong count, since the loop uses i in the lists of the case as well.
        ASSERT_EQ(groups.size(), c.firsts.size()) << PeriodName(c.period);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const PeriodRow& row = groups[i].period;
            // The span is the full period of the calendar, even where rows cover a part of it:
            // March runs from the 1st though its first row is the 30th.
            EXPECT_EQ(row.span, PeriodHolding(Day(c.firsts[i].c_str()), c.period)) << i;
            EXPECT_EQ(std::pair(groups[i].firstDay, groups[i].lastDay), c.days[i]) << i;
            EXPECT_EQ(row.asWritten.midnightToMidnight, c.midnight[i]) << i;
            EXPECT_EQ(row.asWritten.elevenToEleven, c.eleven[i]) << i;
            EXPECT_EQ(row.byClock.midnightToMidnight, c.byClock[i]) << i;
            EXPECT_EQ(row.byClock.elevenToEleven, c.byClock[i]) << i;
        }
    }
    // No days give no groups, not one empty group.
    EXPECT_TRUE(GroupDays({}, kMonth).empty());
}

// What counts is the length of the quiet periods between two with posts, taken together. Four
// weeks are 28 days and are listed; five are 35 and are left out. A single month has at most 31
// days and is listed, while February and March 2001 together have 59. A year is too long by
// itself.
TEST(CalendarPeriods, QuietPeriodsFillSilencesOfAtMost31Days)
{
    const struct {
        const char* what;
        CalendarPeriod period;
        std::vector<DayRow> days;
        std::vector<std::string> listed;
    } cases[] = {
        // Whatever the days within: these posts lie 41 days apart.
        {"4 quiet weeks are listed", kWeek, {Posts("02 Apr 2001", 1), Posts("13 May 2001", 1)},
         {"Mon, 02 Apr 2001", "Mon, 09 Apr 2001 quiet", "Mon, 16 Apr 2001 quiet", "Mon, 23 Apr 2001 quiet",
          "Mon, 30 Apr 2001 quiet", "Mon, 07 May 2001"}},
        {"5 quiet weeks are left out", kWeek, {Posts("08 Apr 2001", 1), Posts("14 May 2001", 1)},
         {"Mon, 02 Apr 2001", "Mon, 14 May 2001"}},
        {"a quiet month is listed, a 31-day one too", kMonth,
         {Posts("01 Jul 2001", 1), Posts("30 Sep 2001", 1), Posts("01 Nov 2001", 1)},
         {"Jul 2001", "Aug 2001 quiet", "Sep 2001", "Oct 2001 quiet", "Nov 2001"}},
        {"two quiet months are left out", kMonth, {Posts("31 Jan 2001", 1), Posts("01 Apr 2001", 1)},
         {"Jan 2001", "Apr 2001"}},
        {"a quiet year is always left out", kYear, {Posts("31 Dec 2000", 1), Posts("01 Jan 2002", 1)}, {"2000", "2002"}},
        {"quiet days of the rows do not list a period", kMonth,
         {Posts("20 Jan 2001", 1), Posts("21 Jan 2001", 0), Posts("22 Jan 2001", 0), Posts("10 Apr 2001", 2, 0, 1)},
         {"Jan 2001", "Apr 2001"}},
        {"a period with posts by the clock alone is listed", kMonth,
         {Posts("20 Jan 2001", 1), DayRow{Day("10 Feb 2001"), {}, {0, 1}}}, {"Jan 2001", "Feb 2001"}},
        {"quiet at the ends is dropped", kWeek, {Posts("01 Apr 2001", 0), Posts("20 Apr 2001", 3), Posts("30 Apr 2001", 0)},
         {"Mon, 16 Apr 2001"}},
        {"no posts", kYear, {Posts("01 Apr 2001", 0)}, {}},
        {"the edges of the calendar", kWeek, {Posts("01 Jan 0000", 1), Posts("10 Jan 0000", 1), Posts("31 Dec 9999", 1)},
         {"Sat, 01 Jan 0000", "Mon, 03 Jan 0000 quiet", "Mon, 10 Jan 0000", "Mon, 27 Dec 9999"}},
    };
    // Each case goes the whole way from day rows through groups to the listed names; what tells
    // the cases apart in a failure.
    for (const auto& c : cases)
        EXPECT_EQ(Names(ListedPeriods(Periods(c.days, c.period), c.period), c.period), c.listed) << c.what;
}

// By day, the periods listed are exactly the overview's rows, and its CSV
// the one the window copies.
TEST(CalendarPeriods, ByDayTheOverviewsRows)
{
    // The lines are not in order of their dates: the oldest day comes last. The two long gaps lie
    // on either side of the limit: 31 quiet days from 10 Apr to 10 May, and 32 from 12 May to 12
    // Jun.
    const std::string data =
        "Date: Fri, 06 Apr 2001 23:10:00 +0000\n"
        "Date: Mon, 9 Apr 2001 10:00:00 -0400\n"
        "Date: Fri May 11 01:00:00 2001\n"     // 32 days on: the quiet days are rows
        "Date: Wed, 13 Jun 2001 22:30:00 -0800\n"  // 32 quiet days: left out
        "Date: Sat, 01 Jan 0000 00:00:00 +0000\n";
    // The empty name counts without a zone. The others move posts to other days by the clock,
    // which changes the rows and the gaps between them, and the two tables must still agree.
    for (const char* zone : {"", "UTC", "Pacific/Kiritimati", "America/Los_Angeles"}) {
        FakeSource bytes(data);
        ExportSource source(bytes);
        const DaysOverview overview = *zone ? CountDays(source, *ClockZone::Find(zone)) : CountDays(source);
        const std::vector<PeriodRow> listed = ListedPeriods(overview, kDay);
        // Both lists are read with the same index below, so their lengths must agree first.
        ASSERT_EQ(listed.size(), overview.days.size()) << zone;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            // By day, a period begins and ends on the same day.
            EXPECT_EQ(listed[i].span, (DaySpan{overview.days[i].day, overview.days[i].day})) << zone << i;
            EXPECT_EQ(listed[i].asWritten.elevenToEleven, overview.days[i].asWritten.elevenToEleven) << zone << i;
            EXPECT_EQ(listed[i].byClock.midnightToMidnight, overview.days[i].byClock.midnightToMidnight) << zone << i;
        }
        EXPECT_EQ(PeriodsCsv(overview, kDay), DaysCsv(overview)) << zone;
    }
}

// Which periods are listed depends on the periods with posts alone: the
// tables of parts, summed period by period and listed again, are the table of
// the whole, for any split of the days into parts.
TEST(CalendarPeriods, TablesOfPartsSumToTheWhole)
{
    // The seed is fixed, so a failing round comes back on the next run. The numbers are taken with
    // % because the standard fixes what mt19937 gives, but not what its distributions make of it.
    std::mt19937 random(20010406);
    for (int round = 0; round < 200; ++round) {
        std::map<sys_days, DayFigures> whole;
        std::vector<std::map<sys_days, DayFigures>> parts(1 + random() % 4);
        sys_days day = Day("20 Dec 2000");
        for (int post = 0; post < 60; ++post) {
            // One step in three is up to 69 days and the others up to 3, so the gaps fall on both
            // sides of the 31-day limit. A step of 0 puts another post on the same day.
            day += days(random() % 3 == 0 ? random() % 70 : random() % 4);
            // Both figures can be 0, which puts quiet days among the rows.
            const DayFigures figures{static_cast<std::int64_t>(random() % 3), static_cast<std::int64_t>(random() % 2)};
            // A day that is new to the map starts at zero. The same figures go to one part and to
            // the whole, so the parts add up to the whole by construction.
            auto& part = parts[random() % parts.size()][day];
            part.midnightToMidnight += figures.midnightToMidnight;
            part.elevenToEleven += figures.elevenToEleven;
            whole[day].midnightToMidnight += figures.midnightToMidnight;
            whole[day].elevenToEleven += figures.elevenToEleven;
        }
        // The map keeps its days in order, so the rows come out sorted. The figures by the clock
        // stay 0.
        const auto rows = [](const std::map<sys_days, DayFigures>& figures) {
            std::vector<DayRow> dayRows;
            for (const auto& [d, f] : figures)
                dayRows.push_back(DayRow{d, f, {}});
            return dayRows;
        };
        for (const CalendarPeriod period : {kDay, kWeek, kMonth, kYear}) {
            std::map<sys_days, PeriodRow> sums;
            for (const auto& part : parts) {
                for (const PeriodRow& row : ListedPeriods(Periods(rows(part), period), period)) {
                    // Puts in a row of zeros for a period not met before and otherwise finds the
                    // one that is there, so the additions below serve both cases. Quiet periods
                    // that a part lists add nothing.
                    PeriodRow& sum = sums.try_emplace(row.span.first, PeriodRow{row.span, {}, {}}).first->second;
                    sum.asWritten.midnightToMidnight += row.asWritten.midnightToMidnight;
                    sum.asWritten.elevenToEleven += row.asWritten.elevenToEleven;
                }
            }
            std::vector<PeriodRow> summed;
            // Keyed by the first day, the map gives the periods from the earliest to the latest.
            for (const auto& [first, row] : sums)
                summed.push_back(row);
            // Listing again is needed because a quiet period may show in no part: with posts in
            // January in one part and in March in another, neither lists February, but the whole
            // does. It must also settle the quiet rows that the parts brought along.
            const std::vector<PeriodRow> merged = ListedPeriods(summed, period);
            const std::vector<PeriodRow> expected = ListedPeriods(Periods(rows(whole), period), period);
            // The names carry the quiet mark, so this compares that as well. Stopping here also
            // keeps the index below within both lists.
            ASSERT_EQ(Names(merged, period), Names(expected, period)) << "round " << round << " by " << PeriodName(period);
            for (std::size_t i = 0; i < merged.size(); ++i)
                ASSERT_EQ(merged[i].asWritten.midnightToMidnight, expected[i].asWritten.midnightToMidnight);
        }
    }
}

TEST(CalendarPeriods, Csv)
{
    // Amsterdam is two hours ahead of UTC on this date, so Sunday 23:10 is Monday 01:10 there, and
    // both posts fall in the week of 9 Apr by the clock. As written, the first is a Sunday post
    // from midnight to midnight, but past 23:00 it counts to Monday from eleven to eleven. That
    // gives 0,0,1,0 and 2,2,1,2.
    FakeSource bytes("Date: Sun, 08 Apr 2001 23:10:00 +0000\nDate: Mon, 09 Apr 2001 10:00:00 +0000\n");
    ExportSource source(bytes);
    const DaysOverview overview = CountDays(source, *ClockZone::Find("Europe/Amsterdam"));
    EXPECT_EQ(PeriodsCsv(overview, kWeek),
              "week,midnight_to_midnight_in_Europe/Amsterdam,eleven_to_eleven_in_Europe/Amsterdam,"
              "midnight_to_midnight_as_written,eleven_to_eleven_as_written\r\n"
              "\"Mon, 02 Apr 2001\",0,0,1,0\r\n"
              "\"Mon, 09 Apr 2001\",2,2,1,2\r\n");
    // AsWritten leaves the figures by the clock out, and with them two columns and the zone in the
    // headings. Both posts are in April, so the month has 2 and 2.
    EXPECT_EQ(PeriodsCsv(AsWritten(overview), kMonth), "month,midnight_to_midnight,eleven_to_eleven\r\nApr 2001,2,2\r\n");
    EXPECT_EQ(PeriodsCsv(AsWritten(overview), kYear), "year,midnight_to_midnight,eleven_to_eleven\r\n2001,2,2\r\n");
    // The zone's name holds commas, so the headings made from it have to be quoted. The heading
    // takes the name from columns and not from the overview, whose figures were counted in
    // Amsterdam. The last field asks for the column "source".
    CsvColumns columns{kMonth, "EST5EDT,M3.2.0,M11.1.0", true};
    std::string csv = CsvHeader(columns);
    // Adds to the header already in csv, and needs the same columns for the fields to line up. The
    // source name holds quotes and a comma, so it is put in quotes and its own are doubled.
    AppendCsvRows(csv, columns, ListedPeriods(overview, kMonth), "a \"b\",c.txt");
    EXPECT_EQ(csv,
              "source,month,\"midnight_to_midnight_in_EST5EDT,M3.2.0,M11.1.0\",\"eleven_to_eleven_in_EST5EDT,M3.2.0,"
              "M11.1.0\",midnight_to_midnight_as_written,eleven_to_eleven_as_written\r\n"
              "\"a \"\"b\"\",c.txt\",Apr 2001,2,2,2,2\r\n");
}

}  // namespace
