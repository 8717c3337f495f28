#include "DateLine.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Ascii.h"
#include "BytePattern.h"
#include "Calendar.h"
#include "DateLineAccumulator.h"
#include "MailDate.h"
#include "NameSet.h"
#include "OneDigitDay.h"

using namespace std::chrono;

namespace {

// The date in a date line starts at column 7.
constexpr std::size_t kDateStart = 6;

// "Fri, 06 Apr 2001" as two words, and "06 Apr 2001" as two that overlap.
constexpr BytePattern kWeekdayHalf("???, 99 ");
constexpr BytePattern kMonthAndYear("??? 9999");
constexpr BytePattern kDayAndMonth("99 ??? 9");

// "Fri Apr  6 10:00:00 2001" as three words; the day's tens may be a blank.
constexpr BytePattern kCtimeNames("??? ??? ");
constexpr BytePattern kCtimeDayAndTime("?9 99:99");
constexpr BytePattern kCtimeSecondAndYear(":99 9999");

// Two digits of value, 0 to 99, at p.
void WriteTwoDigits(char* p, unsigned value) noexcept
{
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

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
            return kWeekdaySet.Has(NameKey(first)) && kMonthSet.Has(NameKey(second));
    }
    if (size_ >= kDateStart + 11) {
        const std::uint64_t second = Load8(date + 3);
        return kDayAndMonth.Fits(Load8(date)) && kMonthAndYear.Fits(second) && kMonthSet.Has(NameKey(second));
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
    const int weekdayIndex = kWeekdaySet.Index(NameKey(Load8(date)));
    const int monthIndex = kMonthSet.Index(NameKey(Load8(date + 4)));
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
