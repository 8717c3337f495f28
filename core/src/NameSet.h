#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "BytePattern.h"
#include "Calendar.h"

// The first three bytes of a word (Load8), as a number below 2^24.
constexpr std::uint32_t NameKey(std::uint64_t word) noexcept
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::uint32_t>(word & 0xFFFFFF);
    else
        return static_cast<std::uint32_t>(word >> 40);
}

// The same of the first three bytes of name, which must have them.
constexpr std::uint32_t NameKey(std::string_view name) noexcept
{
    return NameKey(Pack8({static_cast<std::uint8_t>(name[0]), static_cast<std::uint8_t>(name[1]),
                          static_cast<std::uint8_t>(name[2]), 0, 0, 0, 0, 0}));
}

// Which of N names of three letters three bytes are, by a look-up in a table
// where no two names share a slot: as the names are written, or in any case.
template <std::size_t N, std::uint32_t Multiplier, int Bits>
class NameSet {
public:
    constexpr explicit NameSet(const std::array<std::string_view, N>& names) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
            slots_[Slot(NameKey(names[i]))] = Entry{NameKey(names[i]), static_cast<int>(i)};
    }

    // Where the name with key stands in names, in the same case; -1 for none.
    constexpr int Index(std::uint32_t key) const noexcept
    {
        const Entry& entry = slots_[Slot(key)];
        return entry.key == key ? entry.index : -1;
    }

    // The same in any case: "FRI" and "fri" are "Fri".
    constexpr int IndexInAnyCase(std::uint32_t key) const noexcept
    {
        const Entry& entry = slots_[Slot(key)];
        return (entry.key | kCaseBits) == (key | kCaseBits) ? entry.index : -1;
    }

    // Whether every name kept a slot of its own.
    constexpr bool Holds(const std::array<std::string_view, N>& names) const noexcept
    {
        for (const std::string_view name : names) {
            if (Index(NameKey(name)) < 0)
                return false;
        }
        return true;
    }

private:
    // A letter's case is its bit 0x20, and only a letter of either case
    // gives a lower-case letter with it set: the slot is that of the name in
    // lower case, and two keys that agree with it set name the same name.
    static constexpr std::uint32_t kCaseBits = 0x202020;
    static constexpr std::uint32_t Slot(std::uint32_t key) noexcept
    {
        return (key | kCaseBits) * Multiplier >> (32 - Bits);
    }

    struct Entry {
        std::uint32_t key = UINT32_MAX;  // no three bytes give this key, in any case
        int index = -1;
    };
    std::array<Entry, std::size_t{1} << Bits> slots_{};
};

// The names of Calendar.h: weekdays from Sunday (0) as
// std::chrono::weekday::c_encoding counts them, months from January (0).
inline constexpr NameSet<7, 0x131f, 3> kWeekdaySet(kWeekdayNames);
inline constexpr NameSet<12, 0x67e5, 4> kMonthSet(kMonthNames);
static_assert(kWeekdaySet.Holds(kWeekdayNames) && kMonthSet.Holds(kMonthNames));
