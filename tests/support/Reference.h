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

}  // namespace reference
