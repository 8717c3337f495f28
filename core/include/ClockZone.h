#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

// A clock to count posts by: UTC, a fixed offset from it, or a zone of the
// system's zone database with its summer time. Cheap to copy; the database's
// zones live as long as the program.
class ClockZone {
public:
    // The zone text names: "UTC" (also "GMT", "Z"), an offset "+hhmm" or
    // "-hhmm" (also "+hh:mm", "+hh"), a name of the zone database
    // ("Europe/Amsterdam"), or "local", the system's own zone. Nothing when it
    // names no zone. Throws std::bad_alloc at most.
    static std::optional<ClockZone> Find(std::string_view text);

    // The system's zone: TZ when it names a zone of the database, else the
    // zone /etc/localtime stands for, else UTC.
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
    ClockZone(std::string name, std::chrono::seconds offset, const date::time_zone* zone)
        : name_(std::move(name)), offset_(offset), zone_(zone)
    {
    }

    std::string name_;
    std::chrono::seconds offset_;   // the fixed offset when zone_ is null
    const date::time_zone* zone_;   // a zone of the database, or null for a fixed offset
};

// Turns instants into local days and hours on a ClockZone, remembering the
// stretch of the last offset looked up: posts come mostly in date order, so
// the zone database is rarely asked. One per thread.
class LocalClock {
public:
    explicit LocalClock(const ClockZone& zone) : zone_(zone) {}

    struct DayAndHour {
        std::chrono::sys_days day;  // the local date, as a day number of the calendar
        int hour;                   // 0..23
    };

    DayAndHour At(std::chrono::sys_seconds instant);

private:
    ClockZone zone_;
    std::chrono::sys_seconds first_{std::chrono::sys_seconds::max()};  // the cached stretch: [first_, last_)
    std::chrono::sys_seconds last_{std::chrono::sys_seconds::min()};
    std::chrono::seconds offset_{0};  // the offset in force over the cached stretch
};
