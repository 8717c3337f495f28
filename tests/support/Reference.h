#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The counting rules written the plainest way there is: the whole file in
// memory, walked one byte at a time, every line built in full. Slow on purpose;
// the tests and the fuzzers hold the reader, the scan and the counts to it.
namespace reference {

// The lines of file: CR, LF and CR LF each end one; the first byte 26 ends the
// data; a last line without a line end still counts, and no empty line follows
// a final line end.
std::vector<std::string> Lines(std::string_view file);

// A typed day that names a day (ReadTypedDay) gives that day's keys,
// "Www, DD Mmm YYYY". Any other text is its own key, and a day of the month
// written with one digit ("Fri, 6 Apr", "Fri,  6 Apr", "6 Apr") at its start
// reads as its two-digit form, as it does at column 7 of a date line.
//
// A date line whose date from column 7 (after that mend) is not laid out
// "Www, DD Mmm YYYY" or "DD Mmm YYYY", with English names in that case, but
// whose first 256 bytes the date reader reads as a date and time, with or
// without a zone, is compared as "Date: Www, DD Mmm YYYY HH", that day and hour
// as the line writes them.
struct Keys {
    std::string full;            // the text without bytes 0..32 at either end, or the day it names
    std::string withoutWeekday;  // full without its first five bytes
    bool namesDay = false;
};

Keys MakeKeys(std::string_view text);

struct Counts {
    std::int64_t midnight = 0;
    std::int64_t eleven = 0;
};

Counts Count(std::string_view file, const Keys& day, const Keys& previous);

// The date lines of file as a scan hands them over: each line that begins with
// "Date:", taken from the first headSize bytes of the file from its start on;
// with unfold, the lines after it that begin with a blank or a tab (within
// those bytes) are joined on without their line ends.
struct DateLine {
    std::string text;
    std::size_t lineSize = 0;  // bytes of text from the date line itself
    bool operator==(const DateLine&) const = default;
};
std::vector<DateLine> DateLines(std::string_view file, std::size_t headSize, bool unfold);

// For GoogleTest's messages.
void PrintTo(const DateLine& line, std::ostream* out);

// A message as a count of posts finds it: its header's first Date field,
// unfolded (its continuation lines joined on without their line ends),
// without the blanks after the colon, and its first Message-ID field,
// unfolded; each cut at 1024 bytes before the blanks are dropped.
struct Post {
    std::string date;
    std::string messageId;
    bool operator==(const Post&) const = default;
};

// The messages of an export (Lines). A paragraph's first line is the data's
// first or one after an empty line. Data that begins "From " is an mbox: a
// paragraph's first line that begins "From " starts a message, whose header
// is the lines after it up to an empty one. Otherwise a paragraph's first
// line that is a header field (a name of 1 to 998 bytes from 33 to 126 but
// ':', then ':') starts a message when, among it and the lines after it that
// are header fields or begin with a blank or a tab, there is a Path,
// Newsgroups, Message-ID, Received, Return-Path or Xref field; its header is
// its lines up to an empty one.
std::vector<Post> Posts(std::string_view file);

// The messages of a folder's files, one each, its header its lines from the
// start (after a first line that begins "From ") up to an empty one; the
// first byte 26 in any of them ends the data.
std::vector<Post> FolderPosts(const std::vector<std::string>& files);

// The posts a count counts: the first of those that share a Message-ID (by
// MessageIdHash), in order; copies, if given, takes how many others there were.
std::vector<Post> Counted(const std::vector<Post>& posts, std::int64_t* copies = nullptr);

void PrintTo(const Post& post, std::ostream* out);

}  // namespace reference
