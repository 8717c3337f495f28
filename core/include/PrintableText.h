#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// text made safe to show on a terminal or in a window, for a line taken from a
// file, which may hold any byte: valid UTF-8 stays as it is, while every byte
// that is not part of valid UTF-8, every control character (C0, DEL and the C1
// range U+0080..U+009F, which terminals take as commands) and the backslash
// itself are written as \xHH, one per byte. The result is valid UTF-8.
std::string PrintableText(std::string_view text);

// text as a message shows what a person typed: in single quotes, and made
// safe as PrintableText makes it, so that no byte of it can command a terminal.
std::string QuotedText(std::string_view text);

// A number with its digits in groups of three, as figures are shown to a
// person: "1,234", "-56,789", "0". The same whatever the locale.
std::string ThousandsText(std::int64_t value);
