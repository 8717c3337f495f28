// Reads one date text per line of standard input through ReadMailDate and
// prints, a line for each, "SHAPE EPOCH-SECONDS OFFSET-MINUTES YEAR-DIGITS" for
// a read date or "SHAPE" alone for one not read. Lines may write \r, \n, \t,
// \\ and \xHH for the bytes they stand for, so that a folded field fits on
// one line. Built for the tests only.

#include <cstdio>
#include <iostream>
#include <string>

#include "MailDate.h"

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Unescaped(const std::string& line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char c = line[++i];
        if (c == 'r') {
            out += '\r';
        } else if (c == 'n') {
            out += '\n';
        } else if (c == 't') {
            out += '\t';
        } else if (c == 'x' && i + 2 < line.size() && HexValue(line[i + 1]) >= 0 && HexValue(line[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(line[i + 1]) * 16 + HexValue(line[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const MailDate date = ReadMailDate(Unescaped(line));
        if (IsRead(date.shape))
            std::printf("%s %lld %d %d\n", ShapeName(date.shape),
                        static_cast<long long>(date.instant.time_since_epoch().count()), date.offsetMinutes,
                        date.yearDigits);
        else
            std::printf("%s\n", ShapeName(date.shape));
    }
    return 0;
}
