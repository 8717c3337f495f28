#pragma once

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
