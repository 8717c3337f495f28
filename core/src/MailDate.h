#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

// How a date field's text looks: read, or why it could not be read.
enum class DateShape : std::uint8_t {
    Mail,          // read: the date-time of Internet mail, obsolete forms included
    Ctime,         // read: "Fri Apr  2 02:39:26 2004" as archivers write it, with a zone or without (UTC)
    NoZone,        // a mail date without any zone: "Fri, 06 Apr 2001 10:00:00"
    UnknownZone,   // a zone the mail standard does not define: "CET", "MET DST", "+01"
    WrongWeekday,  // a weekday that does not fit the date
    NoSuchDate,    // a day, month, year, time or offset that does not exist: "31 Apr", "25:00", "+0160"
    Other,         // anything else
};

struct MailDate {
    DateShape shape = DateShape::Other;
    std::chrono::sys_seconds instant{};    // the moment, in UTC; meaningful when IsRead(shape)
    std::chrono::local_seconds written{};  // the date and time as written, no zone applied, second 60 as 59;
                                           // meaningful when HasWrittenTime(shape)
    std::int32_t offsetMinutes = 0;        // the zone's offset from UTC as written (0 for -0000, UT, ctime)
    std::int8_t yearDigits = 0;            // how many digits the year was written with (2, 3, 4)
    bool readAsUtc = false;                // a ctime date without a zone, taken as UTC
};

// The shape's name as the enumeration spells it: "Mail", "NoZone", ...
const char* ShapeName(DateShape shape) noexcept;

constexpr bool IsRead(DateShape shape) noexcept
{
    return shape == DateShape::Mail || shape == DateShape::Ctime;
}

// Whether the date and time were read, with a zone or without one.
constexpr bool HasWrittenTime(DateShape shape) noexcept
{
    return IsRead(shape) || shape == DateShape::NoZone || shape == DateShape::UnknownZone;
}

// Reads the text that follows "Date:" in a date line (the field's folding already undone, or not: CR and LF
// count as blanks). Never throws, never allocates, never reads outside text.
//
// Mail: [Www [","]] d[d] Mmm yy[y[y]] h[h]:mm[:ss] zone, after RFC 5322 3.3 and its obsolete forms of 4.3.
// - The weekday's comma may be left out ("Wed 23 Jul 2003"), as mail programs write and read it.
// - Names of weekdays, months and zones in any case. A weekday must fit the date.
// - A year of 2 digits is 2000-2049 for 00-49 and 1950-1999 for 50-99; of 3 digits, 1900 on; of 4, as
//   written (0000 to 9999). Other lengths are not read.
// - Second 60, a leap second, is taken as second 59 of its minute.
// - Zones: +hhmm and -hhmm with minutes below 60 (hours up to 99, as the standard allows); UT, GMT and
//   also UTC; EST, EDT, CST, CDT, MST, MDT, PST, PDT; the military letters A-I, K-Z, which the standard
//   says to take as -0000 since their signs were once defined the wrong way round.
// - Blanks (SP, HT, CR, LF) and comments, nested and with quoted pairs, may stand between any two
//   tokens, before the first and after the last. Between tokens of different kinds ("06Apr2001",
//   "10:00:00+0100") none is needed, as in the standard's obsolete forms. A one-digit hour is read too:
//   it is not in the standard but says nothing other than its two-digit form.
//
// Ctime: Www Mmm d[d] h[h]:mm[:ss] yyyy, blanks and comments as above, taken as UTC. A zone of the mail
// date's kind after the year is read with it: the writer said which clock the time is on, and taking it
// as UTC would move the moment by the offset. An unknown one makes the text UnknownZone.
//
// Anything after a complete date other than blanks and comments makes the text Other. When a text has
// several faults, the shape names the first of: Other, NoSuchDate, WrongWeekday, NoZone or UnknownZone.
MailDate ReadMailDate(std::string_view text) noexcept;
