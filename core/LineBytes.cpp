#include "LineBytes.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TALLYWICK_X86_64 1
#endif

namespace {

#ifdef TALLYWICK_X86_64

__attribute__((target("avx2"), always_inline)) inline __m256i Load32(const char* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// 0xFF for each of the 32 bytes at `at` that equals first, is followed by
// second, and follows a byte from 8 to 15: CR or LF, or (rarely) some other
// control byte, which the caller rules out.
__attribute__((target("avx2"), always_inline)) inline __m256i CandidatesAvx2(const char* at, __m256i first,
                                                                            __m256i second)
{
    const __m256i pair = _mm256_and_si256(_mm256_cmpeq_epi8(Load32(at), first), _mm256_cmpeq_epi8(Load32(at + 1), second));
    const __m256i controlBefore =
        _mm256_cmpeq_epi8(_mm256_or_si256(Load32(at - 1), _mm256_set1_epi8(7)), _mm256_set1_epi8(15));
    return _mm256_and_si256(pair, controlBefore);
}

// Looks at 64 bytes a step, every byte together with the one before and after
// it, so that the cost does not depend on how often first, or the pair, turns
// up inside lines: only a line start with the pair stops the search.
__attribute__((target("avx2"))) const char* FindAvx2(const char* p, const char* end, char first,
                                                     char second) noexcept
{
    const __m256i firsts = _mm256_set1_epi8(first);
    const __m256i seconds = _mm256_set1_epi8(second);
    // The loads reach one byte past the 64 looked at.
    for (; end - p > 64; p += 64) {
        const __m256i low = CandidatesAvx2(p, firsts, seconds);
        const __m256i high = CandidatesAvx2(p + 32, firsts, seconds);
        const __m256i both = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(both, both))
            continue;
        std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                             std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
        for (; mask != 0; mask &= mask - 1) {
            const char* candidate = p + __builtin_ctzll(mask);
            if (IsLineEnd(candidate[-1]))
                return candidate;
        }
    }
    return FindLineStartingWithPortable(p, end, first, second);
}

using FindFunction = const char* (*)(const char*, const char*, char, char) noexcept;

FindFunction ChooseFind() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? FindAvx2 : FindLineStartingWithPortable;
}

#endif

}  // namespace

const char* FindLineStartingWith(const char* begin, const char* end, char first, char second) noexcept
{
#ifdef TALLYWICK_X86_64
    static const FindFunction find = ChooseFind();
    return find(begin, end, first, second);
#else
    return FindLineStartingWithPortable(begin, end, first, second);
#endif
}

const char* FindLineStartingWithPortable(const char* begin, const char* end, char first, char second) noexcept
{
    for (const char* p = begin; p != end; ++p) {
        p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(end - p)));
        if (!p)
            return end;
        if (IsLineEnd(p[-1]) && (p + 1 == end || p[1] == second))
            return p;
    }
    return end;
}
