#include "Wildmat.h"

#include <cstdint>
#include <stdexcept>

namespace {

// A character of a name or pattern: its code point and its bytes. A byte
// that begins no valid UTF-8 sequence is a character of its own, numbered
// past every code point so that it equals no other.
struct Char {
    std::uint32_t code;
    std::size_t size;
};

constexpr std::uint32_t kLoneByte = 0x110000;

bool Continues(std::string_view text, std::size_t at) noexcept
{
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

Char CharAt(std::string_view text, std::size_t at) noexcept
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const Char lone{kLoneByte + lead, 1};
    if (lead < 0x80)
        return {lead, 1};
    std::size_t size = 0;
    std::uint32_t code = 0;
    std::uint32_t least = 0;  // below this, the sequence is an overlong form
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return lone;
    }
    for (std::size_t i = 1; i < size; ++i) {
        if (!Continues(text, at + i))
            return lone;
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return lone;
    return {code, size};
}

// Where the class that opens at open ends (past its "]"); npos when it
// does not.
std::size_t ClassEnd(std::string_view pattern, std::size_t open) noexcept
{
    std::size_t at = open + 1;
    if (at < pattern.size() && pattern[at] == '^')
        ++at;
    bool first = true;
    while (at < pattern.size()) {
        if (pattern[at] == ']' && !first)
            return at + 1;
        first = false;
        if (pattern[at] == '\\' && at + 1 < pattern.size())
            ++at;
        at += CharAt(pattern, at).size;
    }
    return std::string_view::npos;
}

// A member of a class at at, a "\" taking the next character as itself;
// moves at past it.
Char ClassMember(std::string_view pattern, std::size_t& at) noexcept
{
    if (pattern[at] == '\\')
        ++at;
    const Char member = CharAt(pattern, at);
    at += member.size;
    return member;
}

// Whether the class that opens at open holds code; end is set past it.
bool InClass(std::string_view pattern, std::size_t open, std::uint32_t code, std::size_t& end) noexcept
{
    std::size_t at = open + 1;
    const bool negated = pattern[at] == '^';
    if (negated)
        ++at;
    bool found = false;
    for (bool first = true; first || pattern[at] != ']'; first = false) {
        const Char low = ClassMember(pattern, at);
        if (pattern[at] == '-' && at + 1 < pattern.size() && pattern[at + 1] != ']') {
            ++at;
            const Char high = ClassMember(pattern, at);
            found = found || (low.code <= code && code <= high.code);
        } else {
            found = found || low.code == code;
        }
    }
    end = at + 1;
    return found != negated;
}

// Whether the item of pattern at pi ("?", a class, an escaped or a plain
// character) matches the character of name at ni; moves both past them.
bool MatchItem(std::string_view pattern, std::size_t& pi, std::string_view name, std::size_t& ni) noexcept
{
    const Char got = CharAt(name, ni);
    bool matches = false;
    switch (pattern[pi]) {
    case '?':
        matches = true;
        ++pi;
        break;
    case '[':
        matches = InClass(pattern, pi, got.code, pi);
        break;
    case '\\':
        ++pi;
        [[fallthrough]];
    default: {
        const Char want = CharAt(pattern, pi);
        matches = want.code == got.code;
        pi += want.size;
    }
    }
    ni += got.size;
    return matches;
}

// Whether name matches one alternative, which holds no ",".
bool MatchesAlternative(std::string_view pattern, std::string_view name) noexcept
{
    std::size_t pi = 0;
    std::size_t ni = 0;
    // After the last "*" met: where its pattern goes on, and the part of the
    // name it has taken up to. The "*" takes one more character at a time
    // whenever what follows it fails; earlier stars need never take more.
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    for (;;) {
        if (pi < pattern.size() && pattern[pi] == '*') {
            starPattern = ++pi;
            starName = ni;
            continue;
        }
        if (ni == name.size())
            return pi == pattern.size();
        if (pi < pattern.size()) {
            std::size_t nextPattern = pi;
            std::size_t nextName = ni;
            if (MatchItem(pattern, nextPattern, name, nextName)) {
                pi = nextPattern;
                ni = nextName;
                continue;
            }
        }
        if (starPattern == std::string_view::npos)
            return false;
        starName += CharAt(name, starName).size;
        pi = starPattern;
        ni = starName;
    }
}

}  // namespace

Wildmat::Wildmat(std::string_view text) : text_(text)
{
    if (text.empty())
        throw std::invalid_argument("the pattern is empty");
    std::size_t at = 0;
    Alternative alternative{};
    const auto begin = [&] {
        alternative.negated = at < text.size() && text[at] == '!';
        at += alternative.negated ? 1 : 0;
        alternative.begin = at;
    };
    const auto end = [&] {
        alternative.size = at - alternative.begin;
        if (alternative.size == 0)
            throw std::invalid_argument("the pattern has an empty alternative");
        alternatives_.push_back(alternative);
    };
    begin();
    while (at < text.size()) {
        switch (text[at]) {
        case ',':
            end();
            ++at;
            begin();
            break;
        case '\\':
            if (at + 1 == text.size())
                throw std::invalid_argument("the pattern ends in a '\\' that escapes nothing");
            at += 1 + CharAt(text, at + 1).size;
            break;
        case '[':
            at = ClassEnd(text, at);
            if (at == std::string_view::npos)
                throw std::invalid_argument("a '[' in the pattern is never closed");
            break;
        case '!':
            throw std::invalid_argument("a '!' in the pattern stands elsewhere than at the start of an alternative");
        case ']':
            throw std::invalid_argument("a ']' in the pattern closes no '['");
        default:
            at += CharAt(text, at).size;
        }
    }
    end();
}

bool Wildmat::Matches(std::string_view name) const
{
    for (auto alternative = alternatives_.rbegin(); alternative != alternatives_.rend(); ++alternative) {
        if (MatchesAlternative(std::string_view(text_).substr(alternative->begin, alternative->size), name))
            return !alternative->negated;
    }
    return false;
}

bool Wildmat::HoldsSpecial(std::string_view text) noexcept
{
    return text.find_first_of("!*,?[\\]") != std::string_view::npos;
}
