/*
 * Turns raw bytes and numbers into text fit to show. PrintableText walks its input one UTF-8
 * sequence at a time, copying what is well formed and writing control characters, backslashes and
 * malformed bytes as \xHH. QuotedText wraps that result in single quotes, while ThousandsText
 * stands apart and groups a number's digits.
 */
#include "PrintableText.h"

#include <cstdint>

namespace {

bool IsContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of text (Unicode's
// table 3-7: no overlong forms, no surrogates, nothing past U+10FFFF), or 0.
std::size_t SequenceLength(std::string_view text) noexcept
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte's range does the work of a decode: E0 80 would be overlong, ED A0 a
        // surrogate, so both fail at line's end without computing the code point.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test must come first, as at() checks no bounds.
    if (text.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(at(i)))
            return 0;
    }
    return length;
}

// The sequence must be well formed and not empty.
bool IsControl(std::string_view sequence) noexcept
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1)
        return lead < 0x20 || lead == 0x7F;
    // U+0080..U+009F are C2 80..C2 9F.
    return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

void AppendEscaped(std::string& out, std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
}

}  // namespace

std::string PrintableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
        // A malformed start gives up just one byte, so the scan moves on and finds the next good
        // character: E2 82 41 becomes \xE2\x82A.
        const std::string_view sequence = text.substr(0, length == 0 ? 1 : length);
        // With backslash itself written as \x5C, a backslash in the result can only begin an
        // escape.
        if (length == 0 || IsControl(sequence) || sequence == "\\")
            AppendEscaped(out, sequence);
        else
            out += sequence;
        text.remove_prefix(sequence.size());
    }
    return out;
}

std::string ThousandsText(std::int64_t value)
{
    // The magnitude as unsigned, so that the most negative value has one too.
    std::uint64_t rest = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string reversed;
    // Digits come lowest first, and the first pass runs even for 0: 1234567 builds "765,432,1",
    // reversed at the end.
    for (int digits = 0; digits == 0 || rest != 0; ++digits, rest /= 10) {
        if (digits > 0 && digits % 3 == 0)
            reversed += ',';
        reversed += static_cast<char>('0' + rest % 10);
    }
    if (value < 0)
        reversed += '-';
    return std::string(reversed.rbegin(), reversed.rend());
}

std::string QuotedText(std::string_view text)
{
    std::string quoted = "'";
    quoted += PrintableText(text);
    quoted += '\'';
    return quoted;
}
