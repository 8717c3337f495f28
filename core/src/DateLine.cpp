#include "DateLine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "Calendar.h"
#include "DateFields.h"
#include "DateLineAccumulator.h"
#include "MailDate.h"
#include "OneDigitDay.h"

using namespace std::chrono;

namespace {

// Two digits of value, 0 to 99, at p.
void WriteTwoDigits(char* p, unsigned value) noexcept
{
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

void DateLine::Mend(std::string_view line) noexcept
{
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

bool DateLine::ReadArchiversLayout(std::string_view line) noexcept
{
    // "Date: Fri Apr  6 10:00:00 2001" and nothing after it: read where the
    // date reader reads it, and judged as it judges it (a date that does not
    // exist, or a weekday that does not fit it, leaves the line as it is).
    DateFields date;
    if (line.size() != kDateStart + 24 || (line[5] != ' ' && line[5] != '\t') ||
        !ReadCtimeLayout(line.data() + kDateStart, date))
        return false;
    if (const std::optional<sys_days> day = ExistingDay(date); day && WeekdayFits(date, *day)) {
        const char* written = line.data() + kDateStart;
        const char dayDigits[2] = {written[8] == ' ' ? '0' : written[8], written[9]};
        WriteHead(date.weekday, dayDigits, date.month, written + 20, written + 11);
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
    const MailDate read = ReadMailDate(field);
    if (!HasWrittenTime(read.shape))
        return;
    const local_days day = floor<days>(read.written);
    const year_month_day ymd(day);
    const auto yearNumber = static_cast<unsigned>(static_cast<int>(ymd.year()));
    char digits[8];  // DD YYYY HH
    WriteTwoDigits(digits, static_cast<unsigned>(ymd.day()));
    WriteTwoDigits(digits + 2, yearNumber / 100);
    WriteTwoDigits(digits + 4, yearNumber % 100);
    WriteTwoDigits(digits + 6, static_cast<unsigned>(duration_cast<hours>(read.written - day).count()));
    WriteHead(static_cast<int>(weekday(day).c_encoding()), digits, static_cast<unsigned>(ymd.month()), digits + 2,
              digits + 6);
}

void DateLine::WriteHead(int weekdayIndex, const char* day, unsigned monthNumber, const char* year,
                         const char* hour) noexcept
{
    char* p = text_ + kDateStart;
    text_[kDateStart - 1] = ' ';
    std::memcpy(p, kWeekdayNames[static_cast<std::size_t>(weekdayIndex)].data(), 3);
    std::memcpy(p + 3, ", ", 2);
    std::memcpy(p + 5, day, 2);
    p[7] = ' ';
    std::memcpy(p + 8, kMonthNames[monthNumber - 1].data(), 3);
    p[11] = ' ';
    std::memcpy(p + 12, year, 4);
    p[16] = ' ';
    std::memcpy(p + 17, hour, 2);
    size_ = kHeadSize;
}
