/*
 * Cuts fuzz inputs into parts and reports the ones that fail. TakeLine and Hash give a target its
 * texts and a repeatable number. Escaped makes bytes printable for Describe and Fail, and Fail
 * ends the process.
 */
#pragma once

// What the fuzz targets share: how a failing input is reported.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string Escaped(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so the four characters \x41 in the data print as \x5cx41
        // and can't be taken for an escaped byte.
        if (byte >= 32 && byte < 127 && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        }
    }
    return out;
}

[[noreturn]] inline void Fail(std::string_view input, const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "\n*** %s: %s\n    input \"%s\"\n", where.c_str(), what.c_str(), Escaped(input).c_str());
    std::abort();
}

inline std::uint32_t Hash(std::string_view bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// The line at the start of rest (up to LF), which rest then goes past.
inline std::string_view TakeLine(std::string_view& rest)
{
    const std::size_t lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    // Without an LF the line is all of rest, which becomes empty; otherwise the LF is dropped from
    // both.
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    return line;
}

inline std::string Describe(const std::vector<std::string>& lines)
{
    std::string out = std::to_string(lines.size()) + " lines [";
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? ", \"" : "\"") + Escaped(lines[i]) + "\"";
    return out + "]";
}

}  // namespace fuzz
