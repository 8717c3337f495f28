#include "ClockZone.h"

#include <cstdlib>
#include <date/tz.h>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "Ascii.h"
#include "EInOutError.h"
#include "FileSource.h"
#include "LocalClock.h"
#include "PosixZone.h"
#include "PrintableText.h"

using namespace std::chrono;

namespace {

// Where Debian's date library reads the zone database, the system's own, and
// where the C library looks for zone files unless TZDIR says otherwise.
constexpr const char* kZoneFolder = "/usr/share/zoneinfo";
// The zone file the C library reads when TZ is unset.
constexpr const char* kLocalTimeFile = "/etc/localtime";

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

// Throws the EInOutError that opening the zone file at path gives, when it is
// a failure of the system's rather than a file that is not there or no file.
void ThrowIfSystemFails(const std::string& path, bool anyFailure)
{
    try {
        FileSource::Open(path);
    } catch (const EInOutError& error) {
        if (anyFailure || error.code() == IoCode::TooManyOpenFiles || error.code() == IoCode::NotEnoughMemory)
            throw;
    }
}

// The database's zone named name with its data read, or null when the
// database has no zone of that name. Throws EInOutError, naming its file, when
// that cannot be read.
const date::time_zone* DatabaseZone(std::string_view name)
{
    const std::string file = std::string(kZoneFolder) + '/' + std::string(name);
    const date::time_zone* zone = LocateZone(name);
    if (!zone) {
        // The database holds the zones whose folders it could list: a folder
        // it could not open for want of a descriptor leaves zones out.
        ThrowIfSystemFails(file, false);
        return nullptr;
    }
    try {
        // The library reads a zone's file the first time it is asked about
        // the zone: now, rather than in the middle of a count.
        zone->get_info(date::sys_seconds{});
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        ThrowIfSystemFails(file, true);
        throw EInOutError(IoCode::GeneralFailure, file);
    }
    return zone;
}

// Whether the file at path begins as every zone file does; the C library
// reads no other file as one.
bool IsZoneFile(const std::string& path)
{
    // Only a regular file is opened: a FIFO would keep the open waiting.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, sizeof magic) && std::string_view(magic, sizeof magic) == "TZif";
}

// The name in the database of the zone whose file path is; nothing for a file
// outside the zone folder or a copy of one.
std::optional<std::string> DatabaseNameOfFile(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    const std::filesystem::path folder = std::filesystem::canonical(kZoneFolder, error);
    if (error)
        return std::nullopt;
    const std::string relative = file.lexically_relative(folder).generic_string();
    if (relative.empty() || relative.starts_with(".."))
        return std::nullopt;
    // posix/ holds the zones again; right/ holds them with the leap seconds
    // counted in the system's seconds, which a mail date does not count.
    std::string name = relative;
    for (const std::string_view folderOfCopies : {"posix/", "right/"}) {
        if (name.starts_with(folderOfCopies))
            name.erase(0, folderOfCopies.size());
    }
    return name;
}

// The database's zone whose file path is, with its data read; nothing for a
// file outside the zone folder, a copy, or a file of the folder that the
// database leaves out. Throws EInOutError as DatabaseZone does.
const date::time_zone* DatabaseZoneOfFile(const std::string& path, std::string& name)
{
    const std::optional<std::string> found = DatabaseNameOfFile(path);
    if (!found)
        return nullptr;
    name = *found;
    return DatabaseZone(name);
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
    if (text.empty() || text.front() == '/' || text.find("..") != std::string_view::npos ||
        text.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (const date::time_zone* zone = DatabaseZone(text))
        return ClockZone(std::string(text), seconds(0), zone);
    return std::nullopt;
}

ClockZone ClockZone::Local()
{
    const char* tz = std::getenv("TZ");
    std::string name;
    if (!tz) {
        // No zone file there, or not a zone file: the C library tells UTC.
        if (!IsZoneFile(kLocalTimeFile))
            return Utc();
        if (const date::time_zone* zone = DatabaseZoneOfFile(kLocalTimeFile, name))
            return ClockZone(name, seconds(0), zone);
        throw UnusableZone(std::string(kLocalTimeFile) + " is not a link to a zone of " + kZoneFolder +
                           ": set TZ to the zone's name, such as TZ=Europe/Amsterdam");
    }
    std::string_view text = tz;
    if (!text.empty() && text.front() == ':')
        text.remove_prefix(1);
    // The C library reads an empty TZ as UTC, and the zone folder that a bare
    // ':' leads it to is no zone file either.
    if (text.empty())
        return Utc();
    std::string file(text);
    if (text.front() != '/') {
        const char* folder = std::getenv("TZDIR");
        file = std::string(folder && *folder ? folder : kZoneFolder) + '/' + file;
    }
    if (IsZoneFile(file)) {
        if (const date::time_zone* zone = DatabaseZoneOfFile(file, name))
            return ClockZone(name, seconds(0), zone);
        throw UnusableZone("TZ=" + QuotedText(text) + " names a zone file that is not one of " + kZoneFolder +
                           ": name the zone instead, such as TZ=Europe/Amsterdam");
    }
    if (auto rules = PosixZone::Read(std::string(text)))
        return ClockZone(std::string(text), seconds(0), nullptr, std::move(rules));
    throw UnusableZone("TZ=" + QuotedText(text) + " names no zone: neither a zone of " + kZoneFolder +
                       " nor a POSIX rule such as JST-9 or EST5EDT,M3.2.0,M11.1.0 (the C library would tell UTC "
                       "by it)");
}

ClockZone ClockZone::Utc()
{
    return ClockZone("UTC", seconds(0), nullptr);
}

ClockZone::Offset ClockZone::OffsetAt(sys_seconds instant) const
{
    if (rules_) {
        const PosixZone::Offset found = rules_->At(instant);
        return {found.offset, found.first, found.last};
    }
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

std::string UnknownZoneMessage(std::string_view typed)
{
    return "unknown zone " + QuotedText(typed) +
           ": give UTC, an offset such as +0100, a name such as Europe/Amsterdam, or local";
}
