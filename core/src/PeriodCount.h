#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "DateLine.h"
#include "DateLineScan.h"
#include "PeriodCounts.h"
#include "TextLineReader.h"

// How many of the midnight-to-midnight tests one date line passes (0, 1 or 2).
int MidnightTestsPassed(const DateLine& line, const DateKeys& day) noexcept;

// How many of the four eleven-to-eleven tests one date line passes.
int ElevenTestsPassed(const DateLine& line, const DateKeys& day, const DateKeys& previous) noexcept;

// Either count as an accumulator of a scan (ScanDateLines): from midnight to
// midnight of day, or, given previous, from 23:00 of previous to 23:00 of day.
// total is the count of the date lines it was given.
class PeriodCount final : public DateLineAccumulator {
public:
    explicit PeriodCount(DateKeys day);
    PeriodCount(DateKeys day, DateKeys previous);

    std::size_t HeadSize() const override { return DateLine::kLineRead; }
    std::unique_ptr<DateLineAccumulator> Fresh() const override;
    void Add(const DateLineText& line) override;
    void Merge(DateLineAccumulator& later) override;

    std::int64_t total = 0;

private:
    DateKeys day_;
    std::optional<DateKeys> previous_;  // set for the count from 23:00 to 23:00
};

// The same counts of a reader's lines, the plain way: reads the open reader to
// its end, line by line, and leaves it open; an EInOutError of the reader
// passes through and no count is returned.
std::int64_t CountMidnightToMidnight(TextLineReader& reader, const DateKeys& day);
std::int64_t CountElevenToEleven(TextLineReader& reader, const DateKeys& day, const DateKeys& previous);
