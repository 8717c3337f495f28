#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "NewsGroupSource.h"

// The line on a terminal that tells how far a count of groups on a news
// server has come: "tallywick-count: 12 of 200 groups, 34567 articles
// fetched" (a single group's without its groups), written over itself with a
// carriage return and cleared when the count ends, so that what stays on the
// terminal is what standard error would hold without it. Redrawn as each
// group ends, and otherwise at most ten times a second.
class NewsProgressLine {
public:
    // terminal: standard error, which must be a terminal (Wanted).
    explicit NewsProgressLine(std::FILE* terminal) noexcept : terminal_(terminal) {}
    NewsProgressLine(const NewsProgressLine&) = delete;
    NewsProgressLine& operator=(const NewsProgressLine&) = delete;

    // Whether stream is a terminal, where the line is shown; elsewhere (a
    // file, a pipe) it would only be noise.
    static bool Wanted(std::FILE* stream) noexcept;

    void Show(const NewsProgress& progress);

    // Clears the line, before anything else is written to the terminal.
    void Clear();

private:
    std::FILE* terminal_;
    std::size_t shown_ = 0;  // the width of the line on the terminal; 0: none
    std::int64_t groupsDone_ = -1;
    std::chrono::steady_clock::time_point drawn_;
};
