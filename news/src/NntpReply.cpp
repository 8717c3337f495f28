/*
 * Turns single lines of a server's replies into values, with no state and no input or output of
 * its own. The parsers of statuses, numbers and article lines return nothing for a line of the
 * wrong shape and leave the error to the caller. The views they return point into the caller's
 * line and last only as long as it does. Numbers all go through ParseDecimal, whose limit keeps
 * later sums with them from overflowing 64 bits.
 */
#include "NntpReply.h"

#include <algorithm>
#include <cstdint>

#include "Ascii.h"
#include "PrintableText.h"

namespace {

char Upper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Upper-cases the words so that they compare without regard to case: " Over  MsgId " gives "OVER"
// and "MSGID".
std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        std::string word;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            word += Upper(line[at++]);
        // Blanks at the end of the line leave an empty word, which is dropped.
        if (!word.empty())
            words.push_back(std::move(word));
    }
    return words;
}

// Decimal digits only, at most 2^63 - 1; 0 too.
std::optional<std::uint64_t> ParseDecimal(std::string_view text) noexcept
{
    // 19 digits are at most 10^19 - 1, below 2^64, so value cannot wrap in the loop; the test
    // after it then cuts at 2^63 - 1. Leading zeros count as digits.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<NntpStatus> ParseStatus(std::string_view line) noexcept
{
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]))
        return std::nullopt;
    // "200" and "200 " both give an empty text; "2000 ok" and "200-ok" are refused.
    if (line.size() > 3 && line[3] != ' ')
        return std::nullopt;
    return NntpStatus{(line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'),
                      line.size() > 4 ? line.substr(4) : std::string_view()};
}

std::optional<std::uint64_t> ParseArticleNumber(std::string_view text) noexcept
{
    const auto value = ParseDecimal(text);
    if (!value || *value == 0)
        return std::nullopt;
    return value;
}

// "3 10 12 misc.test" gives count 3, low 10 and high 12; whatever follows the third number is
// ignored.
std::optional<GroupStatus> ParseGroupStatus(std::string_view text) noexcept
{
    std::uint64_t numbers[3];
    for (std::uint64_t& number : numbers) {
        const std::size_t blank = text.find(' ');
        // A count or a mark of 0 is allowed here, unlike an article number.
        const auto value = ParseDecimal(text.substr(0, blank));
        if (!value)
            return std::nullopt;
        number = *value;
        // After the last blank text becomes empty, which ParseDecimal refuses, so "3 10" gives
        // nothing. Two blanks in a row fail the same way.
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
    return GroupStatus{numbers[0], numbers[1], numbers[2]};
}

NntpCapabilities ParseCapabilities(const std::vector<std::string>& lines)
{
    NntpCapabilities capabilities;
    for (const std::string& line : lines) {
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        const std::string& name = words.front();
        // Looks at the arguments only, after the label: "AUTHINFO SASL USER" has USER, "AUTHINFO
        // SASL" does not. Labels not named below are ignored.
        auto has = [&](std::string_view argument) {
            return std::find(words.begin() + 1, words.end(), argument) != words.end();
        };
        if (name == "READER")
            capabilities.reader = true;
        else if (name == "MODE-READER")
            capabilities.modeReader = true;
        else if (name == "OVER")
            capabilities.over = true;
        else if (name == "HDR")
            capabilities.hdr = true;
        else if (name == "STARTTLS")
            capabilities.startTls = true;
        else if (name == "AUTHINFO")
            capabilities.authinfoUser = has("USER");
        else if (name == "COMPRESS")
            capabilities.compressDeflate = has("DEFLATE");
    }
    return capabilities;
}

std::optional<std::string_view> Unstuffed(std::string_view line) noexcept
{
    // The end is tested before the dot is removed: "." ends the reply, while ".." is a line
    // holding a single dot.
    if (line == ".")
        return std::nullopt;
    if (!line.empty() && line.front() == '.')
        line.remove_prefix(1);
    return line;
}

std::optional<DateEntry> ParseOverviewLine(std::string_view line) noexcept
{
    // For "7\tSubj\tFrom\tDate\t<id>" the tabs are at 1, 6, 11 and 16, so the date is the 4
    // characters from 12 on.
    std::size_t tabs[4];
    std::size_t from = 0;
    for (std::size_t& tab : tabs) {
        tab = line.find('\t', from);
        if (tab == std::string_view::npos) {
            // The Date field may be the last one a short line gives.
            if (&tab != &tabs[3])
                return std::nullopt;
            // The end of the line stands in for the missing tab, so the date's length comes out
            // right and the Message-ID stays empty.
            tab = line.size();
        }
        from = tab + 1;
    }
    const auto number = ParseArticleNumber(line.substr(0, tabs[0]));
    if (!number)
        return std::nullopt;
    DateEntry entry{*number, line.substr(tabs[2] + 1, tabs[3] - tabs[2] - 1), {}};
    if (tabs[3] < line.size()) {
        const std::string_view rest = line.substr(tabs[3] + 1);
        entry.messageId = rest.substr(0, rest.find('\t'));
    }
    return entry;
}

// A number with nothing after it is still an entry, with an empty date.
std::optional<DateEntry> ParseHeaderLine(std::string_view line) noexcept
{
    const std::size_t blank = line.find(' ');
    const auto number = ParseArticleNumber(line.substr(0, blank));
    if (!number)
        return std::nullopt;
    return DateEntry{*number, blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1), {}};
}

std::string Shown(std::string_view text)
{
    // The limit counts the server's bytes before they are escaped, so the text shown can be
    // longer.
    constexpr std::size_t kShown = 200;
    return PrintableText(text.substr(0, kShown)) + (text.size() > kShown ? "..." : "");
}
