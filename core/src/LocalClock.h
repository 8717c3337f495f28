#pragma once

#include <chrono>

#include "ClockZone.h"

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
