/*
 * Checks ReadMailDate, which sorts the text of a mail date into a DateShape and, where it can,
 * gives the instant in UTC, the zone offset and the time as written. Tables list texts with the
 * expected result, built by Utc for instants and by Local for written times. Most texts pass
 * through ReadExact, so that reading too far can be noticed. Later tests compare the reading at
 * fixed places with the full one, run through the weekday, month and military zone names, and cut
 * dates short at each length.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "MailDate.h"

namespace {

using namespace std::chrono;
using namespace std::string_view_literals;

}  // namespace

// GoogleTest finds PrintTo through argument-dependent lookup, which does not look into an unnamed
// namespace. That is why the namespace is closed before this function and opened again after it;
// inside, failures would no longer show the shape's name.
static void PrintTo(DateShape shape, std::ostream* out)
{
    *out << ShapeName(shape);
}

namespace {

// The expected instant from calendar fields already converted to UTC. The calendar types count
// days by Gregorian rules in both directions, so year -1 and year 10000, which the offsets below
// reach, work as well.
constexpr sys_seconds Utc(int y, unsigned mo, unsigned d, int h, int mi, int s)
{
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// The text in a buffer of its own exact size, so that AddressSanitizer sees a
// read past its end.
MailDate ReadExact(std::string_view text)
{
    // The buffer is freed on return, so a result must not be used for anything that would point
    // into the text. The callers compare shapes, numbers and times only. An empty text gives an
    // empty array, which is allowed.
    const auto copy = std::make_unique<char[]>(text.size());
    std::memcpy(copy.get(), text.data(), text.size());
    return ReadMailDate({copy.get(), text.size()});
}

// The instant is the written time less the offset, and offsetMinutes is positive east of
// Greenwich: 23:15:42 +0100 gives 22:15:42 UTC and 60, and 10:00 -0130 gives 11:30 UTC and -90.
// yearDigits is the number of digits as written, not as understood, so "01" gives 2 although the
// year becomes 2001.
struct ReadCase {
    const char* text;
    DateShape shape;
    sys_seconds instant;
    int offsetMinutes;
    int yearDigits;
};

// Offset hours are not held to real zones, only to two digits: +9959 is 4 days, 3 hours and 59
// minutes, which takes 10:00 on 6 April back to 06:01 on 2 April. A second of 60 is read as 59,
// because the system clock's time has no place for leap seconds. The zone name or number may be
// followed by a comment, but a comment never stands in for the zone.
TEST(ReadMailDate, ReadsEveryForm)
{
    constexpr auto M = DateShape::Mail;
    constexpr auto C = DateShape::Ctime;
    // Years of two digits split at 50: 49 is 2049 and 50 is 1950. Three digits are added to 1900,
    // so 101 is 2001 and 050 is 1950. Four digits are taken as they stand, so 0049 is the year 49
    // and not 2049.
    const ReadCase cases[] = {
        {"Fri, 06 Apr 2001 23:15:42 +0100", M, Utc(2001, 4, 6, 22, 15, 42), 60, 4},
        {"6 Apr 2001 10:00 GMT", M, Utc(2001, 4, 6, 10, 0, 0), 0, 4},
        {"Fri, 06 Apr 2001 10:00:00 -0000", M, Utc(2001, 4, 6, 10, 0, 0), 0, 4},
        {"Fri, 06 Apr 2001 10:00:00 -0130", M, Utc(2001, 4, 6, 11, 30, 0), -90, 4},
        {"Fri, 06 Apr 2001 10:00:00 +9959", M, Utc(2001, 4, 2, 6, 1, 0), 99 * 60 + 59, 4},
        // Year ends and offsets at both ends of the world's zones.
        {"Sat, 01 Jan 2000 00:30:00 +1400", M, Utc(1999, 12, 31, 10, 30, 0), 14 * 60, 4},
        {"Fri, 31 Dec 1999 23:59:59 -1200", M, Utc(2000, 1, 1, 11, 59, 59), -12 * 60, 4},
        {"Fri, 31 Dec 1999 23:30:00 -0100", M, Utc(2000, 1, 1, 0, 30, 0), -60, 4},
        {"Sat, 01 Jan 0000 00:00:00 +0100", M, Utc(-1, 12, 31, 23, 0, 0), 60, 4},
        {"Fri, 31 Dec 9999 23:59:59 -0100", M, Utc(10000, 1, 1, 0, 59, 59), -60, 4},
        {"Mon, 01 Jan 1753 12:00:00 +0000", M, Utc(1753, 1, 1, 12, 0, 0), 0, 4},
        // Leap days and a leap second.
        {"Tue, 29 Feb 2000 12:00:00 +0000", M, Utc(2000, 2, 29, 12, 0, 0), 0, 4},
        {"Thu, 29 Feb 2024 00:00:00 +0000", M, Utc(2024, 2, 29, 0, 0, 0), 0, 4},
        {"Sat, 31 Dec 2016 23:59:60 +0000", M, Utc(2016, 12, 31, 23, 59, 59), 0, 4},
        {"Sun, 01 Jan 2017 00:59:60 +0100", M, Utc(2016, 12, 31, 23, 59, 59), 60, 4},
        // Two- and three-digit years.
        {"Fri, 06 Apr 01 10:00:00 +0000", M, Utc(2001, 4, 6, 10, 0, 0), 0, 2},
        {"1 Jan 00 00:00 +0000", M, Utc(2000, 1, 1, 0, 0, 0), 0, 2},
        {"31 Dec 49 00:00 +0000", M, Utc(2049, 12, 31, 0, 0, 0), 0, 2},
        {"1 Jan 50 00:00 +0000", M, Utc(1950, 1, 1, 0, 0, 0), 0, 2},
        {"1 Jan 99 00:00 +0000", M, Utc(1999, 1, 1, 0, 0, 0), 0, 2},
        {"Fri, 06 Apr 101 10:00:00 +0000", M, Utc(2001, 4, 6, 10, 0, 0), 0, 3},
        {"1 Jan 050 00:00 +0000", M, Utc(1950, 1, 1, 0, 0, 0), 0, 3},
        {"1 Jan 0049 00:00 +0000", M, Utc(49, 1, 1, 0, 0, 0), 0, 4},
        // Zone names, in any case.
        {"6 Apr 2001 10:00 UT", M, Utc(2001, 4, 6, 10, 0, 0), 0, 4},
        {"6 Apr 2001 10:00 UTC", M, Utc(2001, 4, 6, 10, 0, 0), 0, 4},
        {"6 Apr 2001 10:00 EDT", M, Utc(2001, 4, 6, 14, 0, 0), -4 * 60, 4},
        {"6 Apr 2001 10:00 EST", M, Utc(2001, 4, 6, 15, 0, 0), -5 * 60, 4},
        {"6 Apr 2001 10:00 CDT", M, Utc(2001, 4, 6, 15, 0, 0), -5 * 60, 4},
        {"6 Apr 2001 10:00 CST", M, Utc(2001, 4, 6, 16, 0, 0), -6 * 60, 4},
        {"6 Apr 2001 10:00 MDT", M, Utc(2001, 4, 6, 16, 0, 0), -6 * 60, 4},
        {"6 Apr 2001 10:00 MST", M, Utc(2001, 4, 6, 17, 0, 0), -7 * 60, 4},
        {"6 Apr 2001 10:00 PDT", M, Utc(2001, 4, 6, 17, 0, 0), -7 * 60, 4},
        {"6 Apr 2001 10:00 PST", M, Utc(2001, 4, 6, 18, 0, 0), -8 * 60, 4},
        {"6 Apr 2001 10:00 pst", M, Utc(2001, 4, 6, 18, 0, 0), -8 * 60, 4},
        {"FRI, 06 APR 2001 10:00 GMT", M, Utc(2001, 4, 6, 10, 0, 0), 0, 4},
        {"fri, 06 apr 2001 10:00 gmt", M, Utc(2001, 4, 6, 10, 0, 0), 0, 4},
        // Military letters count as -0000 whatever they once meant.
        {"6 Apr 2001 10:00 Z", M, Utc(2001, 4, 6, 10, 0, 0), 0, 4},
        {"6 Apr 2001 10:00 z", M, Utc(2001, 4, 6, 10, 0, 0), 0, 4},
        {"6 Apr 2001 10:00 A", M, Utc(2001, 4, 6, 10, 0, 0), 0, 4},
        {"6 Apr 2001 10:00 y", M, Utc(2001, 4, 6, 10, 0, 0), 0, 4},
        // Comments, folding and the obsolete spacing.
        {"Fri, 06 Apr 2001 10:00:00 +0100 (CET)", M, Utc(2001, 4, 6, 9, 0, 0), 60, 4},
        {"Fri, 06 Apr 2001 10:00:00 +0100 (Mitteleurop\xe4ische Zeit)", M, Utc(2001, 4, 6, 9, 0, 0), 60, 4},
        {"(a)Fri(b),(c)06(d)Apr(e)2001(f)10(g):(h)00(i):(j)00(k)+0100(l)", M, Utc(2001, 4, 6, 9, 0, 0), 60, 4},
        {"Fri, 06 Apr 2001 10:00:00 +0100 ((nested (deeper)) \\) \\( \\\\ quoted)", M, Utc(2001, 4, 6, 9, 0, 0),
         60, 4},
        {"Fri,\r\n 06 Apr 2001\r\n\t10:00:00 +0100\r\n", M, Utc(2001, 4, 6, 9, 0, 0), 60, 4},
        {"Fri, 06 Apr 2001 10:00:00 +0100 (folded\r\n comment)", M, Utc(2001, 4, 6, 9, 0, 0), 60, 4},
        {"\t Fri ,06 Apr 2001 10 : 00 : 00 +0100 ", M, Utc(2001, 4, 6, 9, 0, 0), 60, 4},
        {"Fri,06Apr2001 10:00:00+0100", M, Utc(2001, 4, 6, 9, 0, 0), 60, 4},
        {"Fri, 6 Apr 2001 9:05 +0100", M, Utc(2001, 4, 6, 8, 5, 0), 60, 4},
        // A weekday without its comma, as mail programs write it now and then.
        {"Wed 23 Jul 2003 13:12:27 +0200", M, Utc(2003, 7, 23, 11, 12, 27), 120, 4},
        {"fri 6 Apr 01 10:00 GMT", M, Utc(2001, 4, 6, 10, 0, 0), 0, 2},
        {"Fri\t(c) 06 Apr 2001 10:00:00 -0500", M, Utc(2001, 4, 6, 15, 0, 0), -300, 4},
        // What archivers write, with and without a zone after the year.
        {"Fri Apr  2 02:39:26 2004", C, Utc(2004, 4, 2, 2, 39, 26), 0, 4},
        {"Fri Apr 2 02:39:26 2004", C, Utc(2004, 4, 2, 2, 39, 26), 0, 4},
        {"Mon Apr 12 02:39:26 2004\r\n", C, Utc(2004, 4, 12, 2, 39, 26), 0, 4},
        {"Fri Apr  2 02:39:26 2004 +0200", C, Utc(2004, 4, 2, 0, 39, 26), 120, 4},
        {"Fri Apr  2 02:39:26 2004 EST (Eastern)", C, Utc(2004, 4, 2, 7, 39, 26), -5 * 60, 4},
    };
    for (const auto& c : cases) {
        const MailDate date = ReadExact(c.text);
        EXPECT_EQ(date.shape, c.shape) << '"' << c.text << '"';
        EXPECT_EQ(date.instant, c.instant) << '"' << c.text << '"';
        EXPECT_EQ(date.offsetMinutes, c.offsetMinutes) << '"' << c.text << '"';
        EXPECT_EQ(date.yearDigits, c.yearDigits) << '"' << c.text << '"';
    }
}

// readAsUtc marks an assumption, not a zone of zero: "+0000" and "GMT" give the same instant but
// leave it false, since the text names the zone. The last row is a mail date without a zone, which
// is not read at all, so nothing was assumed there either.
TEST(ReadMailDate, OnlyACtimeDateWithoutAZoneIsTakenAsUtc)
{
    const struct {
        const char* text;
        bool readAsUtc;
    } cases[] = {
        {"Sat Mar 24 21:23:03 2007", true},
        {"Sat Mar 24 21:23:03 2007 (a comment)", true},
        {"Sat Mar 24 21:23:03 2007 -0400", false},
        {"Sat Mar 24 21:23:03 2007 +0000", false},
        {"Sat Mar 24 21:23:03 2007 GMT", false},
        {"Sat, 24 Mar 2007 21:23:03 +0000", false},
        {"Sat, 24 Mar 2007 21:23:03", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadMailDate(c.text).readAsUtc, c.readAsUtc) << '"' << c.text << '"';
}

// A text that fits no layout is Other, even if its date is fine. Among texts that do fit, an
// impossible date or time comes before a wrong weekday, and that before a bad zone: "Thu, 31 Apr"
// with CET is NoSuchDate, "Thu, 06 Apr" with CET is WrongWeekday. In the same way +0160 has the
// right form but 60 minutes, so it is NoSuchDate, while +01 and +01000 have the wrong number of
// digits and are UnknownZone.
TEST(ReadMailDate, SaysWhyItCannotRead)
{
    // The texts are string_views because one of them ends in a null byte; as a const char* it
    // would lose that byte and read as a good date.
    const struct {
        std::string_view text;
        DateShape shape;
    } cases[] = {
        {"Fri, 06 Apr 2001 10:00:00", DateShape::NoZone},
        {"Fri, 06 Apr 2001 10:00 (CET)", DateShape::NoZone},
        {"Fri, 06 Apr 2001 10:00:00 CET", DateShape::UnknownZone},
        {"Fri, 06 Apr 2001 10:00:00 MET DST", DateShape::UnknownZone},
        {"Fri, 06 Apr 2001 10:00:00 +01", DateShape::UnknownZone},
        {"Fri, 06 Apr 2001 10:00:00 +01:00", DateShape::UnknownZone},
        {"Fri, 06 Apr 2001 10:00:00 +01000", DateShape::UnknownZone},
        {"Fri, 06 Apr 2001 10:00:00 GMT+1", DateShape::UnknownZone},
        {"Fri, 06 Apr 2001 10:00:00 J", DateShape::UnknownZone},
        {"Fri, 06 Apr 2001 10:00:00 AST", DateShape::UnknownZone},
        {"Fri Apr  2 02:39:26 2004 CEST", DateShape::UnknownZone},
        {"Thu, 06 Apr 2001 10:00:00 +0100", DateShape::WrongWeekday},
        {"Sat, 06 Apr 2001 10:00:00 +0100", DateShape::WrongWeekday},
        {"Thu Apr  2 02:39:26 2004", DateShape::WrongWeekday},
        {"Fri, 06 Apr 1901 10:00:00 +0100", DateShape::WrongWeekday},
        {"31 Apr 2001 10:00:00 +0100", DateShape::NoSuchDate},
        {"29 Feb 1900 10:00:00 +0100", DateShape::NoSuchDate},
        {"29 Feb 2001 10:00:00 +0100", DateShape::NoSuchDate},
        {"00 Jan 2001 10:00:00 +0100", DateShape::NoSuchDate},
        {"32 Jan 2001 10:00:00 +0100", DateShape::NoSuchDate},
        {"06 Apr 2001 24:00:00 +0100", DateShape::NoSuchDate},
        {"06 Apr 2001 25:00 +0100", DateShape::NoSuchDate},
        {"06 Apr 2001 10:60:00 +0100", DateShape::NoSuchDate},
        {"06 Apr 2001 10:00:61 +0100", DateShape::NoSuchDate},
        {"06 Apr 2001 10:00:00 +0160", DateShape::NoSuchDate},
        {"Thu, 31 Apr 2001 10:00:00 CET", DateShape::NoSuchDate},  // the first fault named
        {"Thu, 06 Apr 2001 10:00:00 CET", DateShape::WrongWeekday},
        {"", DateShape::Other},
        {" \r\n ", DateShape::Other},
        {"(Fri, 06 Apr 2001 10:00:00 +0100)", DateShape::Other},
        {"Fri, 06 Apr 2001", DateShape::Other},
        {"Fri, 06 Apr 2001 10", DateShape::Other},
        {"Fri, 06 Apr 2001 10:00:00 +0100 CET", DateShape::Other},
        {"Fri, 06 Apr 2001 10:00:00 +0100 x", DateShape::Other},
        {"Fri, 06 Apr 2001 10:00:00 +0100 (CET", DateShape::Other},
        {"Fri, 06 Apr 2001 10:00:00 +0100 (CET\\)", DateShape::Other},
        {"Fri, 06 Apr 2001 10:00:00 +0100 (CET\\", DateShape::Other},
        {"Fri, 06 Apr 2001 10:00:00 +0100 )", DateShape::Other},
        {"Fri, 06 Apr 2001 10:00:00 +0100\0"sv, DateShape::Other},
        {"Fri, 06 Apr 2001 10:00:00 +0100,", DateShape::Other},
        {"Fri, 06 Apr 2001 10:00:00.5 +0100", DateShape::Other},
        {"Fri, 06 Apr 2001 10:00:00 !", DateShape::Other},
        {"Fri, 06 Apr 2001 10:00:00 0100", DateShape::Other},
        {"Friday, 06 Apr 2001 10:00:00 +0100", DateShape::Other},
        {"Thu 06 Apr 2001 10:00:00 +0100", DateShape::WrongWeekday},
        {"Fri 06 Apr 2001 10:00:00", DateShape::NoZone},
        {"Fri 06 2001 10:00:00 +0100", DateShape::Other},
        {"Fri, Apr 06 2001 10:00:00 +0100", DateShape::Other},
        {"Fre, 06 Apr 2001 10:00:00 +0100", DateShape::Other},
        {"06 April 2001 10:00:00 +0100", DateShape::Other},
        {"06 Apl 2001 10:00:00 +0100", DateShape::Other},
        {"006 Apr 2001 10:00:00 +0100", DateShape::Other},
        {"06 Apr 1 10:00:00 +0100", DateShape::Other},
        {"06 Apr 02001 10:00:00 +0100", DateShape::Other},
        {"06 Apr 2001 100:00:00 +0100", DateShape::Other},
        {"06 Apr 2001 10:0:00 +0100", DateShape::Other},
        {"06 Apr 2001 10:00:0 +0100", DateShape::Other},
        {"06-Apr-2001 10:00:00 +0100", DateShape::Other},
        {"2001-04-06T10:00:00Z", DateShape::Other},
        {"Fri Apr  2 02:39:26 04", DateShape::Other},
        {"Fri Apr  2 02:39:26 CEST 2004", DateShape::Other},
        {"Apr  2 02:39:26 2004", DateShape::Other},
        {"Fri Apr  2 2004", DateShape::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadExact(c.text).shape, c.shape) << testing::PrintToString(std::string(c.text));
}

// The counterpart of Utc for times without a zone. local_seconds and sys_seconds cannot be
// compared with each other, so a mix-up of written and instant does not compile.
constexpr local_seconds Local(int y, unsigned mo, unsigned d, int h, int mi, int s)
{
    return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// The written time takes no part in the zone conversion: 00:30 on 7 April at -0800 stays that,
// although the instant is 08:30 UTC. It is also there for a missing or unknown zone, where no
// instant can be worked out. Only the leap second changes, to 59 as in the instant.
TEST(ReadMailDate, KeepsTheDateAndTimeAsWritten)
{
    const struct {
        std::string_view text;
        DateShape shape;
        local_seconds written;
    } cases[] = {
        {" Fri, 06 Apr 2001 23:15:42 +0100", DateShape::Mail, Local(2001, 4, 6, 23, 15, 42)},
        {" Sat, 07 Apr 2001 00:30:00 -0800", DateShape::Mail, Local(2001, 4, 7, 0, 30, 0)},
        {" Fri Apr  6 23:59:59 2001", DateShape::Ctime, Local(2001, 4, 6, 23, 59, 59)},
        {" Fri Apr  6 23:59:59 2001 +0200", DateShape::Ctime, Local(2001, 4, 6, 23, 59, 59)},
        {" 21 Jun 91 10:00 GMT", DateShape::Mail, Local(1991, 6, 21, 10, 0, 0)},
        {" Sat, 31 Dec 2016 23:59:60 +0000", DateShape::Mail, Local(2016, 12, 31, 23, 59, 59)},
        {" Fri, 06 Apr 2001 10:00:00", DateShape::NoZone, Local(2001, 4, 6, 10, 0, 0)},
        {" Fri Apr  6 10:00:00 2001 CEST", DateShape::UnknownZone, Local(2001, 4, 6, 10, 0, 0)},
    };
    for (const auto& c : cases) {
        const MailDate date = ReadExact(c.text);
        EXPECT_EQ(date.shape, c.shape) << '"' << c.text << '"';
        EXPECT_TRUE(HasWrittenTime(date.shape)) << '"' << c.text << '"';
        EXPECT_EQ(date.written, c.written) << '"' << c.text << '"';
    }
    // A wrong weekday rules out the written time too, although the digits alone would make a valid
    // date: there is no telling which of the two is the mistake.
    for (const DateShape shape : {DateShape::WrongWeekday, DateShape::NoSuchDate, DateShape::Other})
        EXPECT_FALSE(HasWrittenTime(shape));
}

TEST(ReadMailDate, FixedLayoutsReadAsTheFullReading)
{
    // The layouts most dates come in are read at fixed places; with a blank
    // doubled the same text takes the full reading, which must agree.
    const std::string_view texts[] = {
        "Fri, 06 Apr 2001 10:00:00 +0100", "Fri, 6 Apr 2001 23:00:00 GMT (x)", "06 Apr 2001 10:00:00 CET",
        "Sat, 06 Apr 2001 10:00:00 +0100", "Fri, 31 Apr 2001 10:00:00 +0100", "Fri, 06 Apr 2001 10:00:00",
        "Fri Apr  2 02:39:26 2004",        "Mon Apr 12 02:39:26 2004 +0200",   "Fri Apr  2 02:39:26 2004GMT",
        "Thu Apr  2 02:39:26 2004",        "Fri Feb 30 02:39:26 2004",         "Fri Apr  2 25:39:26 2004",
        "Fri Apr  2 02:39:26 20045",       "fri APR  2 02:39:26 2004 (EST)",  "Fri Apr  2 02:39:26 2004 x",
    };
    // The fields are compared for refused texts as well, so both readings have to leave the same
    // values behind when they fail, not just the same shape.
    for (const std::string_view text : texts) {
        const std::size_t blank = text.find(' ');
        // Each text contains a blank, so find() always has a place to split. Doubling that blank
        // moves what follows by one: "Fri, 06" becomes "Fri,  06", with the same meaning but no
        // longer at the fixed places.
        const std::string spread = std::string(text.substr(0, blank)) + "  " + std::string(text.substr(blank + 1));
        const MailDate fixed = ReadExact(text);
        const MailDate full = ReadExact(spread);
        EXPECT_EQ(fixed.shape, full.shape) << '"' << text << '"';
        EXPECT_EQ(fixed.instant, full.instant) << '"' << text << '"';
        EXPECT_EQ(fixed.written, full.written) << '"' << text << '"';
        EXPECT_EQ(fixed.offsetMinutes, full.offsetMinutes) << '"' << text << '"';
    }
}

TEST(ReadMailDate, EveryWeekdayAndMonthNameInEveryLayout)
{
    // Each name in any case, in the two layouts read at fixed places and in
    // one (no seconds) that takes the full reading.
    const char* const weekdays[] = {"Sun", "mon", "TUE", "Wed", "tHU", "Fri", "Sat"};
    const char* const months[] = {"Jan", "feb", "MAR", "Apr", "mAY", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Builds the same noon in the three layouts. The ctime form pads a day below 10 with a second
    // blank, which keeps the later fields in place; the others write the day with one digit, so
    // they vary in length.
    const auto forms = [](const std::string& weekdayName, const std::string& monthName, unsigned d) {
        const std::string dayNumber = std::to_string(d);
        return std::vector<std::string>{
            weekdayName + ", " + dayNumber + ' ' + monthName + " 2001 12:00:00 +0000",
            weekdayName + ' ' + monthName + (d < 10 ? "  " : " ") + dayNumber + " 12:00:00 2001",
            weekdayName + ", " + dayNumber + ' ' + monthName + " 2001 12:00 +0000"};
    };
    // 1 to 7 Jan 2001, Monday to Sunday: each weekday's name fits one of them and no other.
    for (unsigned d = 1; d <= 7; ++d)
        for (unsigned w = 0; w < 7; ++w)
            for (const std::string& text : forms(weekdays[w], "Jan", d)) {
                const DateShape shape = ReadExact(text).shape;
                // The names start with Sunday at 0 and 1 January 2001 was a Monday, so day d has
                // the name at d % 7: 1 gives Monday and 7 gives 0, Sunday. The 42 other pairs have
                // to be refused for the weekday and for no other reason.
                if (w == d % 7) {
                    EXPECT_TRUE(IsRead(shape)) << text;
                } else {
                    EXPECT_EQ(shape, DateShape::WrongWeekday) << text;
                }
            }
    for (unsigned m = 1; m <= 12; ++m) {
        const sys_days first = sys_days{2001y / month{m} / 1};
        // The weekday has to be the true one, or the date would be refused before its month could
        // be checked. c_encoding() counts from Sunday as 0, like the array: 1 February 2001 was a
        // Thursday, so it picks index 4. The months start at 1 and their array at 0, hence m - 1.
        for (const std::string& text : forms(weekdays[weekday{first}.c_encoding()], months[m - 1], 1))
            EXPECT_EQ(ReadExact(text).instant, Utc(2001, m, 1, 12, 0, 0)) << text;
    }
}

// J is the one letter the military zones leave out, so it is an unknown zone rather than a zero
// offset. The other 25 have to give the time unchanged, in upper and lower case alike.
TEST(ReadMailDate, MilitaryLettersAllButJ)
{
    // The cast is needed because the sum is an int, and a braced list does not take int and char
    // together.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        for (const char c : {letter, static_cast<char>(letter + 'a' - 'A')}) {
            const std::string text = std::string("Fri, 06 Apr 2001 10:00:00 ") + c;
            const MailDate date = ReadExact(text);
            if (letter == 'J') {
                EXPECT_EQ(date.shape, DateShape::UnknownZone) << text;
            } else {
                EXPECT_EQ(date.shape, DateShape::Mail) << text;
                EXPECT_EQ(date.instant, Utc(2001, 4, 6, 10, 0, 0)) << text;
            }
        }
}

TEST(ReadMailDate, NoCutOffDateIsRead)
{
    // A field cut short, by a broken export or a reader that stops early, is
    // not taken for a shorter date: a prefix is read only once the zone is
    // whole and any comment closed. (A zone name cut to its first letter is a
    // military zone, and a ctime date may lose the zone after its year: the
    // standard's forms leave those two open.)
    const struct {
        // The prefix lengths that count as read. In the first text the zone ends at 31, the blank
        // makes 32, and the comment is closed at 37; from 33 to 36 it is still open, so the date
        // is refused. In the second the year is whole at 24, and 23 would leave "200", which is
        // not taken as a year there.
        std::string_view text;
        std::vector<std::size_t> readSizes;
    } cases[] = {
        {"Fri, 06 Apr 2001 10:00:00 +0100 (CET)", {31, 32, 37}},
        {"Mon Apr 12 02:39:26 2004 (x)", {24, 25, 28}},
    };
    for (const auto& c : cases)
        for (std::size_t size = 0; size <= c.text.size(); ++size) {
            // ReadExact copies just the prefix, so the rest of the text is not behind it in
            // memory, and a reader that looks past the end cannot find the missing characters
            // there.
            const std::string_view prefix = c.text.substr(0, size);
            const bool read = IsRead(ReadExact(prefix).shape);
            EXPECT_EQ(read, std::find(c.readSizes.begin(), c.readSizes.end(), size) != c.readSizes.end())
                << '"' << prefix << '"';
        }
}

}  // namespace
