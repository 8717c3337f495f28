#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pieces of NNTP's replies that a count reads (RFC 3977, RFC 2980).

// A status line: three digits, then a blank and a text, or nothing.
struct NntpStatus {
    int code = 0;
    std::string_view text;
};
std::optional<NntpStatus> ParseStatus(std::string_view line) noexcept;

// An article number: 1 to 2^63 - 1, in decimal digits only.
std::optional<std::uint64_t> ParseArticleNumber(std::string_view text) noexcept;

// The numbers of a 211 reply to GROUP: "211 count low high group".
struct GroupStatus {
    std::uint64_t count = 0;
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};
std::optional<GroupStatus> ParseGroupStatus(std::string_view text) noexcept;

// What a server says it can do, from the lines of its CAPABILITIES reply.
struct NntpCapabilities {
    bool reader = false;          // READER
    bool modeReader = false;      // MODE-READER: MODE READER first
    bool over = false;            // OVER
    bool hdr = false;             // HDR
    bool startTls = false;        // STARTTLS
    bool authinfoUser = false;    // AUTHINFO with USER
    bool compressDeflate = false; // COMPRESS with DEFLATE
};
NntpCapabilities ParseCapabilities(const std::vector<std::string>& lines);

// One line of a multi-line reply, dot-unstuffed; nothing for the line "."
// that ends the reply.
std::optional<std::string_view> Unstuffed(std::string_view line) noexcept;

// An article's number and Date field in one line of an overview (OVER,
// XOVER: tab-separated, the Date field fourth after the number, the
// Message-ID field fifth) or of a header listing (HDR, XHDR: the number, a
// blank, the field). Nothing for a line of another shape.
struct DateEntry {
    std::uint64_t number = 0;
    std::string_view date;
    std::string_view messageId;  // an overview's; empty where the line ends before it
};
std::optional<DateEntry> ParseOverviewLine(std::string_view line) noexcept;
std::optional<DateEntry> ParseHeaderLine(std::string_view line) noexcept;

// A server's text as a message shows it: controls escaped, cut at 200 bytes.
std::string Shown(std::string_view text);
