#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A wildmat, RFC 3977's pattern of newsgroup names (section 4): alternatives
// separated by ",", each of which a leading "!" may negate, made of "*" (any
// characters, or none), "?" (one character) and characters that stand for
// themselves; with the extension that INN and others serve, "[...]" (one
// character of a set: "[a-z0-9]", or not of it: "[^...]", a "]" or "-" first
// standing for itself) and "\" (the next character as itself). A character
// is one of UTF-8; a byte that begins none stands for itself. A name matches
// where the rightmost alternative that matches it is not negated.
class Wildmat {
public:
    // Throws std::invalid_argument, saying why, for text that is no wildmat:
    // nothing, an empty alternative, a "!" or "]" out of place, a "[" that is
    // never closed, a "\" at the end.
    explicit Wildmat(std::string_view text);

    bool Matches(std::string_view name) const;

    const std::string& Text() const noexcept { return text_; }

    // Whether text holds a character that a wildmat gives a meaning to:
    // ! * , ? [ \ ]. No group's name holds one.
    static bool HoldsSpecial(std::string_view text) noexcept;

private:
    struct Alternative {
        std::size_t begin;  // in text_, past its "!"
        std::size_t size;
        bool negated;
    };

    std::string text_;
    std::vector<Alternative> alternatives_;  // in the order written
};
