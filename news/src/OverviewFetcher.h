#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NntpReply.h"

class NntpSession;

// The Date fields of the selected group's articles, as its server's overview
// gives them: HDR Date, else OVER; XOVER, else XHDR Date from a server older
// than CAPABILITIES. A command the server turns down before it has answered
// one gives way to the next. The articles are asked for in ranges, several
// commands in flight, and come in increasing number order; a line that does
// not fit the command, or a number out of order or outside the range asked
// for, fails the session.
//
// How many commands a group takes depends on what the server sends, not on
// the numbers it claims: a range that comes back empty, or nearly so, makes
// the next ones wider, and a group that claims more numbers than RFC 3977
// allows a group and has none of them fails.
class OverviewFetcher {
public:
    // Fails when the server offers no overview. session must outlive the
    // fetcher, and stay with it while it fetches.
    explicit OverviewFetcher(NntpSession& session);

    // The Date fields of single articles, in the order of numbers: nothing
    // for one the server does not have. Before Start, or once Next has
    // given the last article.
    std::vector<std::optional<std::string>> DatesOf(const std::vector<std::uint64_t>& numbers);

    // DatesOf in two steps, so that the commands can go out behind another
    // (a GROUP) in the same round trip: Ask sends them, where the server has
    // shown that it knows the command (else it sends nothing and returns
    // false), and Collect reads their replies. Or Discard reads and throws
    // away whatever replies to them come, however they are worded, where the
    // command before them failed.
    bool Ask(const std::vector<std::uint64_t>& numbers);
    std::vector<std::optional<std::string>> Collect(const std::vector<std::uint64_t>& numbers);
    void Discard();

    // Fetches the articles from..group.high, in ranges wide enough to hold
    // some thousands of articles by the group's count. With ids, their
    // Message-IDs too, from the overview (OVER, XOVER) where the server
    // offers one: HDR Date brings none (see Ids).
    void Start(std::uint64_t from, const GroupStatus& group, bool ids = false);

    // Whether the articles fetched come with their Message-IDs.
    bool Ids() const noexcept { return command_ == Command::Over || command_ == Command::Xover; }

    // The next article: its number and Date field (valid until the next
    // call). False after the last.
    bool Next(std::uint64_t& number, std::string_view& date);
    // The same with its Message-ID field, empty where the overview gives none
    // (or Ids() is false).
    bool Next(std::uint64_t& number, std::string_view& date, std::string_view& messageId);

private:
    enum class Command { Over, Hdr, Xover, Xhdr };

    struct Range {
        std::uint64_t from;
        std::uint64_t to;
        bool single;  // one article asked for by DatesOf, not a stretch of the group
    };

    static std::string_view Name(Command command) noexcept;
    // The status of a reply that brings the lines asked for.
    static int Expected(Command command) noexcept;

    // Sends commands for the next ranges, up to kInFlight unanswered; only
    // one until the server has shown that it knows the command.
    void SendRanges();
    // Reads the status line that answers inFlight_.front().
    void StartReply();
    // The reply to inFlight_.front() has ended, having brought articles.
    void Answered(std::uint64_t articles);

    NntpSession& session_;
    Command command_ = Command::Over;
    bool commandKnown_ = false;   // the server has answered command_ as it should
    std::deque<Range> pending_;   // to be asked for before the stretch from next_
    std::uint64_t from_ = 1;      // the first number of the stretch asked for
    std::uint64_t next_ = 1;      // the first number of the stretch not yet asked for
    std::uint64_t high_ = 0;      // the last number of the stretch
    std::uint64_t width_ = 0;     // numbers per command
    std::uint64_t received_ = 0;  // articles of the stretch read so far
    std::deque<Range> inFlight_;  // asked for, reply not yet read to its end; the first is being read
    bool inReply_ = false;        // reading the lines of the reply to inFlight_.front()
    std::uint64_t inReplyArticles_ = 0;  // the lines of that reply read so far
    std::uint64_t last_ = 0;      // the number of the last article of that reply
};
