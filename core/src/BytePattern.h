#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

// The tests that run for every date line look at eight bytes at once.

// The eight bytes at p as one word, in the order they stand.
inline std::uint64_t Load8(const char* p) noexcept
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

constexpr std::uint64_t Pack8(const std::array<std::uint8_t, 8>& bytes) noexcept
{
    return std::bit_cast<std::uint64_t>(bytes);
}

// Eight bytes laid out as a template says: '9' a digit, '?' any byte, any
// other byte itself.
class BytePattern {
public:
    constexpr explicit BytePattern(std::string_view pattern) noexcept
    {
        std::array<std::uint8_t, 8> mask{}, expected{}, digitAdd{}, digitMask{};
        for (std::size_t i = 0; i < 8; ++i) {
            if (pattern[i] == '9') {
                mask[i] = 0xF0;
                expected[i] = 0x30;
                digitAdd[i] = 0x06;
                digitMask[i] = 0xF0;
            } else if (pattern[i] != '?') {
                mask[i] = 0xFF;
                expected[i] = static_cast<std::uint8_t>(pattern[i]);
            }
        }
        mask_ = Pack8(mask);
        expected_ = Pack8(expected);
        digitAdd_ = Pack8(digitAdd);
        digitMask_ = Pack8(digitMask);
    }

    // A digit is a byte 0x30 to 0x3F that stays below 0x40 with 6 added. No
    // sum carries into the next byte once the first test has passed.
    constexpr bool Fits(std::uint64_t word) const noexcept
    {
        return (word & mask_) == expected_ && ((word + digitAdd_) & digitMask_) == (expected_ & digitMask_);
    }

private:
    std::uint64_t mask_ = 0;
    std::uint64_t expected_ = 0;
    std::uint64_t digitAdd_ = 0;
    std::uint64_t digitMask_ = 0;
};

// The two digits at p as a number, 0 to 99.
constexpr int TwoDigits(const char* p) noexcept
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}
