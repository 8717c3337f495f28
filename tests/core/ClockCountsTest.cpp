#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "ClockCounts.h"
#include "ClockZone.h"
#include "FakeSource.h"

using namespace std::chrono;

namespace {

TEST(ClockZone, NamesAPersonWrites)
{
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
        ASSERT_EQ(zone.has_value(), c.name != nullptr) << c.text;
        if (zone) {
            EXPECT_EQ(zone->Name(), c.name) << c.text;
        }
    }
}

TEST(ClockZone, LocalFollowsTz)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(ClockZone::Local().Name(), "Asia/Tokyo");
    ::setenv("TZ", ":America/Chicago", 1);
    EXPECT_EQ(ClockZone::Local().Name(), "America/Chicago");
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
}

TEST(LocalClock, DaysAndHoursAcrossSummerTime)
{
    LocalClock amsterdam(*ClockZone::Find("Europe/Amsterdam"));
    const struct {
        sys_seconds instant;
        sys_days day;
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
    const struct {
        const char* text;
        std::optional<sys_days> day;
    } cases[] = {
        {"2001-04-06", friday},       {"Fri, 06 Apr 2001", friday}, {"Fri, 6 Apr 2001", friday},
        {" 6 apr 2001 ", friday},     {"06 Apr 01", friday},        {"Thu, 06 Apr 2001", std::nullopt},
        {"2001-02-29", std::nullopt}, {"2001-4-6", std::nullopt},   {"yesterday", std::nullopt},
        {"0000-01-01", sys_days(year(0) / January / 1)},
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
        FakeSource source(data);
        EXPECT_EQ(CountByClock(source, *ClockZone::Find(c.zone), friday, c.previous), c.count)
            << c.zone << (c.previous ? " with previous" : "");
    }
}

}  // namespace
