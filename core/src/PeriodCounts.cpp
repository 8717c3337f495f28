#include "PeriodCounts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace {

bool IsBlank(char c) noexcept
{
    return static_cast<unsigned char>(c) <= 32;
}

bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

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

// Whether a and b hold the same bytes. Runs once or twice per date line and
// key, where a call to memcmp would cost more than the comparison.
bool Same(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y)
            return false;
    }
    for (; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The date in a date line starts at column 7.
constexpr std::size_t kDateStart = 6;

constexpr std::string_view kLateHour = "23";

}  // namespace

DateKeys MakeDateKeys(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    DateKeys keys;
    keys.Full = std::string(text);
    if (const auto day = FindOneDigitDay(text)) {
        if (day->padded)
            keys.Full[day->digit - 1] = '0';
        else
            keys.Full.insert(day->digit, 1, '0');
    }
    if (keys.Full.size() > 5)
        keys.Short = keys.Full.substr(5);
    return keys;
}

DateLine::DateLine(std::string_view head) noexcept : size_(std::min(head.size(), kHeadSize))
{
    // Most heads are whole: a copy of a fixed size costs no call.
    if (size_ == kHeadSize)
        std::memcpy(text_, head.data(), kHeadSize);
    else
        std::memcpy(text_, head.data(), size_);
    if (head.size() <= kDateStart)
        return;
    const auto day = FindOneDigitDay(head.substr(kDateStart));
    if (!day)
        return;
    const std::size_t digit = kDateStart + day->digit;
    if (day->padded) {
        text_[digit - 1] = '0';
        return;
    }
    // Everything from the digit on moves one byte on, cut at kHeadSize.
    size_ = std::min(head.size() + 1, kHeadSize);
    std::memcpy(text_ + digit + 1, head.data() + digit, size_ - digit - 1);
    text_[digit] = '0';
}

std::string_view DateLine::Slice(std::size_t column, std::size_t length) const noexcept
{
    const std::size_t start = column - 1;
    return start >= size_ ? std::string_view() : std::string_view(text_ + start, std::min(length, size_ - start));
}

int MidnightTestsPassed(const DateLine& line, const DateKeys& day) noexcept
{
    return int(Same(line.DateWithWeekday(), day.Full)) + int(Same(line.DateWithoutWeekday(), day.Short));
}

int ElevenTestsPassed(const DateLine& line, const DateKeys& day, const DateKeys& previous) noexcept
{
    const std::string_view withWeekday = line.DateWithWeekday();
    const std::string_view withoutWeekday = line.DateWithoutWeekday();
    const bool lateWithWeekday = Same(line.HourAfterWeekdayDate(), kLateHour);
    const bool lateShort = Same(line.HourAfterShortDate(), kLateHour);
    return int(Same(withWeekday, previous.Full) && lateWithWeekday) +
           int(Same(withoutWeekday, previous.Short) && lateShort) + int(Same(withWeekday, day.Full) && !lateWithWeekday) +
           int(Same(withoutWeekday, day.Short) && !lateShort);
}

namespace {

bool IsDateLine(std::string_view line) noexcept
{
    return line.substr(0, DateLineText::kPrefix.size()) == DateLineText::kPrefix;
}

// A count is the sum of what each date line adds: Tests(line) is 0, 1 or 2.
template <class Tests>
std::int64_t CountLines(TextLineReader& reader, const Tests& tests)
{
    std::int64_t total = 0;
    while (!reader.AtEnd()) {
        const std::string line = reader.ReadLine();
        if (IsDateLine(line))
            total += tests(DateLine(line));
    }
    return total;
}

auto MidnightTests(const DateKeys& day)
{
    return [&day](const DateLine& line) { return MidnightTestsPassed(line, day); };
}

auto ElevenTests(const DateKeys& day, const DateKeys& previous)
{
    return [&day, &previous](const DateLine& line) { return ElevenTestsPassed(line, day, previous); };
}

}  // namespace

std::int64_t CountMidnightToMidnight(TextLineReader& reader, const DateKeys& day)
{
    return CountLines(reader, MidnightTests(day));
}

std::int64_t CountElevenToEleven(TextLineReader& reader, const DateKeys& day, const DateKeys& previous)
{
    return CountLines(reader, ElevenTests(day, previous));
}

MidnightCount::MidnightCount(DateKeys day) : day_(std::move(day)) {}

std::unique_ptr<DateLineAccumulator> MidnightCount::Fresh() const
{
    return std::make_unique<MidnightCount>(day_);
}

void MidnightCount::Add(const DateLineText& line)
{
    total += MidnightTestsPassed(DateLine(line.text), day_);
}

void MidnightCount::Merge(DateLineAccumulator& later)
{
    total += static_cast<MidnightCount&>(later).total;
}

ElevenCount::ElevenCount(DateKeys day, DateKeys previous) : day_(std::move(day)), previous_(std::move(previous)) {}

std::unique_ptr<DateLineAccumulator> ElevenCount::Fresh() const
{
    return std::make_unique<ElevenCount>(day_, previous_);
}

void ElevenCount::Add(const DateLineText& line)
{
    total += ElevenTestsPassed(DateLine(line.text), day_, previous_);
}

void ElevenCount::Merge(DateLineAccumulator& later)
{
    total += static_cast<ElevenCount&>(later).total;
}

std::int64_t CountMidnightToMidnight(ByteSource& source, const DateKeys& day, const ScanControl& control)
{
    MidnightCount count(day);
    ScanDateLines(source, count, control);
    return count.total;
}

std::int64_t CountElevenToEleven(ByteSource& source, const DateKeys& day, const DateKeys& previous,
                                 const ScanControl& control)
{
    ElevenCount count(day, previous);
    ScanDateLines(source, count, control);
    return count.total;
}
