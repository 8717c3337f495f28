#pragma once

#include <chrono>
#include <memory>
#include <string>

// A zone given by a POSIX TZ rule string, as the C library reads TZ when it
// names no zone file: "JST-9", "EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30".
//
// Read by the date library's Posix::time_zone (date/ptz.h) in a unit of its
// own that is compiled as C++17: the ptz.h of date 3.0.1 names hh_mm_ss
// unqualified where C++20's std::chrono::hh_mm_ss makes the name ambiguous. So
// this header uses nothing newer than C++17.
class PosixZone {
public:
    using Instant = std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>;

    // The offset in force at an instant, over [first, last).
    struct Offset {
        std::chrono::seconds offset;
        Instant first;
        Instant last;
    };

    // The zone text gives, or null when it gives none, or one that the C
    // library reads otherwise than Posix::time_zone does: summer time without
    // its rules (the C library then takes them from a file of the zone
    // folder), an offset beyond 24 hours (which it cuts to 24).
    static std::shared_ptr<const PosixZone> Read(const std::string& text);

    ~PosixZone();
    PosixZone(const PosixZone&) = delete;
    PosixZone& operator=(const PosixZone&) = delete;

    Offset At(Instant instant) const;

private:
    struct Rules;
    explicit PosixZone(std::unique_ptr<Rules> rules);

    std::unique_ptr<Rules> rules_;  // never null
};
