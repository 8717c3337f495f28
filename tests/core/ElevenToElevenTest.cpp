/*
 * Checks a day count that turns over at 23:00 instead of midnight. IsLateHour picks out hour 23,
 * ElevenToElevenDay moves a late post to the next day's count, and DateCountedFor goes the other
 * way, from a count's day to the date of the posts in it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "ElevenToEleven.h"

using namespace std::chrono;

namespace {

TEST(ElevenToEleven, LateHourAsNumberAndAsWritten)
{
    // Only "23" is late: "2" and "3" would catch a check of a single digit, and "32" one that
    // ignores their order.
    const struct {
        const char* written;
        bool late;
    } cases[] = {
        {"23", true}, {"22", false}, {"00", false}, {"32", false}, {"2", false}, {"", false}, {"3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLateHour(c.written), c.late) << '"' << c.written << '"';
    for (int hour = 0; hour < 24; ++hour) {
        char written[3];
        std::snprintf(written, sizeof written, "%02d", hour);
        EXPECT_EQ(IsLateHour(hour), hour == 23) << hour;
        EXPECT_EQ(IsLateHour(written), IsLateHour(hour)) << written;
    }
}

// A post counts in exactly one count from 23:00 of one day to 23:00 of the
// next, the one ElevenToElevenDay names, across months and years too.
TEST(ElevenToEleven, EachPostInOneCount)
{
    const sys_days dates[] = {sys_days(2001y / April / 6),     sys_days(2001y / March / 31),
                              sys_days(2000y / December / 31), sys_days(2000y / February / 28),
                              sys_days(2000y / February / 29)};
    for (const sys_days date : dates) {
        for (int hour = 0; hour < 24; ++hour) {
            const bool late = IsLateHour(hour);
            const sys_days counted = ElevenToElevenDay(date, late);
            EXPECT_EQ(counted, late ? date + days(1) : date);
            // Five days around the counted one are tried, and only the counted day may lead back
            // to the post's date. A late post of 6 April counts for 7 April, whose day before is
            // the 6th again; for 8 April it would be the 7th.
            for (sys_days day = counted - days(2); day <= counted + days(2); day += days(1)) {
                EXPECT_EQ(DateCountedFor(late, day, day - days(1)) == date, day == counted)
                    << date.time_since_epoch().count() << " at " << hour << ":00, in the count of "
                    << day.time_since_epoch().count();
            }
        }
    }
    EXPECT_EQ(ElevenToElevenDay(sys_days(2000y / December / 31), true), sys_days(2001y / January / 1));
}

}  // namespace
