/*
 * Checks that zones are found by name or from TZ, that instants become local days and hours, and
 * that date lines are counted by such a clock. The zone tests take the C library as the measure:
 * they set TZ, ask ClockZone for the local zone and compare its offsets with those of localtime_r.
 * Because TZ belongs to the whole process, it has to keep its value until a row's comparison is
 * done. The later tests use fixed or named zones and work out the expected days and counts by
 * hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "ClockCounts.h"
#include "ClockZone.h"
#include "FakeSource.h"
#include "LocalClock.h"
#include "Setting.h"
#include "TempDir.h"

using namespace std::chrono;

namespace {

TEST(ClockZone, NamesAPersonWrites)
{
    // Names come back in one form: "+05:30" as "+0530", "+14" as "+1400", and a zero offset as
    // "UTC". The refused rows sit just past a rule: "+1401" is a minute beyond +1400, "+0160" has
    // 60 minutes, and "0100" lacks a sign.
    const struct {
        const char* text;
        const char* name;  // null: no zone
    } cases[] = {
        {"UTC", "UTC"},     {"GMT", "UTC"},       {"+0000", "UTC"},     {"+0100", "+0100"},
        {"-0530", "-0530"}, {"+05:30", "+0530"},  {"+14", "+1400"},     {"-1200", "-1200"},
        {"+1401", nullptr}, {"+0160", nullptr},   {"0100", nullptr},    {"", nullptr},
        {"Europe/Amsterdam", "Europe/Amsterdam"}, {"America/New_York", "America/New_York"},
        {"Europe/Nowhere", nullptr},              {"/etc/passwd", nullptr}, {"../../etc/passwd", nullptr},
    };
    for (const auto& c : cases) {
        const auto zone = ClockZone::Find(c.text);
        // Stops the test on a mismatch, so a zone that gets past here has a non-null name to
        // compare with.
        ASSERT_EQ(zone.has_value(), c.name != nullptr) << c.text;
        if (zone) {
            EXPECT_EQ(zone->Name(), c.name) << c.text;
        }
    }
}

// The offset from UTC that the C library gives at instant, by TZ as it stands.
seconds CLibraryOffset(sys_seconds instant)
{
    const std::time_t time = instant.time_since_epoch().count();
    // localtime_r need not look at TZ again by itself, so tzset has to run after a change of TZ
    // and before this call; SameClockAsTheCLibrary does so once, ahead of its loop.
    std::tm local{};
    ::localtime_r(&time, &local);
    // tm_gmtoff counts seconds east of UTC, the opposite sign to a TZ rule: under "JST-9" it is
    // +32400.
    return seconds(local.tm_gmtoff);
}

// Whether zone keeps the C library's clock by TZ as it stands from 1971 to
// 2037: at the first and last second of every stretch it names, and every 13
// hours between.
::testing::AssertionResult SameClockAsTheCLibrary(const ClockZone& zone)
{
    ::tzset();
    const sys_seconds end = sys_days(2037y / December / 31);
    // 13 shares no factor with 24, so the steps move through all hours of the day: 0, 13, 2, 15
    // and so on, back to 0 after 13 days.
    for (sys_seconds at = sys_days(1971y / January / 1); at < end; at += 13h) {
        const ClockZone::Offset offset = zone.OffsetAt(at);
        // A stretch holds its first second but not its last: offset.last is already the first
        // second of the next one.
        if (at < offset.first || at >= offset.last)
            return ::testing::AssertionFailure() << "a stretch without " << at.time_since_epoch().count();
        // If the stretch began since the previous step, max picks its very first second; otherwise
        // it picks the previous step again. With a change 5 hours before at, the probe is at - 5h,
        // not at - 13h. The min keeps the last probe below end when a stretch runs on past it.
        for (const sys_seconds probe : {at, std::max(offset.first, at - 13h), std::min(offset.last, end) - 1s}) {
            // The zone is asked anew for each probe, so a lookup exactly at the edge of a stretch
            // is tested too, not just the one made for at.
            if (zone.OffsetAt(probe).offset != CLibraryOffset(probe))
                return ::testing::AssertionFailure()
                       << "at " << probe.time_since_epoch().count() << ": " << zone.OffsetAt(probe).offset.count()
                       << " s, the C library " << CLibraryOffset(probe).count() << " s";
        }
    }
    return ::testing::AssertionSuccess();
}

bool Exists(const char* path)
{
    return std::filesystem::exists(path);
}

TEST(ClockZone, LocalKeepsTheCLibrarysClockForEveryFormOfTz)
{
    // The expected name is the zone's own: a leading colon, the zone folder's path and a posix/ or
    // right/ prefix are dropped, and "Japan" gives the zone it stands for. A rule string keeps its
    // text as the name.
    const struct {
        const char* tz;
        const char* name;
    } cases[] = {
        {"Asia/Tokyo", "Asia/Tokyo"},
        {":America/Chicago", "America/Chicago"},
        {":/usr/share/zoneinfo/Europe/Amsterdam", "Europe/Amsterdam"},
        {"/usr/share/zoneinfo/America/New_York", "America/New_York"},
        {"Japan", "Asia/Tokyo"},
        {"EST5EDT", "EST5EDT"},  // a file of the zone folder before a rule string
        {"posix/Australia/Sydney", "Australia/Sydney"},
        {"right/Asia/Kolkata", "Asia/Kolkata"},
        {"JST-9", "JST-9"},
        {":JST-9", "JST-9"},
        {"<+0530>-5:30", "<+0530>-5:30"},
        {"EST5EDT,M3.2.0,M11.1.0", "EST5EDT,M3.2.0,M11.1.0"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3"},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", "AEST-10AEDT,M10.1.0,M4.1.0/3"},
        {"XXX3YYY2,J60/1,J300/1", "XXX3YYY2,J60/1,J300/1"},
        {"XXX3YYY,59,299", "XXX3YYY,59,299"},
        {"", "UTC"},
        {":", "UTC"},
    };
    for (const auto& c : cases) {
        // Where the system has no posix/ or right/ folder, the C library finds
        // no zone there either and such a TZ is refused, as below.
        const std::string file = std::string("/usr/share/zoneinfo/") + c.tz;
        if ((std::string_view(c.tz).starts_with("posix/") || std::string_view(c.tz).starts_with("right/")) &&
            !Exists(file.c_str()))
            continue;
        // Has to come before Local() and live to the end of the row, since the comparison and
        // Find("local") depend on the same TZ.
        const Setting tz("TZ", c.tz);
        const ClockZone zone = ClockZone::Local();
        EXPECT_EQ(zone.Name(), c.name) << c.tz;
        EXPECT_TRUE(SameClockAsTheCLibrary(zone)) << c.tz;
        EXPECT_EQ(ClockZone::Find("local")->Name(), c.name) << c.tz;
    }
}

TEST(ClockZone, LocalWithoutTzIsTheSystemsZone)
{
    const Setting tz("TZ", nullptr);
    // Only the clock is compared, as the name of the zone differs from one machine to another.
    EXPECT_TRUE(SameClockAsTheCLibrary(ClockZone::Local()));
}

TEST(ClockZone, LocalRefusesWhatItCannotCountByAsTheCLibraryWould)
{
    TempDir dir;
    // The copy is a valid zone file, so where it lies is the only reason to refuse it.
    std::filesystem::copy_file("/usr/share/zoneinfo/Asia/Tokyo", dir.path() / "Tokyo");
    const std::string copy = (dir.path() / "Tokyo").string();
    const std::string fifo = (dir.path() / "fifo").string();
    // Nobody opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string tz;
        const char* tzdir;
    } cases[] = {
        {"no zone and no rule", "Mars/Olympus", nullptr},
        {"a name alone", "JST", nullptr},
        {"summer time without its rules", "JST-9JDT", nullptr},
        {"summer time without its rules, after a comma", "EST5EDT4,", nullptr},
        {"an offset beyond 24 hours", "XYZ25", nullptr},
        {"a file that is no zone file", "/etc/passwd", nullptr},
        {"a zone file outside the zone folder", copy, nullptr},
        {"a FIFO, which must not keep it waiting", fifo, nullptr},
        {"a zone file of another zone folder", "Tokyo", dir.path().c_str()},
        {"a zone of another zone folder missing there", "Asia/Tokyo", dir.path().c_str()},
        {"bytes a terminal takes as commands", "\x1b[31mRED", nullptr},
    };
    for (const auto& c : cases) {
        const Setting tz("TZ", c.tz.c_str());
        const Setting tzdir("TZDIR", c.tzdir);
        try {
            ClockZone::Local();
            ADD_FAILURE() << c.what << ": counted by a zone";
        } catch (const UnusableZone& refused) {
            // The message has to quote the setting, yet without a raw escape byte: the last row's
            // value would otherwise turn the terminal's text red.
            EXPECT_NE(std::string(refused.what()).find("TZ='"), std::string::npos) << c.what;
            EXPECT_EQ(std::string(refused.what()).find('\x1b'), std::string::npos) << c.what;
        }
        // Find has to throw here, too. An empty result, as for "Europe/Nowhere", would hide that
        // the fault lies in TZ.
        EXPECT_THROW(ClockZone::Find("local"), UnusableZone) << c.what;
    }
}

TEST(LocalClock, DaysAndHoursAcrossSummerTime)
{
    // One clock serves all rows, so their order matters: each row meets whatever stretch the row
    // before it left cached.
    LocalClock amsterdam(*ClockZone::Find("Europe/Amsterdam"));
    const struct {
        sys_seconds instant;
        sys_days day;
        // At 00:59 UTC on 25 March the offset is +1 hour, giving 01:59; a minute later it is +2,
        // giving 03:00, so hour 2 does not occur that day. At 22:00 UTC the local day is already
        // the 26th.
        int hour;
    } cases[] = {
        // Summer time began at 01:00 UTC on 25 Mar 2001 and ended at 01:00 UTC on 28 Oct 2001.
        {sys_days(2001y / March / 25) + 0h + 59min, sys_days(2001y / March / 25), 1},
        {sys_days(2001y / March / 25) + 1h, sys_days(2001y / March / 25), 3},
        {sys_days(2001y / March / 25) + 22h, sys_days(2001y / March / 26), 0},
        {sys_days(2001y / October / 27) + 21h + 59min, sys_days(2001y / October / 27), 23},
        {sys_days(2001y / October / 28) + 22h + 59min, sys_days(2001y / October / 28), 23},
        // Back to the start of the year: the cached stretch must not be reused.
        {sys_days(2001y / January / 1) + 23h, sys_days(2001y / January / 2), 0},
    };
    for (const auto& c : cases) {
        const LocalClock::DayAndHour local = amsterdam.At(c.instant);
        EXPECT_EQ(local.day, c.day);
        EXPECT_EQ(local.hour, c.hour);
    }
}

TEST(ClockCounts, TypedDays)
{
    const sys_days friday = sys_days(2001y / April / 6);
    // A weekday that contradicts the date is refused, as 6 April 2001 was a Friday. The form with
    // hyphens needs two-digit months and days, while "6 Apr" may have one digit. Year 0 is a real
    // day, distinct from no day.
    const struct {
        const char* text;
        std::optional<sys_days> day;
    } cases[] = {
        {"2001-04-06", friday},       {"Fri, 06 Apr 2001", friday}, {"Fri, 6 Apr 2001", friday},
        {" 6 apr 2001 ", friday},     {"06 Apr 01", friday},        {"Thu, 06 Apr 2001", std::nullopt},
        {"2001-02-29", std::nullopt}, {"2001-4-6", std::nullopt},   {"yesterday", std::nullopt},
        {"0000-01-01", sys_days(year(0) / January / 1)}, {"Fri 6 Apr 2001", friday},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadTypedDay(c.text), c.day) << c.text;
}

TEST(ClockCounts, MidnightAndElevenByTheClock)
{
    const std::string data = "Date: Thu, 05 Apr 2001 21:30:00 -0000\r\n"  // Thu 23:30 in +0200
                             "Date: Fri, 06 Apr 2001 08:00:00 +0900\r\n"  // Thu 23:00 UTC
                             "Date: Fri, 06 Apr 2001 20:59:59 +0000\r\n"  // Fri 22:59 in +0200
                             "Date: Fri, 06 Apr 2001 21:00:00 +0000\r\n"  // Fri 23:00 in +0200
                             "Date: Fri Apr  6 12:00:00 2001\r\n"         // no zone: UTC
                             "Date: Fri, 06 Apr 2001 12:00:00\r\n";       // no zone: not read
    const sys_days friday = sys_days(2001y / April / 6);
    const sys_days thursday = friday - days(1);
    // Without previous, the lines of the whole local Friday count. With it, those from 23:00 on
    // previous and those before 23:00 on Friday count: in +0200 with Thursday, 23:30 on Thursday
    // comes in and 23:00 on Friday drops out, so both ways give 4. With Wednesday as previous, the
    // Thursday line belongs to neither day, which leaves 3.
    const struct {
        const char* zone;
        std::optional<sys_days> previous;
        std::int64_t count;
    } cases[] = {
        {"UTC", std::nullopt, 3},     {"UTC", thursday, 4},     {"+0200", std::nullopt, 4},
        {"+0200", thursday, 4},       {"-1200", std::nullopt, 3}, {"+1400", std::nullopt, 2},
        {"+0200", friday - days(2), 3},
    };
    for (const auto& c : cases) {
        // Each row reads from a new source, so it does not start where an earlier count stopped.
        FakeSource bytes(data);
        ExportSource source(bytes);
        EXPECT_EQ(CountByClock(source, *ClockZone::Find(c.zone), friday, c.previous), c.count)
            << c.zone << (c.previous ? " with previous" : "");
    }
}

TEST(CountByClock, ReadsEveryLineTheMailStandardAllows)
{
    // A comment that runs on past 256 bytes, to the longest line allowed.
    const std::string date = "Date: Fri, 21 Nov 1997 09:55:06 -0600 (";
    // The text up to the bracket is 39 bytes, so the first line has 39 + 217 + 1 = 257 before its
    // CR LF, and a reading cut at 256 would lose the closing bracket. The second has exactly
    // kMailLineLimit bytes before its CR LF.
    const std::string lines[] = {
        date + std::string(217, 'x') + ")\r\n",
        date + std::string(DateLineText::kMailLineLimit - date.size() - 1, 'x') + ")\r\n",
    };
    for (const std::string& line : lines) {
        FakeSource bytes(line);
        ExportSource source(bytes);
        // 09:55:06 -0600 is 15:55:06 UTC, still 21 November, so each line counts once.
        EXPECT_EQ(CountByClock(source, ClockZone::Utc(), sys_days(1997y / November / 21), std::nullopt), 1)
            << line.size() << " bytes";
    }
}

}  // namespace
