#include "ClockZone.h"

#include <cstdlib>
#include <date/tz.h>
#include <exception>

using namespace std::chrono;

namespace {

bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// "+hhmm", "-hhmm", "+hh:mm", "+hh", "+h": an offset of at most 14 hours
// (the farthest any zone has been from UTC is +14:00 and -12:00).
std::optional<seconds> ReadOffset(std::string_view text)
{
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    std::string digits(text.substr(1));
    if (digits.size() == 5 && digits[2] == ':')
        digits.erase(2, 1);
    for (const char c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
    }
    int hours;
    int minutes = 0;
    if (digits.size() == 1 || digits.size() == 2) {
        hours = std::stoi(digits);
    } else if (digits.size() == 4) {
        hours = std::stoi(digits.substr(0, 2));
        minutes = std::stoi(digits.substr(2));
    } else {
        return std::nullopt;
    }
    if (minutes >= 60 || hours * 60 + minutes > 14 * 60)
        return std::nullopt;
    const seconds offset = std::chrono::hours(hours) + std::chrono::minutes(minutes);
    return text[0] == '-' ? -offset : offset;
}

std::string OffsetName(seconds offset)
{
    const auto total = duration_cast<minutes>(offset).count();
    const long long magnitude = total < 0 ? -total : total;
    char text[32];
    std::snprintf(text, sizeof text, "%c%02lld%02lld", total < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

const date::time_zone* LocateZone(std::string_view name) noexcept
{
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

std::optional<ClockZone> ClockZone::Find(std::string_view text)
{
    if (text == "UTC" || text == "utc" || text == "GMT" || text == "Z")
        return Utc();
    if (text == "local")
        return Local();
    if (const auto offset = ReadOffset(text))
        return *offset == seconds(0) ? Utc() : ClockZone(OffsetName(*offset), *offset, nullptr);
    // A path or a name with nothing in it is no zone, whatever the database holds.
    if (text.empty() || text.front() == '/' || text.find("..") != std::string_view::npos)
        return std::nullopt;
    if (const date::time_zone* zone = LocateZone(text))
        return ClockZone(std::string(text), seconds(0), zone);
    return std::nullopt;
}

ClockZone ClockZone::Local()
{
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        const std::string_view name = tz[0] == ':' ? tz + 1 : tz;
        if (const date::time_zone* zone = LocateZone(name))
            return ClockZone(std::string(zone->name()), seconds(0), zone);
    }
    try {
        if (const date::time_zone* zone = date::current_zone())
            return ClockZone(std::string(zone->name()), seconds(0), zone);
    } catch (const std::exception&) {
        // No zone is set up for the system: its clock is UTC.
    }
    return Utc();
}

ClockZone ClockZone::Utc()
{
    return ClockZone("UTC", seconds(0), nullptr);
}

ClockZone::Offset ClockZone::OffsetAt(sys_seconds instant) const
{
    if (!zone_)
        return {offset_, sys_seconds::min(), sys_seconds::max()};
    const date::sys_info info = zone_->get_info(instant);
    return {info.offset, info.begin, info.end};
}

LocalClock::DayAndHour LocalClock::At(sys_seconds instant)
{
    if (instant < first_ || instant >= last_) {
        const ClockZone::Offset found = zone_.OffsetAt(instant);
        offset_ = found.offset;
        first_ = found.first;
        last_ = found.last;
    }
    const sys_seconds local = instant + offset_;
    const sys_days day = floor<days>(local);
    return {day, static_cast<int>(duration_cast<hours>(local - day).count())};
}
