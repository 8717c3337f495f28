#pragma once

#include <string_view>

// The bytes that typed and written text is read by, whatever the locale.

constexpr bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// A control byte or a space, codes 0 to 32: what a typed text loses at either end.
constexpr bool IsBlankByte(char c) noexcept
{
    return static_cast<unsigned char>(c) <= 32;
}

// text without its blank bytes (IsBlankByte) at either end.
constexpr std::string_view TrimBlankBytes(std::string_view text) noexcept
{
    while (!text.empty() && IsBlankByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankByte(text.back()))
        text.remove_suffix(1);
    return text;
}
