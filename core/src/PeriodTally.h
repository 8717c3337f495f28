#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "DateKeys.h"
#include "DateLine.h"
#include "DateLineAccumulator.h"

// How many of the midnight-to-midnight tests one date line passes (0, 1 or 2).
int MidnightTestsPassed(const DateLine& line, const DateKeys& day) noexcept;

// How many of the four eleven-to-eleven tests one date line passes.
int ElevenTestsPassed(const DateLine& line, const DateKeys& day, const DateKeys& previous) noexcept;

// Either count of PeriodCounts.h as an accumulator of a scan: from midnight to
// midnight of day, or, given previous, from 23:00 of previous to 23:00 of day.
// total is the count of the date lines it was given.
class PeriodTally final : public DateLineAccumulator {
public:
    explicit PeriodTally(DateKeys day);
    PeriodTally(DateKeys day, DateKeys previous);

    std::size_t HeadSize() const override { return DateLine::kLineRead; }
    std::unique_ptr<DateLineAccumulator> Fresh() const override;
    void Add(const DateLineText& line) override;
    void Merge(DateLineAccumulator& later) override;

    std::int64_t total = 0;

private:
    DateKeys day_;
    std::optional<DateKeys> previous_;  // set for the count from 23:00 to 23:00
};
