/*
 * Turns one counted post into its line of the ids list: RowsOfPost looks up a row number for each
 * figure column, and PostIdsLine prints them after the hash. A 0 links the two: a column without a
 * row keeps it, and it prints as "-".
 */
#include "PostIdsFile.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "Calendar.h"

PostRows RowsOfPost(const PostFigures& post, const std::vector<PeriodRow>& listed, CalendarPeriod period,
                    bool byClock, std::uint32_t first)
{
    static constexpr PostFigures::Figure kAsWritten[] = {PostFigures::MidnightAsWritten, PostFigures::ElevenAsWritten};
    static constexpr PostFigures::Figure kByClock[] = {PostFigures::MidnightByClock, PostFigures::ElevenByClock,
                                                       PostFigures::MidnightAsWritten, PostFigures::ElevenAsWritten};
    PostRows rows;
    rows.id = post.id;
    const PostFigures::Figure* figures = byClock ? kByClock : kAsWritten;
    const std::size_t count = byClock ? 4 : 2;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t day = post.days[figures[i]];
        if (day == PostFigures::kNoDay)
            continue;
        // Rows are matched by their period's first day, and the binary search needs listed in that
        // order. With first 11, a match at index 2 becomes row 13.
        const std::chrono::sys_days periodFirst = PeriodHolding(DayOfNumber(day), period).first;
        const auto row = std::lower_bound(listed.begin(), listed.end(), periodFirst,
                                          [](const PeriodRow& r, std::chrono::sys_days d) { return r.span.first < d; });
        // Every figure a post adds to is one of a listed period's.
        if (row != listed.end() && row->span.first == periodFirst)
            rows.rows[i] = first + static_cast<std::uint32_t>(row - listed.begin());
    }
    return rows;
}

std::string PostIdsLine(const PostRows& post, std::size_t figures)
{
    // Room for 16 hex digits and the terminating NUL.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, post.id);
    std::string line = hash;
    // figures must not exceed 4, the size of rows.
    for (std::size_t i = 0; i < figures; ++i) {
        line += ' ';
        line += post.rows[i] == 0 ? std::string("-") : std::to_string(post.rows[i]);
    }
    line += '\n';
    return line;
}
