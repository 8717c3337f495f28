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

// 0xFF for each of the 32 bytes at `at` whose byte before is CR or LF.
__attribute__((target("avx2"), always_inline)) inline __m256i AfterLineEndAvx2(const char* at)
{
    const __m256i before = Load32(at - 1);
    return _mm256_or_si256(_mm256_cmpeq_epi8(before, _mm256_set1_epi8(kCR)),
                           _mm256_cmpeq_epi8(before, _mm256_set1_epi8(kLF)));
}

// Compares every byte with the byte after it, 64 at a time, and looks at the
// byte before only where the pair matches. So the cost hardly depends on the
// text: on how often `first` turns up inside lines or starts unwanted lines.
__attribute__((target("avx2"))) const char* FindAvx2(const char* p, const char* end, char first,
                                                     char second) noexcept
{
    const __m256i firsts = _mm256_set1_epi8(first);
    const __m256i seconds = _mm256_set1_epi8(second);
    // The loads reach one byte past the 64 looked at.
    for (; end - p > 64; p += 64) {
        const __m256i low = _mm256_and_si256(_mm256_cmpeq_epi8(Load32(p), firsts),
                                             _mm256_cmpeq_epi8(Load32(p + 1), seconds));
        const __m256i high = _mm256_and_si256(_mm256_cmpeq_epi8(Load32(p + 32), firsts),
                                              _mm256_cmpeq_epi8(Load32(p + 33), seconds));
        const __m256i pairs = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(pairs, pairs))
            continue;
        const auto lowMask =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(low, AfterLineEndAvx2(p))));
        const auto highMask =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(high, AfterLineEndAvx2(p + 32))));
        const std::uint64_t mask = lowMask | std::uint64_t{highMask} << 32;
        if (mask != 0)
            return p + __builtin_ctzll(mask);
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
