#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ByteSource.h"
#include "DateLineScan.h"
#include "TextLineReader.h"

// The two texts a date box's day is compared with. For "Fri, 06 Apr 2001",
// Full is that text and Short is "06 Apr 2001".
struct DateKeys {
    std::string Full;       // the box text without leading and trailing bytes 0..32, or the day it names
    std::string Short;      // Full without its first five bytes; empty when Full is shorter
    bool NamesDay = false;  // whether the text names a day; if not, the keys are its own bytes
};

// The keys of a date box's text. A text that names a day, in any form that
// ReadTypedDay reads ("2001-04-06", "6 apr 01", "Fri, 6 Apr 2001"), gives the
// keys of that day as exports write it, "Fri, 06 Apr 2001". Any other text is
// compared byte for byte: without bytes 0..32 at either end, and with a day
// of the month written with one digit read as its two-digit form (see DateLine).
DateKeys MakeDateKeys(std::string_view text);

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
// before them; they stay valid while this object lives.
class DateLine {
public:
    static constexpr std::size_t kHeadSize = 25;
    static constexpr std::size_t kLineRead = 256;

    // line: a line that begins with "Date:", or at least its first kLineRead bytes.
    explicit DateLine(std::string_view line) noexcept;

    std::string_view DateWithWeekday() const noexcept { return Slice(7, 16); }     // "Fri, 06 Apr 2001"
    std::string_view DateWithoutWeekday() const noexcept { return Slice(7, 11); }  // "06 Apr 2001"
    std::string_view HourAfterWeekdayDate() const noexcept { return Slice(24, 2); }
    std::string_view HourAfterShortDate() const noexcept { return Slice(19, 2); }

private:
    std::string_view Slice(std::size_t column, std::size_t length) const noexcept;
    // Whether the date in the head is laid out as exports write it.
    bool LaidOut() const noexcept;
    // Rewrites the head with the day and hour that the date reader reads in line, if it reads them.
    void ReadAsWritten(std::string_view line) noexcept;
    // The same for a line in the archivers' order and nothing else; false for any other line.
    bool ReadArchiversLayout(std::string_view line) noexcept;

    char text_[kHeadSize];  // the head, mended; only the first size_ bytes are set
    std::size_t size_;      // at most kHeadSize
};

// How many of the midnight-to-midnight tests one date line passes (0, 1 or 2).
int MidnightTestsPassed(const DateLine& line, const DateKeys& day) noexcept;

// How many of the four eleven-to-eleven tests one date line passes.
int ElevenTestsPassed(const DateLine& line, const DateKeys& day, const DateKeys& previous) noexcept;

// The posts of a day from midnight to midnight: one for each date line whose
// date with weekday equals day.Full, and one for each whose date without weekday
// equals day.Short. Reads the open reader to its end, line by line, and leaves
// it open; an EInOutError of the reader passes through and no count is returned.
std::int64_t CountMidnightToMidnight(TextLineReader& reader, const DateKeys& day);

// The posts from 23:00 of the previous day to 23:00 of the day: those of the
// previous day whose hour is "23" and those of the day whose hour is not.
// Reads the reader as CountMidnightToMidnight does.
std::int64_t CountElevenToEleven(TextLineReader& reader, const DateKeys& day, const DateKeys& previous);

// The two counts as accumulators of a scan (ScanDateLines): total is the count
// of the date lines they were given.
class MidnightCount final : public DateLineAccumulator {
public:
    explicit MidnightCount(DateKeys day);
    std::size_t HeadSize() const override { return DateLine::kLineRead; }
    std::unique_ptr<DateLineAccumulator> Fresh() const override;
    void Add(const DateLineText& line) override;
    void Merge(DateLineAccumulator& later) override;

    std::int64_t total = 0;

private:
    DateKeys day_;
};

class ElevenCount final : public DateLineAccumulator {
public:
    ElevenCount(DateKeys day, DateKeys previous);
    std::size_t HeadSize() const override { return DateLine::kLineRead; }
    std::unique_ptr<DateLineAccumulator> Fresh() const override;
    void Add(const DateLineText& line) override;
    void Merge(DateLineAccumulator& later) override;

    std::int64_t total = 0;

private:
    DateKeys day_;
    DateKeys previous_;
};

// The same counts of a source's data in one scan (ScanDateLines), which is how
// the programs count: without building lines, a regular file on every CPU.
std::int64_t CountMidnightToMidnight(ByteSource& source, const DateKeys& day, const ScanControl& control = {});
std::int64_t CountElevenToEleven(ByteSource& source, const DateKeys& day, const DateKeys& previous,
                                 const ScanControl& control = {});
