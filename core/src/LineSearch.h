#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
#ifdef __SSE2__
    // Sixteen bytes at a time, which every x86-64 processor has: a date
    // line's end mostly lies in its first three.
    const __m128i crs = _mm_set1_epi8(kCR);
    const __m128i lfs = _mm_set1_epi8(kLF);
    for (; end - begin >= 16; begin += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        const auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, crs), _mm_cmpeq_epi8(bytes, lfs))));
        if (found != 0)
            return begin + std::countr_zero(found);
    }
#endif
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

// Where a search for date lines stopped.
struct LineStartSearch {
    std::size_t found = 0;         // hits written
    const char* resume = nullptr;  // where to go on looking; at a Ctrl+Z when ctrlZ
    bool ctrlZ = false;            // resume is the first Ctrl+Z: the data ends there
};

// The line starts that may begin "Date:": the p in [begin, end) where p[-1]
// is CR or LF, p[0] is 'D', and p[4] is ':' or not yet known, being at or past
// end. begin[-1] must be readable. The search ends at the first Ctrl+Z (byte
// 26), which ends the data: no hit lies at or after it (and a line that it
// cuts before its fifth byte is no date line).
//
// Writes the first of them, in order, to hits, at most capacity of them
// (capacity at least kLineStartBatch), and stops at end, at the first Ctrl+Z,
// or, having found some, when fewer than kLineStartBatch places are left.
inline constexpr std::size_t kLineStartBatch = 64;
LineStartSearch FindLineStarts(const char* begin, const char* end, const char** hits, std::size_t capacity) noexcept;

// The empty lines: the p in [begin, end) where p[-1] ends a line and p[0]
// is a CR or LF that ends an empty one, that is p[-1] and p[0] are each CR or
// LF but not CR and LF, a pair that ends one line. begin[-1] must be
// readable. As FindLineStarts: up to the first Ctrl+Z, at most capacity hits
// (capacity at least 2 * kLineStartBatch), stopping short, having found
// some, when fewer than kLineStartBatch places are left.
LineStartSearch FindEmptyLines(const char* begin, const char* end, const char** hits, std::size_t capacity) noexcept;

// The first CR, LF or Ctrl+Z in [begin, end), or end when there is none.
inline const char* FindLineEndOrCtrlZ(const char* begin, const char* end) noexcept
{
#ifdef __SSE2__
    const __m128i crs = _mm_set1_epi8(kCR);
    const __m128i lfs = _mm_set1_epi8(kLF);
    const __m128i ctrlZs = _mm_set1_epi8(kCtrlZ);
    for (; end - begin >= 16; begin += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, crs), _mm_cmpeq_epi8(bytes, lfs)), _mm_cmpeq_epi8(bytes, ctrlZs))));
        if (found != 0)
            return begin + std::countr_zero(found);
    }
#endif
    while (begin != end && !IsLineEnd(*begin) && *begin != kCtrlZ)
        ++begin;
    return begin;
}

// Which loop FindLineStarts runs, chosen once from what the processor has.
enum class SearchLoop { Portable, Avx2, Avx512 };
SearchLoop ChosenSearchLoop() noexcept;

// One loop in particular, for tests and benchmarks; a loop the processor
// lacks must not be asked for.
LineStartSearch FindLineStartsWith(SearchLoop loop, const char* begin, const char* end, const char** hits,
                                   std::size_t capacity) noexcept;
LineStartSearch FindEmptyLinesWith(SearchLoop loop, const char* begin, const char* end, const char** hits,
                                   std::size_t capacity) noexcept;
