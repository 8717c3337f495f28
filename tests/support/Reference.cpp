#include "Reference.h"

#include <chrono>
#include <initializer_list>

#include "ClockCounts.h"
#include "MailDate.h"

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
    if (text.size() >= 7 && text[3] == ',' && text[4] == ' ' && IsDigit(text[5]) && text[6] == ' ')
        return text.substr(0, 5) + '0' + text.substr(5);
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
    std::string text = kWeekdays[std::chrono::weekday(day).c_encoding()];
    text += ", ";
    text += static_cast<char>('0' + dayOfMonth / 10);
    text += static_cast<char>('0' + dayOfMonth % 10);
    text += ' ';
    text += kMonths[static_cast<unsigned>(date.month()) - 1];
    text += ' ';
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
    const std::string whole = line;
    if (line.size() > 6)
        line = line.substr(0, 6) + TwoDigitDay(line.substr(6));
    if (LaidOut(line))
        return line;
    const MailDate date = ReadMailDate(whole.substr(0, 256).substr(5));
    if (!HasWrittenTime(date.shape))
        return line;
    const auto day = std::chrono::floor<std::chrono::days>(date.written);
    const auto hour = std::chrono::floor<std::chrono::hours>(date.written - day).count();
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
        if (c == '\x1a')
            break;
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            lineOpen = false;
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
    if (const auto day = ReadTypedDay(text)) {
        keys.full = DayText(*day);
        keys.namesDay = true;
    } else {
        keys.full = TwoDigitDay(std::string(text.substr(first, last - first)));
    }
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
        const std::string h24 = Columns(line, 24, 2);
        const std::string h19 = Columns(line, 19, 2);
        counts.midnight += (d16 == day.full ? 1 : 0) + (d11 == day.withoutWeekday ? 1 : 0);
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
        if (start > 0 && !isLineEnd(data[start - 1]))
            continue;
        const std::string_view window = data.substr(start, headSize);
        std::size_t at = 0;
        DateLine line;
        while (at < window.size() && !isLineEnd(window[at]))
            line.text += window[at++];
        line.lineSize = line.text.size();
        if (line.lineSize < 5 || line.text.compare(0, 5, "Date:") != 0)
            continue;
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
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            *out << "\\x" << std::hex << (static_cast<unsigned>(c) & 0xFF) << std::dec;
        else
            *out << c;
    }
    *out << "\"/" << line.lineSize;
}

}  // namespace reference
