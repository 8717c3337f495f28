#pragma once

#include <cstddef>

// The bytes that shape an export file's lines.
inline constexpr char kCR = 13;
inline constexpr char kLF = 10;
inline constexpr char kCtrlZ = 26;

inline constexpr bool IsLineEnd(char c) noexcept
{
    return c == kCR || c == kLF;
}

// The first CR or LF in [begin, end), or end when there is none.
inline const char* FindLineEnd(const char* begin, const char* end) noexcept
{
    while (begin != end && !IsLineEnd(*begin))
        ++begin;
    return begin;
}

// The first p in [begin, end) that starts a line with the bytes first and
// second: p[-1] is CR or LF, p[0] is first, and p[1] is second or, at end - 1,
// not yet known. end when there is none. begin[-1] must be readable.
const char* FindLineStartingWith(const char* begin, const char* end, char first, char second) noexcept;

// The same without vector instructions: what processors without AVX2 use.
const char* FindLineStartingWithPortable(const char* begin, const char* end, char first, char second) noexcept;
