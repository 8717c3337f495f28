#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time: (x - 1) & ~x has its high bit set in the
        // first zero byte of x (and maybe in later ones), x being the word
        // with CR, or LF, taken away from every byte.
        constexpr std::uint64_t kOnes = 0x0101010101010101;
        constexpr std::uint64_t kHighBits = 0x8080808080808080;
        for (; end - begin >= 8; begin += 8) {
            std::uint64_t word;
            std::memcpy(&word, begin, sizeof word);
            const std::uint64_t cr = word ^ (kOnes * static_cast<unsigned char>(kCR));
            const std::uint64_t lf = word ^ (kOnes * static_cast<unsigned char>(kLF));
            const std::uint64_t found = (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighBits;
            if (found != 0)
                return begin + std::countr_zero(found) / 8;
        }
    }
    while (begin != end && !IsLineEnd(*begin))
        ++begin;
    return begin;
}

// The line starts that may begin with prefix (not empty): the p in
// [begin, end) where p[-1] is CR or LF, p[0] is prefix's first byte, and the
// byte at p + prefix.size() - 1 is prefix's last byte or not yet known, being
// at or past end. begin[-1] must be readable.
//
// Writes the first of them, in order, to hits, at most capacity of them
// (capacity at least kLineStartBatch), returns how many, and sets resume to
// where to go on looking: end once every byte has been looked at.
inline constexpr std::size_t kLineStartBatch = 64;
std::size_t FindLineStarts(const char* begin, const char* end, std::string_view prefix, const char** hits,
                           std::size_t capacity, const char** resume) noexcept;

// The same without vector instructions: what processors without AVX2 use.
std::size_t FindLineStartsPortable(const char* begin, const char* end, std::string_view prefix, const char** hits,
                                   std::size_t capacity, const char** resume) noexcept;
