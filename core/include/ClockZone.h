#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}
class PosixZone;

// Why the program will not count by the zone asked for: what TZ names cannot
// be read as the C library reads it, and counting by another zone would give
// figures of a clock nobody asked for. what() says why, in a sentence.
class UnusableZone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A clock to count posts by: UTC, a fixed offset from it, a zone of the
// system's zone database with its summer time, or one that a POSIX TZ rule
// string gives. Cheap to copy; the database's zones live as long as the program.
class ClockZone {
public:
    // The zone text names: "UTC" (also "GMT", "Z"), an offset "+hhmm" or
    // "-hhmm" (also "+hh:mm", "+hh"), a name of the zone database
    // ("Europe/Amsterdam"), or "local", the C library's own zone (Local()).
    // Nothing when it names no zone.
    //
    // A zone of the database is read from its file here, before any export is
    // opened, so that a count never fails on it. Throws EInOutError, naming
    // the zone's file, when that cannot be read (no file descriptor left), and
    // what Local() throws for "local".
    static std::optional<ClockZone> Find(std::string_view text);

    // The zone by which the C library tells local time, read from TZ as it
    // reads it: when TZ is unset, the zone file /etc/localtime; empty, UTC;
    // else, a leading ':' dropped, a zone file named from the zone folder
    // (TZDIR, else /usr/share/zoneinfo) or by its full path, and failing that
    // a POSIX TZ rule string ("JST-9", "EST5EDT,M3.2.0,M11.1.0"). A zone file
    // counts as the zone of the database it is: posix/Asia/Tokyo and
    // right/Asia/Tokyo as Asia/Tokyo, since the clocks agree and a mail date
    // is written on the clock (right/ only counts the system's seconds
    // otherwise).
    //
    // Throws UnusableZone where TZ names none of those (the C library would
    // then tell UTC under TZ's name), a zone file that is not one of the
    // database's (outside the folder, or a copy), or a summer time without its
    // rules (which the C library takes from a file): the program cannot count
    // by the very clock the C library would keep, and will not count by
    // another. Throws EInOutError as Find does.
    static ClockZone Local();

    static ClockZone Utc();

    // As a person writes it: "UTC", "+0100", "Europe/Amsterdam".
    const std::string& Name() const noexcept { return name_; }

    // The offset from UTC in force at an instant, and the stretch of time
    // around it, [first, last), over which it stays in force.
    struct Offset {
        std::chrono::seconds offset;
        std::chrono::sys_seconds first;
        std::chrono::sys_seconds last;
    };
    Offset OffsetAt(std::chrono::sys_seconds instant) const;

private:
    ClockZone(std::string name, std::chrono::seconds offset, const date::time_zone* zone,
              std::shared_ptr<const PosixZone> rules = nullptr)
        : name_(std::move(name)), offset_(offset), zone_(zone), rules_(std::move(rules))
    {
    }

    std::string name_;
    std::chrono::seconds offset_;             // the fixed offset when zone_ and rules_ are null
    const date::time_zone* zone_;             // a zone of the database, its data read; or null
    std::shared_ptr<const PosixZone> rules_;  // a POSIX TZ rule string's zone; or null
};

// What the counter says of a --zone that names no zone: "unknown zone 'Mars':
// give UTC, ...".
std::string UnknownZoneMessage(std::string_view typed);
