#include "MailDate.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "BytePattern.h"
#include "DateFields.h"
#include "NameSet.h"

namespace {

using Byte = unsigned char;

// What each byte can be, looked up rather than worked out: the reading tests nearly every byte of a
// field several times.
enum ByteClass : std::uint8_t {
    kBlank = 1,
    kDigit = 2,
    kLetter = 4,
    kZoneStart = 8,  // a letter or a sign: how a zone's word begins, known or not
    kZoneByte = 16,  // and what it goes on with: "CET", "+01:00", "Europe/Paris"
};

constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (const char c : {' ', '\t', '\r', '\n'})
        classes[static_cast<Byte>(c)] = kBlank;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] = kDigit | kZoneByte;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] = classes[c - 'a' + 'A'] = kLetter | kZoneStart | kZoneByte;
    for (const char c : {'+', '-'})
        classes[static_cast<Byte>(c)] = kZoneStart | kZoneByte;
    for (const char c : {':', '/', '_'})
        classes[static_cast<Byte>(c)] = kZoneByte;
    return classes;
}();

constexpr bool IsBlank(Byte c) noexcept
{
    return kByteClasses[c] & kBlank;
}

constexpr bool IsDigit(Byte c) noexcept
{
    return kByteClasses[c] & kDigit;
}

constexpr bool IsLetter(Byte c) noexcept
{
    return kByteClasses[c] & kLetter;
}

constexpr bool IsZoneStart(Byte c) noexcept
{
    return kByteClasses[c] & kZoneStart;
}

constexpr bool IsZoneByte(Byte c) noexcept
{
    return kByteClasses[c] & kZoneByte;
}

// Three letters in one number, folded to lower case: "GMT", "gmt" and "Gmt" give the same.
constexpr std::uint32_t Key(Byte a, Byte b, Byte c) noexcept
{
    return static_cast<std::uint32_t>((a | 0x20) << 16 | (b | 0x20) << 8 | (c | 0x20));
}

struct Word {
    const Byte* begin;
    std::size_t size;

    std::uint32_t Key3() const noexcept { return Key(begin[0], begin[1], begin[2]); }
    std::string_view Text() const noexcept { return {reinterpret_cast<const char*>(begin), size}; }
};

// 0 for Sunday to 6 for Saturday, as std::chrono::weekday::c_encoding counts; -1 for no weekday name.
int WeekdayNumber(Word w) noexcept
{
    return w.size == 3 ? kWeekdaySet.IndexInAnyCase(NameKey(w.Text())) : -1;
}

// 1 to 12; 0 for no month name.
unsigned MonthNumber(Word w) noexcept
{
    return w.size == 3 ? static_cast<unsigned>(kMonthSet.IndexInAnyCase(NameKey(w.Text())) + 1) : 0;
}

struct Number {
    int value;   // of the first four digits
    int digits;  // how many there were, all of them
};

class Scanner {
public:
    explicit Scanner(std::string_view text) noexcept
        : p_(reinterpret_cast<const Byte*>(text.data())), end_(p_ + text.size())
    {
    }

    bool AtEnd() const noexcept { return p_ == end_; }

    const Byte* Here() const noexcept { return p_; }
    std::size_t Left() const noexcept { return static_cast<std::size_t>(end_ - p_); }
    std::string_view Rest() const noexcept { return {reinterpret_cast<const char*>(p_), Left()}; }
    void Skip(std::size_t n) noexcept { p_ += n; }

    // Whether a comment was left open at the end of the text.
    bool Unclosed() const noexcept { return unclosed_; }

    bool NextIs(bool (*test)(Byte)) const noexcept { return p_ != end_ && test(*p_); }

    bool Take(Byte c) noexcept
    {
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }

    // Moves past blanks and comments. A comment left open at the end takes the rest of the text.
    void SkipSpace() noexcept
    {
        while (p_ != end_) {
            if (IsBlank(*p_)) {
                ++p_;
            } else if (*p_ == '(') {
                SkipComment();
            } else {
                return;
            }
        }
    }

    Word Run(bool (*test)(Byte)) noexcept
    {
        const Byte* begin = p_;
        while (p_ != end_ && test(*p_))
            ++p_;
        return {begin, static_cast<std::size_t>(p_ - begin)};
    }

    Number Digits() noexcept
    {
        Number n{0, 0};
        for (; p_ != end_ && IsDigit(*p_); ++p_)
            if (++n.digits <= 4)
                n.value = n.value * 10 + (*p_ - '0');
        return n;
    }

private:
    // From the opening parenthesis at p_ past its closing one. Inside a comment
    // any byte but the parentheses and the backslash is text: a comment that
    // spells its zone's name in Latin-1 says nothing wrong about the date.
    void SkipComment() noexcept
    {
        std::size_t depth = 0;
        while (p_ != end_) {
            const Byte c = *p_++;
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0)
                    return;
            } else if (c == '\\') {
                if (p_ == end_)
                    break;
                ++p_;
            }
        }
        unclosed_ = true;
    }

    const Byte* p_;
    const Byte* const end_;
    bool unclosed_ = false;
};

enum class Zone : std::uint8_t { Known, None, Unknown };

struct Fields {
    DateFields date;
    int yearDigits = 0;
    Zone zone = Zone::None;
    int offsetMinutes = 0;
    bool offsetExists = true;  // false for minutes of 60 or more
    bool ctime = false;
    bool readAsUtc = false;    // a ctime date without a zone
};

// What a zone's name stands for, in minutes east of UTC; false for a name the standard does not define.
bool ZoneNameOffset(Word w, int& offset) noexcept
{
    offset = 0;
    if (w.size == 1)
        return (*w.begin | 0x20) != 'j';  // the military letters; J, the observer's own time, is none
    if (w.size == 2)
        return (w.begin[0] | 0x20) == 'u' && (w.begin[1] | 0x20) == 't';
    if (w.size != 3)
        return false;
    switch (w.Key3()) {
    case Key('g', 'm', 't'):
    case Key('u', 't', 'c'): return true;
    case Key('e', 'd', 't'): offset = -4 * 60; return true;
    case Key('e', 's', 't'):
    case Key('c', 'd', 't'): offset = -5 * 60; return true;
    case Key('c', 's', 't'):
    case Key('m', 'd', 't'): offset = -6 * 60; return true;
    case Key('m', 's', 't'):
    case Key('p', 'd', 't'): offset = -7 * 60; return true;
    case Key('p', 's', 't'): offset = -8 * 60; return true;
    default: return false;
    }
}

bool IsAllLetters(Word w) noexcept
{
    for (std::size_t i = 0; i < w.size; ++i)
        if (!IsLetter(w.begin[i]))
            return false;
    return true;
}

// Reads the zone, at a byte that is neither blank nor comment, to the end of the text: a known zone,
// or up to two words that look like one ("MET DST"); false for anything else.
bool ReadZone(Scanner& s, Fields& f) noexcept
{
    if (!s.NextIs(IsZoneStart))
        return false;
    const Word w = s.Run(IsZoneByte);
    f.zone = Zone::Unknown;
    if (w.size == 5 && (w.begin[0] == '+' || w.begin[0] == '-') && IsDigit(w.begin[1]) && IsDigit(w.begin[2]) &&
        IsDigit(w.begin[3]) && IsDigit(w.begin[4])) {
        const char* digits = reinterpret_cast<const char*>(w.begin) + 1;
        const int minutes = TwoDigits(digits + 2);
        f.offsetExists = minutes < 60;
        f.offsetMinutes = (w.begin[0] == '-' ? -1 : 1) * (TwoDigits(digits) * 60 + minutes);
        f.zone = Zone::Known;
    } else if (IsAllLetters(w) && ZoneNameOffset(w, f.offsetMinutes)) {
        f.zone = Zone::Known;
    }
    if (s.AtEnd())
        return true;
    s.SkipSpace();
    if (f.zone == Zone::Unknown && !s.AtEnd()) {
        if (!s.NextIs(IsZoneStart))
            return false;
        s.Run(IsZoneByte);
        s.SkipSpace();
    }
    return s.AtEnd();
}

// h[h]:mm[:ss], and the blanks and comments after it.
bool ReadTime(Scanner& s, Fields& f) noexcept
{
    const Number hour = s.Digits();
    if (hour.digits < 1 || hour.digits > 2)
        return false;
    s.SkipSpace();
    if (!s.Take(':'))
        return false;
    s.SkipSpace();
    const Number minute = s.Digits();
    if (minute.digits != 2)
        return false;
    s.SkipSpace();
    if (s.Take(':')) {
        s.SkipSpace();
        const Number second = s.Digits();
        if (second.digits != 2)
            return false;
        f.date.second = second.value;
        s.SkipSpace();
    }
    f.date.hour = hour.value;
    f.date.minute = minute.value;
    return true;
}

bool ReadDay(Scanner& s, Fields& f) noexcept
{
    const Number day = s.Digits();
    f.date.day = static_cast<unsigned>(day.value);
    s.SkipSpace();
    return day.digits >= 1 && day.digits <= 2;
}

bool ReadMonth(Scanner& s, Fields& f) noexcept
{
    f.date.month = MonthNumber(s.Run(IsLetter));
    s.SkipSpace();
    return f.date.month != 0;
}

// Fills f from the whole text; false when its form is none of those read.
bool ReadFields(Scanner& s, Fields& f) noexcept
{
    if (const std::size_t taken = ReadMailLayout(s.Rest(), f.date)) {
        f.yearDigits = 4;
        s.Skip(taken);
        s.SkipSpace();
        return s.AtEnd() || ReadZone(s, f);
    }
    // A digit after the year would make it a year of five.
    if (s.Left() >= 24 && !(s.Left() > 24 && IsDigit(s.Here()[24])) &&
        ReadCtimeLayout(reinterpret_cast<const char*>(s.Here()), f.date)) {
        f.yearDigits = 4;
        f.ctime = true;
        s.Skip(24);
        s.SkipSpace();
        if (s.AtEnd()) {
            f.zone = Zone::Known;
            f.readAsUtc = true;
            return true;
        }
        return ReadZone(s, f);
    }
    s.SkipSpace();
    if (s.NextIs(IsLetter)) {
        f.date.weekday = WeekdayNumber(s.Run(IsLetter));
        if (f.date.weekday < 0)
            return false;
        s.SkipSpace();
        // A weekday without its comma before the day ("Wed 23 Jul 2003") is
        // mail's order all the same, as mail programs read it; ctime's has the
        // month next.
        f.ctime = !s.Take(',') && !s.NextIs(IsDigit);
        s.SkipSpace();
    }
    if (f.ctime) {
        // ctime writes four digits; reading fewer would take a cut-off year for a year of its own.
        if (!ReadMonth(s, f) || !ReadDay(s, f) || !ReadTime(s, f))
            return false;
        const Number year = s.Digits();
        if (year.digits != 4)
            return false;
        f.date.year = year.value;
        f.yearDigits = 4;
        s.SkipSpace();
        if (s.AtEnd()) {
            f.zone = Zone::Known;
            f.readAsUtc = true;
            return true;
        }
        return ReadZone(s, f);
    }
    if (!ReadDay(s, f) || !ReadMonth(s, f))
        return false;
    const Number year = s.Digits();
    switch (year.digits) {
    case 2: f.date.year = year.value + (year.value < 50 ? 2000 : 1900); break;
    case 3: f.date.year = year.value + 1900; break;
    case 4: f.date.year = year.value; break;
    default: return false;
    }
    f.yearDigits = year.digits;
    s.SkipSpace();
    if (!ReadTime(s, f))
        return false;
    return s.AtEnd() || ReadZone(s, f);
}

}  // namespace

MailDate ReadMailDate(std::string_view text) noexcept
{
    using namespace std::chrono;
    Scanner scanner(text);
    Fields f;
    if (!ReadFields(scanner, f) || scanner.Unclosed())
        return {};

    MailDate date;
    date.offsetMinutes = f.offsetMinutes;
    date.yearDigits = static_cast<std::int8_t>(f.yearDigits);
    const std::optional<sys_days> writtenDay = ExistingDay(f.date);
    if (!writtenDay || !f.offsetExists) {
        date.shape = DateShape::NoSuchDate;
        return date;
    }
    if (!WeekdayFits(f.date, *writtenDay)) {
        date.shape = DateShape::WrongWeekday;
        return date;
    }
    const seconds time =
        hours{f.date.hour} + minutes{f.date.minute} + seconds{f.date.second == 60 ? 59 : f.date.second};
    date.written = local_days{writtenDay->time_since_epoch()} + time;
    if (f.zone != Zone::Known) {
        date.shape = f.zone == Zone::None ? DateShape::NoZone : DateShape::UnknownZone;
        return date;
    }
    date.shape = f.ctime ? DateShape::Ctime : DateShape::Mail;
    date.readAsUtc = f.readAsUtc;
    date.instant = *writtenDay + time - minutes{f.offsetMinutes};
    return date;
}

const char* ShapeName(DateShape shape) noexcept
{
    switch (shape) {
    case DateShape::Mail:
        return "Mail";
    case DateShape::Ctime:
        return "Ctime";
    case DateShape::NoZone:
        return "NoZone";
    case DateShape::UnknownZone:
        return "UnknownZone";
    case DateShape::WrongWeekday:
        return "WrongWeekday";
    case DateShape::NoSuchDate:
        return "NoSuchDate";
    case DateShape::Other:
        break;
    }
    return "Other";
}
