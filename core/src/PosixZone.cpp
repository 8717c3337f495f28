#include "PosixZone.h"

#include <cctype>
#include <exception>
#include <utility>

#include <date/ptz.h>

#include "Ascii.h"

namespace {

// Steps over a zone's abbreviation at text[at]: three or more letters, or
// three or more letters, digits, '+' and '-' between '<' and '>'. False when
// there is none.
bool SkipName(const std::string& text, std::size_t& at)
{
    const std::size_t start = at;
    if (at < text.size() && text[at] == '<') {
        for (++at; at < text.size() && text[at] != '>'; ++at) {
            const char c = text[at];
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-')
                return false;
        }
        if (at == text.size() || at - start - 1 < 3)
            return false;
        ++at;
        return true;
    }
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])))
        ++at;
    return at - start >= 3;
}

// Steps over a number of one or two digits no larger than limit.
bool SkipNumber(const std::string& text, std::size_t& at, int limit)
{
    int value = 0;
    std::size_t digits = 0;
    for (; at < text.size() && IsDigit(text[at]) && digits < 2; ++at, ++digits)
        value = value * 10 + (text[at] - '0');
    return digits > 0 && value <= limit && !(at < text.size() && IsDigit(text[at]));
}

// Steps over an offset from UTC, [+-]hh[:mm[:ss]], of at most 24 hours.
bool SkipOffset(const std::string& text, std::size_t& at)
{
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    if (!SkipNumber(text, at, 24))
        return false;
    for (int part = 0; part < 2 && at < text.size() && text[at] == ':'; ++part) {
        ++at;
        if (!SkipNumber(text, at, 59))
            return false;
    }
    return true;
}

// Whether text reads the same in the C library as in Posix::time_zone, which
// checks the rest: its standard time with an offset of at most 24 hours, and
// a summer time, if any, with its offset within the same bounds and with its
// rules written out.
bool ReadsAlike(const std::string& text)
{
    std::size_t at = 0;
    if (!SkipName(text, at) || !SkipOffset(text, at))
        return false;
    if (at == text.size())
        return true;
    if (!SkipName(text, at))
        return false;
    if (at < text.size() && text[at] != ',' && !SkipOffset(text, at))
        return false;
    return at < text.size() && text[at] == ',';
}

}  // namespace

struct PosixZone::Rules {
    Posix::time_zone zone;
};

PosixZone::PosixZone(std::unique_ptr<Rules> rules) : rules_(std::move(rules)) {}

PosixZone::~PosixZone() = default;

std::shared_ptr<const PosixZone> PosixZone::Read(const std::string& text)
{
    if (!ReadsAlike(text))
        return nullptr;
    try {
        auto rules = std::make_unique<Rules>(Rules{Posix::time_zone(text)});
        return std::shared_ptr<const PosixZone>(new PosixZone(std::move(rules)));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return nullptr;
    }
}

PosixZone::Offset PosixZone::At(Instant instant) const
{
    const date::sys_info info = rules_->zone.get_info(instant);
    return {info.offset, info.begin, info.end};
}
