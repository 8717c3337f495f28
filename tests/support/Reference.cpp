/*
 * Works out, by simple steps over whole strings, the results that the tests compare with the
 * faster code. Lines cuts the data into lines, and the counts and the posts build on it; DateLines
 * walks the bytes itself, because it must respect a limit in bytes. For the counts, MakeKeys turns
 * typed text into keys and Count brings each date line into the same form before comparing
 * columns. For posts, Posts or FolderPosts finds the headers and Counted then drops repeated IDs.
 * Dates and ID hashes still come from ReadTypedDay, ReadMailDate and MessageIdHash, so errors in
 * those do not show up here.
 */
#include "Reference.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <iterator>
#include <set>

#include "ClockCounts.h"
#include "MailDate.h"
#include "PostIds.h"

namespace reference {

namespace {

// Columns count from 1; the piece is cut short at the end of the line and is
// empty when the line ends before column first.
std::string Columns(const std::string& line, std::size_t first, std::size_t count)
{
    std::string piece;
    for (std::size_t column = first; column < first + count && column <= line.size(); ++column)
        piece += line[column - 1];
    return piece;
}

bool IsBlank(char c)
{
    // Without the cast, bytes from 128 up would be negative where char is signed and would pass
    // for blanks.
    return static_cast<unsigned char>(c) <= 32;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// text with a one-digit day of the month at its start in two-digit form:
// "Www, D " and "Www,  D " become "Www, 0D ", "D " becomes "0D ".
std::string TwoDigitDay(std::string text)
{
    // "Fri, 6 Apr" has its digit at index 5 and becomes "Fri, 06 Apr".
    if (text.size() >= 7 && text[3] == ',' && text[4] == ' ' && IsDigit(text[5]) && text[6] == ' ')
        return text.substr(0, 5) + '0' + text.substr(5);
    // Here the digit is at index 6; going on from there drops the second blank, so "Fri,  6 Apr"
    // has the same result.
    if (text.size() >= 8 && text[3] == ',' && text[4] == ' ' && text[5] == ' ' && IsDigit(text[6]) && text[7] == ' ')
        return text.substr(0, 5) + '0' + text.substr(6);
    if (text.size() >= 2 && IsDigit(text[0]) && text[1] == ' ')
        return '0' + text;
    return text;
}

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Www, DD Mmm YYYY"
std::string DayText(std::chrono::sys_days day)
{
    const std::chrono::year_month_day date(day);
    const unsigned dayOfMonth = static_cast<unsigned>(date.day());
    const int yearNumber = static_cast<int>(date.year());
    // c_encoding counts from 0 for Sunday, which is why the table starts with Sun. Months count
    // from 1, hence the minus one below.
    std::string text = kWeekdays[std::chrono::weekday(day).c_encoding()];
    text += ", ";
    text += static_cast<char>('0' + dayOfMonth / 10);
    text += static_cast<char>('0' + dayOfMonth % 10);
    text += ' ';
    text += kMonths[static_cast<unsigned>(date.month()) - 1];
    text += ' ';
    // Writes four digits, with leading zeros for small years: 2001 gives 2, 0, 0, 1.
    for (const int place : {1000, 100, 10, 1})
        text += static_cast<char>('0' + yearNumber / place % 10);
    return text;
}

bool IsOneOf(const std::string& text, const char* const* names, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (text == names[i])
            return true;
    }
    return false;
}

// Whether text has digits at the given places.
bool DigitsAt(const std::string& text, std::initializer_list<std::size_t> places)
{
    for (const std::size_t place : places) {
        if (place >= text.size() || !IsDigit(text[place]))
            return false;
    }
    return true;
}

bool LaidOut(const std::string& line)
{
    // "Www, DD Mmm YYYY" takes 16 bytes and the form without the weekday 11. The size tests come
    // first so that the indexes after them stay inside the piece. Only the layout is checked, so a
    // day such as 99 passes.
    const std::string d16 = Columns(line, 7, 16);
    const std::string d11 = Columns(line, 7, 11);
    const bool withWeekday = d16.size() == 16 && IsOneOf(d16.substr(0, 3), kWeekdays, 7) && d16.substr(3, 2) == ", " &&
                             DigitsAt(d16, {5, 6}) && d16[7] == ' ' && IsOneOf(d16.substr(8, 3), kMonths, 12) &&
                             d16[11] == ' ' && DigitsAt(d16, {12, 13, 14, 15});
    const bool withoutWeekday = d11.size() == 11 && DigitsAt(d11, {0, 1}) && d11[2] == ' ' &&
                                IsOneOf(d11.substr(3, 3), kMonths, 12) && d11[6] == ' ' && DigitsAt(d11, {7, 8, 9, 10});
    return withWeekday || withoutWeekday;
}

// The date line as the counts compare it.
std::string AsCompared(std::string line)
{
    // Kept as it was before the mend, since the date reader is to see the bytes the line really
    // has.
    const std::string whole = line;
    // The first six bytes are "Date:" and the byte after it, so the mend starts at column 7.
    if (line.size() > 6)
        line = line.substr(0, 6) + TwoDigitDay(line.substr(6));
    if (LaidOut(line))
        return line;
    // The 256 bytes include "Date:", which leaves the reader at most 251. The line must hold at
    // least five bytes or substr throws; Count passes only lines that begin with "Date:".
    const MailDate date = ReadMailDate(whole.substr(0, 256).substr(5));
    if (!HasWrittenTime(date.shape))
        return line;
    // floor rounds down for times before 1970 too, so the hour stays within 0 to 23.
    const auto day = std::chrono::floor<std::chrono::days>(date.written);
    const auto hour = std::chrono::floor<std::chrono::hours>(date.written - day).count();
    // The day is carried over as a bare number of days with no offset applied. Minutes and seconds
    // are written as zeros because the counts look no further than the hour.
    std::string compared = "Date: " + DayText(std::chrono::sys_days(day.time_since_epoch())) + ' ';
    compared += static_cast<char>('0' + hour / 10);
    compared += static_cast<char>('0' + hour % 10);
    return compared + ":00:00";
}

}  // namespace

std::vector<std::string> Lines(std::string_view file)
{
    std::vector<std::string> lines;
    std::string line;
    bool lineOpen = false;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const char c = file[i];
        // A line begun before this byte is still kept by the check after the loop.
        if (c == '\x1a')
            break;
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            lineOpen = false;
            // Skips the LF of a CR LF, which would otherwise add an empty line. "a\r\n\nb" gives
            // "a", "" and "b".
            if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            lineOpen = true;
        }
    }
    if (lineOpen)
        lines.push_back(line);
    return lines;
}

Keys MakeKeys(std::string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    Keys keys;
    // The reader of typed days gets the text untrimmed; the trimmed piece serves only text that
    // names no day.
    if (const auto day = ReadTypedDay(text)) {
        keys.full = DayText(*day);
        keys.namesDay = true;
    } else {
        keys.full = TwoDigitDay(std::string(text.substr(first, last - first)));
    }
    // "Fri, 06 Apr 2001" gives "06 Apr 2001". Text of five bytes or fewer gives an empty key,
    // which equals the empty piece of a line that ends before column 7.
    keys.withoutWeekday = keys.full.size() > 5 ? keys.full.substr(5) : std::string();
    return keys;
}

Counts Count(std::string_view file, const Keys& day, const Keys& previous)
{
    Counts counts;
    for (std::string line : Lines(file)) {
        if (Columns(line, 1, 5) != "Date:")
            continue;
        line = AsCompared(line);
        const std::string d16 = Columns(line, 7, 16);
        const std::string d11 = Columns(line, 7, 11);
        // After a date with weekday the hour stands in columns 24 and 25, and without one in 19
        // and 20.
        const std::string h24 = Columns(line, 24, 2);
        const std::string h19 = Columns(line, 19, 2);
        // The two comparisons are added, not joined by "or". A key that names a day can match only
        // one way, but free text can match both ways and then counts twice.
        counts.midnight += (d16 == day.full ? 1 : 0) + (d11 == day.withoutWeekday ? 1 : 0);
        // The day runs from 23:00 of the previous day up to 23:00 of its own. For 6 April, 23:10
        // on the 5th and 22:59 on the 6th count, and 23:00 on the 6th does not. A line without an
        // hour counts for its date, as its empty piece is not "23".
        counts.eleven += (d16 == previous.full && h24 == "23" ? 1 : 0);
        counts.eleven += (d11 == previous.withoutWeekday && h19 == "23" ? 1 : 0);
        counts.eleven += (d16 == day.full && h24 != "23" ? 1 : 0);
        counts.eleven += (d11 == day.withoutWeekday && h19 != "23" ? 1 : 0);
    }
    return counts;
}

std::vector<DateLine> DateLines(std::string_view file, std::size_t headSize, bool unfold)
{
    const std::string_view data = file.substr(0, file.find('\x1a'));
    const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    std::vector<DateLine> found;
    for (std::size_t start = 0; start < data.size(); ++start) {
        // The LF of a CR LF also passes as a start, but the line found there is empty and fails
        // the test for "Date:".
        if (start > 0 && !isLineEnd(data[start - 1]))
            continue;
        // The limit runs from the start of this line, so it also cuts the lines joined on below.
        const std::string_view window = data.substr(start, headSize);
        std::size_t at = 0;
        DateLine line;
        while (at < window.size() && !isLineEnd(window[at]))
            line.text += window[at++];
        // Taken before any unfolding: "Date: a\r\n b" unfolds to "Date: a b" with a lineSize of 7.
        line.lineSize = line.text.size();
        if (line.lineSize < 5 || line.text.compare(0, 5, "Date:") != 0)
            continue;
        // Each round begins with at on a line end. It stops at the end of the window or at a line
        // that does not begin with a blank or a tab; that blank or tab itself stays in the text.
        while (unfold && at < window.size()) {
            // Step over the line end, CR LF as one.
            if (window[at] == '\r' && at + 1 < window.size() && window[at + 1] == '\n')
                at += 2;
            else
                ++at;
            if (at == window.size() || (window[at] != ' ' && window[at] != '\t'))
                break;
            while (at < window.size() && !isLineEnd(window[at]))
                line.text += window[at++];
        }
        found.push_back(line);
    }
    return found;
}

void PrintTo(const DateLine& line, std::ostream* out)
{
    *out << '"';
    for (const char c : line.text) {
        // The mask removes the sign extension of bytes from 128 up, and std::dec brings decimal
        // back for the size printed last.
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            *out << "\\x" << std::hex << (static_cast<unsigned>(c) & 0xFF) << std::dec;
        else
            *out << c;
    }
    *out << "\"/" << line.lineSize;
}

}  // namespace reference

namespace reference {

namespace {

// Applies to the bytes after the colon, leading blanks included.
constexpr std::size_t kFieldKept = 1024;

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        // Changes ASCII letters only, whatever the locale, and keeps the length, which PostOf
        // relies on to find the colon.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The name of the header field line, or "" when line is none.
std::string FieldName(const std::string& line)
{
    const std::size_t colon = line.find(':');
    // An empty name is no field. A line that begins with a blank or a tab fails the byte check
    // below, so a continuation line has no name either.
    if (colon == 0 || colon == std::string::npos || colon > 998)
        return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 33 || c > 126)
            return {};
    }
    return LowerCase(line.substr(0, colon));
}

bool Continues(const std::string& line)
{
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

bool BeginsFrom(const std::string& line)
{
    // The blank is part of the test, so a "From:" header field does not match.
    return line.compare(0, 5, "From ") == 0;
}

// The message whose header is lines[first, last).
Post PostOf(const std::vector<std::string>& lines, std::size_t first, std::size_t last)
{
    Post post;
    // Flags, not empty values, tell that a field was found: an empty first Date field still keeps
    // a later one out.
    bool haveDate = false;
    bool haveId = false;
    for (std::size_t i = first; i < last; ++i) {
        const std::string& line = lines[i];
        const std::string name = FieldName(line);
        std::string* value = nullptr;
        if (name == "date" && !haveDate) {
            haveDate = true;
            value = &post.date;
        } else if (name == "message-id" && !haveId) {
            haveId = true;
            value = &post.messageId;
        }
        if (!value)
            continue;
        std::string whole = line.substr(name.size() + 1);
        // Joins the continuation lines with their leading blanks, stopping at the header's end or
        // at the first line that is none.
        for (std::size_t j = i + 1; j < last && Continues(lines[j]); ++j)
            whole += lines[j];
        *value = whole.substr(0, kFieldKept);
    }
    // Runs after the cut, so blanks use up part of the bytes kept. Only the date loses them; the
    // ID keeps its own. A date of blanks alone becomes empty.
    const std::size_t blanks = post.date.find_first_not_of(" \t");
    post.date.erase(0, blanks == std::string::npos ? post.date.size() : blanks);
    return post;
}

// Where the header that starts at lines[first] ends: at the first empty line.
std::size_t HeaderEnd(const std::vector<std::string>& lines, std::size_t first)
{
    // With no empty line left, the result is lines.size(), which fits the half-open ranges used
    // here.
    while (first < lines.size() && !lines[first].empty())
        ++first;
    return first;
}

bool HoldsTransportField(const std::vector<std::string>& lines, std::size_t first, std::size_t last)
{
    static const std::string kTransport[] = {"path", "newsgroups", "message-id", "received", "return-path", "xref"};
    for (std::size_t i = first; i < last; ++i) {
        if (Continues(lines[i]))
            continue;
        const std::string name = FieldName(lines[i]);
        // A line that is neither a field nor a continuation ends the search. "Note: x", "hello",
        // "Path: y" is therefore no header, although a Path line follows.
        if (name.empty())
            return false;
        if (std::find(std::begin(kTransport), std::end(kTransport), name) != std::end(kTransport))
            return true;
    }
    return false;
}

}  // namespace

std::vector<Post> Posts(std::string_view file)
{
    const std::vector<std::string> lines = Lines(file);
    // The first line decides for the whole data; the two ways to find a message are not mixed.
    const bool mbox = !lines.empty() && BeginsFrom(lines.front());
    std::vector<Post> posts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // In a run of empty lines the later ones pass this check too, but they start no message.
        if (i > 0 && !lines[i - 1].empty())
            continue;
        if (mbox) {
            // The header begins after the "From " line. If that is the last line, the range is
            // empty and the post has no fields.
            if (BeginsFrom(lines[i]))
                posts.push_back(PostOf(lines, i + 1, HeaderEnd(lines, i + 1)));
        } else if (!FieldName(lines[i]).empty() && HoldsTransportField(lines, i, HeaderEnd(lines, i))) {
            // Here the paragraph's first line is itself a header field and belongs to the header.
            posts.push_back(PostOf(lines, i, HeaderEnd(lines, i)));
        }
    }
    return posts;
}

std::vector<Post> FolderPosts(const std::vector<std::string>& files)
{
    std::vector<Post> posts;
    for (const std::string& file : files) {
        const std::vector<std::string> lines = Lines(file);
        const std::size_t first = !lines.empty() && BeginsFrom(lines.front()) ? 1 : 0;
        // An empty file still adds a post, with both fields empty, so posts and files stay in
        // step.
        posts.push_back(PostOf(lines, first, HeaderEnd(lines, first)));
        // Checked after the push: the file that holds the byte still gives its post, and the files
        // after it give none.
        if (file.find('\x1a') != std::string::npos)
            break;
    }
    return posts;
}

std::vector<Post> Counted(const std::vector<Post>& posts, std::int64_t* copies)
{
    std::vector<Post> counted;
    std::set<std::uint64_t> seen;
    std::int64_t others = 0;
    for (const Post& post : posts) {
        const std::uint64_t id = MessageIdHash(post.messageId);
        // A hash of 0 is not looked up or stored, so such posts all count. Hashes 5, 0, 5, 0 give
        // three counted posts and one copy.
        if (id != 0 && !seen.insert(id).second) {
            ++others;
            continue;
        }
        counted.push_back(post);
    }
    if (copies)
        *copies = others;
    return counted;
}

void PrintTo(const Post& post, std::ostream* out)
{
    *out << "{date \"" << post.date << "\", id \"" << post.messageId << "\"}";
}

}  // namespace reference
