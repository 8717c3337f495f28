#include "Reference.h"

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
    keys.full = TwoDigitDay(std::string(text.substr(first, last - first)));
    keys.noDay = keys.full.size() > 5 ? keys.full.substr(5) : std::string();
    return keys;
}

Counts Count(std::string_view file, const Keys& day, const Keys& previous)
{
    Counts counts;
    for (std::string line : Lines(file)) {
        if (Columns(line, 1, 5) != "Date:")
            continue;
        if (line.size() > 6)
            line = line.substr(0, 6) + TwoDigitDay(line.substr(6));
        const std::string d16 = Columns(line, 7, 16);
        const std::string d11 = Columns(line, 7, 11);
        const std::string h24 = Columns(line, 24, 2);
        const std::string h19 = Columns(line, 19, 2);
        counts.midnight += (d16 == day.full ? 1 : 0) + (d11 == day.noDay ? 1 : 0);
        counts.eleven += (d16 == previous.full && h24 == "23" ? 1 : 0);
        counts.eleven += (d11 == previous.noDay && h19 == "23" ? 1 : 0);
        counts.eleven += (d16 == day.full && h24 != "23" ? 1 : 0);
        counts.eleven += (d11 == day.noDay && h19 != "23" ? 1 : 0);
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
