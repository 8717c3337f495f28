#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CalendarPeriods.h"
#include "DaysTally.h"

// The list of posts that tallywick-count --days --posts --ids writes beside
// its CSV, so that --merge can take a post found in two parts off the later
// one. Text, a line each, LF ends:
//   tallywick-count ids 1 HEADER       HEADER: the CSV's header, without CR LF
//   HASH ROW ROW [ROW ROW]             a post with a Message-ID, in the order counted
//   end ROWS                           the last line, with the rows of the CSV: a list cut short has none
// HASH is the post's MessageIdHash in 16 lowercase hex digits; each ROW is the
// row of the CSV (1 for the first after the header) that the post added 1 to
// in the column of the same place, or "-" where it added to none (a date
// that names no day); a zone's CSV has four figures, so four ROWs.

inline constexpr const char* kPostIdsMagic = "tallywick-count ids 1 ";

// One post: its hash and, by the CSV's figure columns, its row or 0.
struct PostRows {
    std::uint64_t id = 0;
    std::array<std::uint32_t, 4> rows{};
};

// The rows of listed (a table's rows, in date order, first row numbered
// first) that post's figures went to, in the CSV's column order: by clock
// first where byClock.
PostRows RowsOfPost(const PostFigures& post, const std::vector<PeriodRow>& listed, CalendarPeriod period,
                    bool byClock, std::uint32_t first);

// The line of post, with figures ROWs (2 or 4), its LF included.
std::string PostIdsLine(const PostRows& post, std::size_t figures);
