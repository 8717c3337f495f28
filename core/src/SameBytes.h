#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Whether a and b hold the same bytes. For the short texts that are compared
// once or twice per date line (a date against a key, a date against the last
// one seen), where a call to memcmp would cost more than the comparison.
inline bool SameBytes(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y)
            return false;
    }
    for (; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}
