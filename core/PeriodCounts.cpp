/*
 * Counts the posts of one typed day by comparing fixed columns of date lines with two key texts.
 * MakeDateKeys and the DateLine constructor both write a one-digit day with a leading zero, so
 * text from the box and text from the file meet in the same form. For each head, MidnightCount or
 * ElevenCount builds a DateLine and adds the number of tests it passes; ScanDateLines drives them
 * and returns the total.
 */
#include "PeriodCounts.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "DateLineScan.h"

namespace {

bool IsBlank(char c) noexcept
{
    // Without the cast, bytes from 128 up would be negative where char is signed and would count
    // as blanks.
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

// The blank required after the digit rules out two-digit days: "06 Apr" has '6' in that place and
// gives nothing. Each size test comes before the indexing it protects.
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
    // Cut only after the zero is in place: "Fri, 6 Apr 2001" becomes "Fri, 06 Apr 2001", whose
    // Short is "06 Apr 2001" and not "6 Apr 2001".
    if (keys.Full.size() > 5)
        keys.Short = keys.Full.substr(5);
    return keys;
}

DateLine::DateLine(std::string_view head) noexcept : size_(std::min(head.size(), kHeadSize))
{
    std::memcpy(text_, head.data(), size_);
    // Heads without a byte in the date column stop here, since substr throws when it starts past
    // the end, and a throw from a noexcept constructor ends the program.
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
    // Copies from head, not from text_, because memcpy must not overlap. With "Date: 6 Apr 2001",
    // digit is 6 and size_ grows from 16 to 17, so 10 bytes land at index 7 and the '0' fills
    // index 6. An hour after the date moves along into its fixed column.
    std::memcpy(text_ + digit + 1, head.data() + digit, size_ - digit - 1);
    text_[digit] = '0';
}

std::string_view DateLine::Slice(std::size_t column, std::size_t length) const noexcept
{
    // Columns count from 1. The test against size_ comes first because size_ - start would wrap
    // round for a line that ends earlier. The view points into text_, so it must not outlive the
    // DateLine.
    const std::size_t start = column - 1;
    return start >= size_ ? std::string_view() : std::string_view(text_ + start, std::min(length, size_ - start));
}

int MidnightTestsPassed(const DateLine& line, const DateKeys& day) noexcept
{
    return int(line.DateWithWeekday() == day.Full) + int(line.DateWithoutWeekday() == day.Short);
}

int ElevenTestsPassed(const DateLine& line, const DateKeys& day, const DateKeys& previous) noexcept
{
    const std::string_view withWeekday = line.DateWithWeekday();
    const std::string_view withoutWeekday = line.DateWithoutWeekday();
    const bool lateWithWeekday = line.HourAfterWeekdayDate() == kLateHour;
    const bool lateShort = line.HourAfterShortDate() == kLateHour;
    // The hour decides which date may match: "Fri, 06 Apr 2001 23" passes when that date is
    // previous and fails when it is day. A missing hour is not "23", so such a line counts for
    // day.
    return int(withWeekday == previous.Full && lateWithWeekday) + int(withoutWeekday == previous.Short && lateShort) +
           int(withWeekday == day.Full && !lateWithWeekday) + int(withoutWeekday == day.Short && !lateShort);
}

namespace {

class MidnightCount {
public:
    explicit MidnightCount(const DateKeys& day) noexcept : day_(&day) {}
    void operator()(std::string_view head) noexcept { count += MidnightTestsPassed(DateLine(head), *day_); }
    void Merge(MidnightCount&& later) noexcept { count += later.count; }

    std::int64_t count = 0;

private:
    // Not owned: the keys must outlive this counter and its copies, which holds while
    // CountMidnightToMidnight runs.
    const DateKeys* day_;
};

class ElevenCount {
public:
    ElevenCount(const DateKeys& day, const DateKeys& previous) noexcept : day_(&day), previous_(&previous) {}
    void operator()(std::string_view head) noexcept
    {
        count += ElevenTestsPassed(DateLine(head), *day_, *previous_);
    }
    void Merge(ElevenCount&& later) noexcept { count += later.count; }

    std::int64_t count = 0;

private:
    const DateKeys* day_;
    const DateKeys* previous_;
};

}  // namespace

std::int64_t CountMidnightToMidnight(TextLineReader& reader, const DateKeys& day, ScanProgress* progress)
{
    return ScanDateLines(reader, MidnightCount(day), progress).count;
}

std::int64_t CountElevenToEleven(TextLineReader& reader, const DateKeys& day, const DateKeys& previous,
                                 ScanProgress* progress)
{
    return ScanDateLines(reader, ElevenCount(day, previous), progress).count;
}
