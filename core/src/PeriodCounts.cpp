#include "PeriodCounts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "Ascii.h"
#include "Calendar.h"
#include "ClockCounts.h"
#include "ElevenToEleven.h"
#include "MailDate.h"
#include "PeriodCount.h"
#include "SameBytes.h"

using namespace std::chrono;

namespace {

// Where text, from its first byte, writes a day of the month with one digit:
// "Fri, 6 Apr", "Fri,  6 Apr" (a blank before the digit) or "6 Apr".
struct OneDigitDay {
    std::size_t digit;  // index of the digit
    bool padded;        // a blank stands before it, which a '0' replaces; else a '0' is inserted
};

std::optional<OneDigitDay> FindOneDigitDay(std::string_view text) noexcept
{
    if (text.size() >= 7 && text[3] == ',' && text[4] == ' ' && IsDigit(text[5]) && text[6] == ' ')
        return OneDigitDay{5, false};
    if (text.size() >= 8 && text[3] == ',' && text[4] == ' ' && text[5] == ' ' && IsDigit(text[6]) && text[7] == ' ')
        return OneDigitDay{6, true};
    if (text.size() >= 2 && IsDigit(text[0]) && text[1] == ' ')
        return OneDigitDay{0, false};
    return std::nullopt;
}

// The date in a date line starts at column 7.
constexpr std::size_t kDateStart = 6;

// The layout test runs for every date line, so it looks at eight bytes at once.
std::uint64_t Load8(const char* p) noexcept
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

constexpr std::uint64_t Pack8(const std::array<std::uint8_t, 8>& bytes) noexcept
{
    return std::bit_cast<std::uint64_t>(bytes);
}

// Eight bytes laid out as a template says: '9' a digit, '?' any byte, any
// other byte itself.
class BytePattern {
public:
    constexpr explicit BytePattern(std::string_view pattern) noexcept
    {
        std::array<std::uint8_t, 8> mask{}, expected{}, digitAdd{}, digitMask{};
        for (std::size_t i = 0; i < 8; ++i) {
            if (pattern[i] == '9') {
                mask[i] = 0xF0;
                expected[i] = 0x30;
                digitAdd[i] = 0x06;
                digitMask[i] = 0xF0;
            } else if (pattern[i] != '?') {
                mask[i] = 0xFF;
                expected[i] = static_cast<std::uint8_t>(pattern[i]);
            }
        }
        mask_ = Pack8(mask);
        expected_ = Pack8(expected);
        digitAdd_ = Pack8(digitAdd);
        digitMask_ = Pack8(digitMask);
    }

    // A digit is a byte 0x30 to 0x3F that stays below 0x40 with 6 added. No
    // sum carries into the next byte once the first test has passed.
    constexpr bool Fits(std::uint64_t word) const noexcept
    {
        return (word & mask_) == expected_ && ((word + digitAdd_) & digitMask_) == (expected_ & digitMask_);
    }

private:
    std::uint64_t mask_ = 0;
    std::uint64_t expected_ = 0;
    std::uint64_t digitAdd_ = 0;
    std::uint64_t digitMask_ = 0;
};

// "Fri, 06 Apr 2001" as two words, and "06 Apr 2001" as two that overlap.
constexpr BytePattern kWeekdayHalf("???, 99 ");
constexpr BytePattern kMonthAndYear("??? 9999");
constexpr BytePattern kDayAndMonth("99 ??? 9");

// "Fri Apr  6 10:00:00 2001" as three words; the day's tens may be a blank.
constexpr BytePattern kCtimeNames("??? ??? ");
constexpr BytePattern kCtimeDayAndTime("?9 99:99");
constexpr BytePattern kCtimeSecondAndYear(":99 9999");

// The first three bytes of a word, as a number below 2^24.
constexpr std::uint32_t NameKey(std::uint64_t word) noexcept
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::uint32_t>(word & 0xFFFFFF);
    else
        return static_cast<std::uint32_t>(word >> 40);
}

constexpr std::uint32_t NameKey(std::string_view name) noexcept
{
    return NameKey(Pack8({static_cast<std::uint8_t>(name[0]), static_cast<std::uint8_t>(name[1]),
                          static_cast<std::uint8_t>(name[2]), 0, 0, 0, 0, 0}));
}

// Whether three bytes are one of names, exactly, by a look-up in a table
// where no two names share a slot.
template <std::size_t N, std::uint32_t Multiplier, int Bits>
class NameSet {
public:
    constexpr explicit NameSet(const std::array<std::string_view, N>& names) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
            slots_[Slot(NameKey(names[i]))] = Entry{NameKey(names[i]), static_cast<int>(i)};
    }

    constexpr bool Has(std::uint32_t key) const noexcept { return slots_[Slot(key)].key == key; }

    // Where the name with key stands in names; -1 for none.
    constexpr int Index(std::uint32_t key) const noexcept
    {
        const Entry& entry = slots_[Slot(key)];
        return entry.key == key ? entry.index : -1;
    }

    // Whether every name kept a slot of its own.
    constexpr bool Holds(const std::array<std::string_view, N>& names) const noexcept
    {
        for (const std::string_view name : names) {
            if (!Has(NameKey(name)))
                return false;
        }
        return true;
    }

private:
    static constexpr std::uint32_t Slot(std::uint32_t key) noexcept { return key * Multiplier >> (32 - Bits); }

    struct Entry {
        std::uint32_t key = UINT32_MAX;  // no three bytes give this key
        int index = -1;
    };
    std::array<Entry, std::size_t{1} << Bits> slots_{};
};

constexpr NameSet<7, 0x131f, 3> kWeekdays(kWeekdayNames);
constexpr NameSet<12, 0x67e5, 4> kMonths(kMonthNames);
static_assert(kWeekdays.Holds(kWeekdayNames) && kMonths.Holds(kMonthNames));

int TwoDigits(const char* p) noexcept
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// Two digits of value, 0 to 99, at p.
void WriteTwoDigits(char* p, unsigned value) noexcept
{
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

DateKeys MakeDateKeys(std::string_view text)
{
    DateKeys keys;
    if (const std::optional<sys_days> named = ReadTypedDay(text)) {
        keys.Full = FormatDay(*named);
        keys.NamesDay = true;
    } else {
        text = TrimBlankBytes(text);
        keys.Full = std::string(text);
        if (const auto day = FindOneDigitDay(text)) {
            if (day->padded)
                keys.Full[day->digit - 1] = '0';
            else
                keys.Full.insert(day->digit, 1, '0');
        }
    }
    if (keys.Full.size() > 5)
        keys.Short = keys.Full.substr(5);
    return keys;
}

DateLine::DateLine(std::string_view line) noexcept : head_(line.data()), size_(std::min(line.size(), kHeadSize))
{
    // A line laid out so has no day of one digit to mend: the tests read it
    // where it lies. (Read from a copy just written, the words that straddle
    // the copy's stores would wait for them to reach the cache.)
    if (LaidOut() || line.size() <= kDateStart)
        return;
    // Most heads are whole: a copy of a fixed size costs no call.
    if (size_ == kHeadSize)
        std::memcpy(text_, line.data(), kHeadSize);
    else
        std::memcpy(text_, line.data(), size_);
    head_ = text_;
    if (const auto day = FindOneDigitDay(line.substr(kDateStart))) {
        const std::size_t digit = kDateStart + day->digit;
        if (day->padded) {
            text_[digit - 1] = '0';
        } else {
            // Everything from the digit on moves one byte on, cut at kHeadSize.
            size_ = std::min(line.size() + 1, kHeadSize);
            std::memcpy(text_ + digit + 1, line.data() + digit, size_ - digit - 1);
            text_[digit] = '0';
        }
        if (LaidOut())
            return;
    }
    ReadAsWritten(line);
}

bool DateLine::LaidOut() const noexcept
{
    const char* date = head_ + kDateStart;
    if (size_ >= kDateStart + 16) {
        const std::uint64_t first = Load8(date);
        const std::uint64_t second = Load8(date + 8);
        if (kWeekdayHalf.Fits(first) && kMonthAndYear.Fits(second))
            return kWeekdays.Has(NameKey(first)) && kMonths.Has(NameKey(second));
    }
    if (size_ >= kDateStart + 11) {
        const std::uint64_t second = Load8(date + 3);
        return kDayAndMonth.Fits(Load8(date)) && kMonthAndYear.Fits(second) && kMonths.Has(NameKey(second));
    }
    return false;
}

bool DateLine::ReadArchiversLayout(std::string_view line) noexcept
{
    // "Date: Fri Apr  6 10:00:00 2001" and nothing after it: what the date
    // reader reads in it, at fixed places, in a fraction of its time.
    if (line.size() != 30 || (line[5] != ' ' && line[5] != '\t'))
        return false;
    const char* date = line.data() + kDateStart;
    if (!kCtimeNames.Fits(Load8(date)) || !kCtimeDayAndTime.Fits(Load8(date + 8)) ||
        !kCtimeSecondAndYear.Fits(Load8(date + 16)) || !(date[8] == ' ' || IsDigit(date[8])))
        return false;
    const int weekdayIndex = kWeekdays.Index(NameKey(Load8(date)));
    const int monthIndex = kMonths.Index(NameKey(Load8(date + 4)));
    if (weekdayIndex < 0 || monthIndex < 0)
        return false;
    const int dayNumber = (date[8] == ' ' ? 0 : date[8] - '0') * 10 + (date[9] - '0');
    const year_month_day ymd{year{TwoDigits(date + 20) * 100 + TwoDigits(date + 22)},
                             month{static_cast<unsigned>(monthIndex) + 1}, day{static_cast<unsigned>(dayNumber)}};
    if (!ymd.ok() || TwoDigits(date + 11) > 23 || TwoDigits(date + 14) > 59 || TwoDigits(date + 17) > 60)
        return false;
    // A weekday that does not fit leaves the line as it is, as the reader does.
    if (weekday(sys_days(ymd)).c_encoding() == static_cast<unsigned>(weekdayIndex)) {
        // "Date: Www, DD Mmm YYYY HH", every part copied from where the line has it.
        char* p = text_ + kDateStart;
        text_[kDateStart - 1] = ' ';
        std::memcpy(p, date, 3);
        std::memcpy(p + 3, ", ", 2);
        p[5] = date[8] == ' ' ? '0' : date[8];
        p[6] = date[9];
        p[7] = ' ';
        std::memcpy(p + 8, date + 4, 3);
        p[11] = ' ';
        std::memcpy(p + 12, date + 20, 4);
        p[16] = ' ';
        std::memcpy(p + 17, date + 11, 2);
        size_ = kHeadSize;
    }
    return true;
}

void DateLine::ReadAsWritten(std::string_view line) noexcept
{
    if (ReadArchiversLayout(line))
        return;
    // Without the blanks before it, the date takes the reader's quick way when it can.
    std::string_view field = line.substr(0, kLineRead).substr(DateLineText::kPrefix.size());
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
        field.remove_prefix(1);
    const MailDate date = ReadMailDate(field);
    if (!HasWrittenTime(date.shape))
        return;
    const local_days day = floor<days>(date.written);
    const year_month_day ymd(day);
    const auto hour = static_cast<unsigned>(duration_cast<hours>(date.written - day).count());
    const auto yearNumber = static_cast<unsigned>(static_cast<int>(ymd.year()));
    // "Date: Www, DD Mmm YYYY HH"
    char* p = text_ + kDateStart;
    text_[kDateStart - 1] = ' ';
    std::memcpy(p, kWeekdayNames[weekday(day).c_encoding()].data(), 3);
    std::memcpy(p + 3, ", ", 2);
    WriteTwoDigits(p + 5, static_cast<unsigned>(ymd.day()));
    p[7] = ' ';
    std::memcpy(p + 8, kMonthNames[static_cast<unsigned>(ymd.month()) - 1].data(), 3);
    p[11] = ' ';
    WriteTwoDigits(p + 12, yearNumber / 100);
    WriteTwoDigits(p + 14, yearNumber % 100);
    p[16] = ' ';
    WriteTwoDigits(p + 17, hour);
    size_ = kHeadSize;
}

std::string_view DateLine::Slice(std::size_t column, std::size_t length) const noexcept
{
    const std::size_t start = column - 1;
    return start >= size_ ? std::string_view() : std::string_view(head_ + start, std::min(length, size_ - start));
}

int MidnightTestsPassed(const DateLine& line, const DateKeys& day) noexcept
{
    return int(SameBytes(line.DateWithWeekday(), day.Full)) + int(SameBytes(line.DateWithoutWeekday(), day.Short));
}

int ElevenTestsPassed(const DateLine& line, const DateKeys& day, const DateKeys& previous) noexcept
{
    const DateKeys& withWeekday = DateCountedFor(IsLateHour(line.HourAfterWeekdayDate()), day, previous);
    const DateKeys& withoutWeekday = DateCountedFor(IsLateHour(line.HourAfterShortDate()), day, previous);
    return int(SameBytes(line.DateWithWeekday(), withWeekday.Full)) +
           int(SameBytes(line.DateWithoutWeekday(), withoutWeekday.Short));
}

namespace {

bool IsDateLine(std::string_view line) noexcept
{
    return line.substr(0, DateLineText::kPrefix.size()) == DateLineText::kPrefix;
}

// A count of a reader's lines: each date line goes to count as a scan would give it.
std::int64_t CountLines(TextLineReader& reader, PeriodCount count)
{
    while (!reader.AtEnd()) {
        const std::string line = reader.ReadLine();
        if (IsDateLine(line))
            count.Add(DateLineText{line, line.size()});
    }
    return count.total;
}

}  // namespace

std::int64_t CountMidnightToMidnight(TextLineReader& reader, const DateKeys& day)
{
    return CountLines(reader, PeriodCount(day));
}

std::int64_t CountElevenToEleven(TextLineReader& reader, const DateKeys& day, const DateKeys& previous)
{
    return CountLines(reader, PeriodCount(day, previous));
}

PeriodCount::PeriodCount(DateKeys day) : day_(std::move(day)) {}

PeriodCount::PeriodCount(DateKeys day, DateKeys previous) : day_(std::move(day)), previous_(std::move(previous)) {}

std::unique_ptr<DateLineAccumulator> PeriodCount::Fresh() const
{
    return previous_ ? std::make_unique<PeriodCount>(day_, *previous_) : std::make_unique<PeriodCount>(day_);
}

void PeriodCount::Add(const DateLineText& line)
{
    const DateLine dateLine(line.text);
    total += previous_ ? ElevenTestsPassed(dateLine, day_, *previous_) : MidnightTestsPassed(dateLine, day_);
}

void PeriodCount::Merge(DateLineAccumulator& later)
{
    total += static_cast<PeriodCount&>(later).total;
}

std::int64_t CountMidnightToMidnight(DateSource& source, const DateKeys& day, const ScanControl& control,
                                     SourceNotes* notes)
{
    PeriodCount count(day);
    ScanSource(source, count, control, notes);
    return count.total;
}

std::int64_t CountElevenToEleven(DateSource& source, const DateKeys& day, const DateKeys& previous,
                                 const ScanControl& control, SourceNotes* notes)
{
    PeriodCount count(day, previous);
    ScanSource(source, count, control, notes);
    return count.total;
}
