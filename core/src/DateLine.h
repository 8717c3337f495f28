#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "BytePattern.h"
#include "NameSet.h"

// A date line as the counts see it: the first kHeadSize bytes, all that the
// comparisons look at, read so that the line counts on the day it writes.
// - A line laid out as exports write it, "Date: Fri, 06 Apr 2001 ..." or
//   "Date: 06 Apr 2001 ...", English names in that case, is taken as it is.
// - A day of the month written with one digit reads as its two-digit form:
//   mail and news programs write "Date: Fri, 6 Apr 2001", "Date: Fri,  6 Apr
//   2001" or "Date: 6 Apr 2001" for the first nine days of a month, each
//   compared as "Date: Fri, 06 Apr 2001" or "Date: 06 Apr 2001", with the hour
//   then where it stands after a two-digit day.
// - Any other line whose date and time the date reader reads in the line's
//   first kLineRead bytes (ReadMailDate: "Fri Apr  2 02:39:26 2004" as
//   archivers write it, "21 Jun 91 10:00 GMT", "fri, 06 apr 2001 10:00") reads
//   as "Date: Www, DD Mmm YYYY HH", with the day and hour the line writes,
//   whatever its zone. A line the reader cannot read, or whose weekday does not
//   fit its date, is taken as it is.
// Slices are cut short at the end of the line and empty when the line ends
// before them; they stay valid while this object and the line it was made
// from live (a line that needs no mending is read where it lies).
class DateLine {
public:
    static constexpr std::size_t kHeadSize = 25;
    static constexpr std::size_t kLineRead = 256;

    // line: a line that begins with "Date:", or at least its first kLineRead
    // bytes. Inline, with the test of the layout most lines come in: every date
    // line of a count is read so.
    explicit DateLine(std::string_view line) noexcept : head_(line.data()), size_(std::min(line.size(), kHeadSize))
    {
        // A line laid out so has no day of one digit to mend: the tests read
        // it where it lies. (Read from a copy just written, the words that
        // straddle the copy's stores would wait for them to reach the cache.)
        if (!LaidOut() && line.size() > kDateStart)
            Mend(line);
    }
    // Not copied: head_ may point into the object itself.
    DateLine(const DateLine&) = delete;
    DateLine& operator=(const DateLine&) = delete;

    std::string_view DateWithWeekday() const noexcept { return Slice(7, 16); }     // "Fri, 06 Apr 2001"
    std::string_view DateWithoutWeekday() const noexcept { return Slice(7, 11); }  // "06 Apr 2001"
    std::string_view HourAfterWeekdayDate() const noexcept { return Slice(24, 2); }
    std::string_view HourAfterShortDate() const noexcept { return Slice(19, 2); }

private:
    static constexpr std::size_t kDateStart = 6;  // the date starts at column 7

    // Inline, as the tests of every date line ask for four slices.
    std::string_view Slice(std::size_t column, std::size_t length) const noexcept
    {
        const std::size_t start = column - 1;
        return start >= size_ ? std::string_view() : std::string_view(head_ + start, std::min(length, size_ - start));
    }
    // Whether the date in the head is laid out as exports write it.
    bool LaidOut() const noexcept
    {
        // "Fri, 06 Apr 2001" as two words, and "06 Apr 2001" as two that overlap.
        static constexpr BytePattern kWeekdayHalf("???, 99 ");
        static constexpr BytePattern kMonthAndYear("??? 9999");
        static constexpr BytePattern kDayAndMonth("99 ??? 9");
        const char* date = head_ + kDateStart;
        if (size_ >= kDateStart + 16) {
            const std::uint64_t first = Load8(date);
            const std::uint64_t second = Load8(date + 8);
            if (kWeekdayHalf.Fits(first) && kMonthAndYear.Fits(second))
                return kWeekdaySet.Index(NameKey(first)) >= 0 && kMonthSet.Index(NameKey(second)) >= 0;
        }
        if (size_ >= kDateStart + 11) {
            const std::uint64_t second = Load8(date + 3);
            return kDayAndMonth.Fits(Load8(date)) && kMonthAndYear.Fits(second) &&
                   kMonthSet.Index(NameKey(second)) >= 0;
        }
        return false;
    }
    // A line not laid out so: its day of one digit mended, or read as the date reader reads it.
    void Mend(std::string_view line) noexcept;
    // Rewrites the head with the day and hour that the date reader reads in line, if it reads them.
    void ReadAsWritten(std::string_view line) noexcept;
    // The same for a line in the archivers' order and nothing else; false for any other line.
    bool ReadArchiversLayout(std::string_view line) noexcept;
    // Writes the head "Date: Www, DD Mmm YYYY HH" of a day that exists: the
    // names by their numbers (weekday 0 for Sunday, month 1 for January), the
    // rest as the digits to write (2, 4 and 2 of them).
    void WriteHead(int weekdayIndex, const char* day, unsigned monthNumber, const char* year,
                   const char* hour) noexcept;

    const char* head_;      // the head: the line's own bytes, or text_ once mended
    char text_[kHeadSize];  // the head, mended; only the first size_ bytes are set
    std::size_t size_;      // at most kHeadSize
};
