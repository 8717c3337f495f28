/*
 * Checks that days are read and written in one exact form, and where the calendar's writable days
 * end.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Calendar.h"

using namespace std::chrono;

namespace {

TEST(Calendar, DaysAsTheBoxesWriteThem)
{
    // Some wrong texts have a space at the end to bring them to the right 16 characters, so that
    // their length alone does not give them away.
    const struct {
        const char* text;
        bool valid;
    } withWeekday[] = {
        {"Fri, 06 Apr 2001", true},  {"Thu, 06 Apr 2001", false}, {"Tue, 29 Feb 2000", true},
        {"Thu, 29 Feb 1900", false}, {"Sun, 29 Feb 2004", true},  {"Sat, 31 Dec 2005", true},
        {"Mon, 31 Apr 2001", false}, {"Fri, 6 Apr 2001 ", false}, {"fri, 06 Apr 2001", false},
        {"Fri, 06 apr 2001", false}, {"Fri,06 Apr 2001 ", false}, {"Fri, 00 Apr 2001", false},
        {"Sat, 01 Jan 0000", true},  {"Fri, 31 Dec 9999", true},
    };
    for (const auto& c : withWeekday) {
        EXPECT_EQ(ParseDayWithWeekday(c.text).has_value(), c.valid) << c.text;
        if (c.valid) {
            // A day that was read must be written back as the same text.
            EXPECT_EQ(FormatDay(*ParseDayWithWeekday(c.text)), c.text);
        }
    }
    // Neighbouring days across the end of a year and of a leap February differ by one.
    EXPECT_EQ(ParseDayWithoutWeekday("01 Jan 2001"), *ParseDayWithoutWeekday("31 Dec 2000") + days(1));
    EXPECT_EQ(ParseDayWithoutWeekday("01 Mar 2000"), *ParseDayWithoutWeekday("29 Feb 2000") + days(1));
    EXPECT_EQ(ParseDayWithoutWeekday("01 Jan 1970"), sys_days{});
    EXPECT_FALSE(ParseDayWithoutWeekday("32 Jan 2001"));
    // The year has a letter O in place of a zero.
    EXPECT_FALSE(ParseDayWithoutWeekday("01 Jan 20O1"));
    EXPECT_EQ(FormatMonth(sys_days(2001y / April / 6)), "Apr 2001");
    EXPECT_EQ(FormatYear(sys_days(year(0) / January / 1)), "0000");
    EXPECT_TRUE(IsWritableDay(sys_days(year(0) / January / 1)));
    // One day beyond either end is refused, while the first day itself is accepted.
    EXPECT_FALSE(IsWritableDay(sys_days(year(0) / January / 1) - days(1)));
    EXPECT_FALSE(IsWritableDay(sys_days(year(9999) / December / 31) + days(1)));
}

}  // namespace
