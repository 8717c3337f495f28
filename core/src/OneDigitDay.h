#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "Ascii.h"

// Mail and news programs write the first nine days of a month with one
// digit; a typed day and a date line read such a day as its two-digit form.
struct OneDigitDay {
    std::size_t digit;  // index of the digit
    bool padded;        // a blank stands before it, which a '0' replaces; else a '0' is inserted
};

// Where text, from its first byte, writes a day of the month with one digit:
// "Fri, 6 Apr", "Fri,  6 Apr" (a blank before the digit) or "6 Apr".
constexpr std::optional<OneDigitDay> FindOneDigitDay(std::string_view text) noexcept
{
    if (text.size() >= 7 && text[3] == ',' && text[4] == ' ' && IsDigit(text[5]) && text[6] == ' ')
        return OneDigitDay{5, false};
    if (text.size() >= 8 && text[3] == ',' && text[4] == ' ' && text[5] == ' ' && IsDigit(text[6]) && text[7] == ' ')
        return OneDigitDay{6, true};
    if (text.size() >= 2 && IsDigit(text[0]) && text[1] == ' ')
        return OneDigitDay{0, false};
    return std::nullopt;
}
