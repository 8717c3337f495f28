/*
 * Collects what a scan finds as plain reference::DateLine values, so that a test can compare the
 * two lists directly.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "DateLineScan.h"
#include "Reference.h"

// Keeps every date line a scan hands it, in order, for comparing with
// reference::DateLines.
class DateLineList final : public DateLineAccumulator {
public:
    DateLineList(std::size_t headSize, bool unfold) : headSize_(headSize), unfold_(unfold) {}

    std::size_t HeadSize() const override { return headSize_; }
    bool Unfolds() const override { return unfold_; }
    std::unique_ptr<DateLineAccumulator> Fresh() const override
    {
        return std::make_unique<DateLineList>(headSize_, unfold_);
    }
    void Add(const DateLineText& line) override { lines.push_back({std::string(line.text), line.lineSize}); }
    // later must be a DateLineList too, as the cast does not check. Its lines go behind the ones
    // held here, so merges have to run in file order for the list to stay in order.
    void Merge(DateLineAccumulator& later) override
    {
        auto& other = static_cast<DateLineList&>(later);
        lines.insert(lines.end(), other.lines.begin(), other.lines.end());
    }

    std::vector<reference::DateLine> lines;

private:
    std::size_t headSize_;
    bool unfold_;
};
