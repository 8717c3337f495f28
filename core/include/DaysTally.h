#pragma once

#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClockZone.h"
#include "DateSource.h"

// Why a date line adds to no day, from how its date looks.
enum class LineShape : std::uint8_t {
    WrongWeekday,  // a weekday that does not fit the date
    NoSuchDate,    // a day, month, time or zone offset that does not exist: "31 Apr 2001", "25:00"
    NoZone,        // a date and time without a time zone: "Fri, 06 Apr 2001 10:00:00"
    UnknownZone,   // a zone that mail does not define: "CET"
    Other,         // no date at all, or one that cannot be read
};

// What a person reads for a shape: "the date in another order".
std::string_view DescribeShape(LineShape shape) noexcept;

// The date lines of one shape.
struct LineGroup {
    static constexpr std::size_t kShownSize = 256;

    LineShape shape;
    std::int64_t lines = 0;
    std::string first;  // the first of them, as it stands in the file (its first kShownSize bytes)
};

// A group as both programs report it: a line each, largest group first,
// groups of one size in the order their shapes first appeared.
struct GroupReportLine {
    std::int64_t lines;
    std::string_view shape;  // what a person reads for it (DescribeShape)
    std::string first;       // the group's first line, safe to show (PrintableText)
};

std::vector<GroupReportLine> ReportOfGroups(const std::vector<LineGroup>& groups);

struct DayFigures {
    std::int64_t midnightToMidnight = 0;  // what "00.00 - 00.00" gives with the day typed
    std::int64_t elevenToEleven = 0;      // what "23.00 - 23.00" gives with the day and the day before
};

struct DayRow {
    std::chrono::sys_days day;
    DayFigures asWritten;  // by the day each date line names, as the buttons count
    DayFigures byClock;    // by the date and time of each line in the overview's zone; 0 without one
};

struct DaysOverview {
    // A silence longer than this many days is left out of the rows.
    static constexpr int kLongestQuietStretch = 31;

    // The days with a figure above 0, in order, and between two of them that
    // are at most kLongestQuietStretch + 1 days apart the quiet days, with 0:
    // one far-off date adds a row, never the years between.
    std::vector<DayRow> days;

    // What the figures count: every date line, or each post once (each of
    // its Date fields then reads as a date line).
    Counted counted = Counted::DateLines;

    std::int64_t dateLines = 0;  // every date line seen: counting posts, every post with a Date field

    // Counting posts: those without a Date field, and the copies of posts
    // counted before, which count nowhere.
    std::int64_t withoutDate = 0;
    std::int64_t copies = 0;

    // Date lines that add to no day as written, which name no day, by shape,
    // in the order their shapes first appeared.
    std::vector<LineGroup> unmatched;

    // Counted by a clock: its zone, the lines whose date and time could not be
    // read, by shape, and the lines in ctime form that carry no zone and were
    // read as UTC.
    std::optional<ClockZone> zone;
    std::vector<LineGroup> unreadable;
    std::int64_t readAsUtc = 0;

    std::int64_t UnmatchedLines() const noexcept;
    std::int64_t UnreadableLines() const noexcept;
};

// What one post of a count of posts added to the figures, for the list of
// them that lets CSVs of parts be merged exactly (the same post in two parts
// counts once): its Message-ID's hash and the day each figure of the post
// went to, where any did.
struct PostFigures {
    enum Figure : std::uint8_t { MidnightAsWritten, ElevenAsWritten, MidnightByClock, ElevenByClock };
    static constexpr std::int32_t kNoDay = INT32_MIN;

    std::uint64_t id = 0;
    std::int32_t days[4] = {kNoDay, kNoDay, kNoDay, kNoDay};  // by Figure: DayNumberOf, or kNoDay

    bool operator==(const PostFigures&) const = default;
};

// Gathers the figures of every day in one pass over the date lines: as each
// line writes its day (the rules of the two buttons), and, given a zone, by
// each line's date and time on that zone's clock. Tallies of consecutive
// stretches combine with Merge, in file order; one tally may take several
// files, one after another.
class DaysTally final : public DateLineAccumulator {
public:
    DaysTally();
    explicit DaysTally(const ClockZone& zone);
    DaysTally(DaysTally&&) noexcept;
    DaysTally& operator=(DaysTally&&) noexcept;
    ~DaysTally() override;

    std::size_t HeadSize() const override;
    bool Unfolds() const override;
    std::unique_ptr<DateLineAccumulator> Fresh() const override;
    void Add(const DateLineText& line) override;
    void Merge(DateLineAccumulator& later) override;
    void AddPost(std::string_view dateField, std::uint64_t id) override;

    DaysOverview Result() const;

    // From now on, and in the tallies Fresh() makes, each post with a
    // Message-ID is kept with what it added (Posts), in order.
    void KeepPosts();
    // The posts kept so far, in order; afterwards none are.
    std::vector<PostFigures> TakePosts();

private:
    struct State;
    std::unique_ptr<State> state_;  // the figures so far and what speeds up the next line's
};

// Every day's figures for a source's date lines (or posts, as control
// asks), as written and, given a zone, by its clock. notes, if given, takes
// what the source tells of itself. Throws what a scan throws.
DaysOverview CountDays(DateSource& source, const ScanControl& control = {}, SourceNotes* notes = nullptr);
DaysOverview CountDays(DateSource& source, const ClockZone& zone, const ScanControl& control = {},
                       SourceNotes* notes = nullptr);

// The overview as counted without a zone, from one counted by a zone: exactly
// what CountDays without the zone gives for the same data, its rows and quiet
// days included, without a second pass over the file.
DaysOverview AsWritten(const DaysOverview& overview);
