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

// 0xFF for each of the 32 bytes at `at` that equals first and has last
// `distance` bytes further on.
__attribute__((target("avx2"), always_inline)) inline __m256i PairsAvx2(const char* at, std::size_t distance,
                                                                       __m256i first, __m256i last)
{
    return _mm256_and_si256(_mm256_cmpeq_epi8(Load32(at), first), _mm256_cmpeq_epi8(Load32(at + distance), last));
}

// Compares 64 bytes a step with the first byte of the prefix and the bytes
// that stand where its last byte would with its last byte: for "Date:" a "D"
// with a ":" four bytes on, rare in any text. Only where both match is the
// byte before looked at. The hits are gathered rather than returned one at a
// time: a call and restart per hit would cost as much as a kilobyte of search.
__attribute__((target("avx2"))) std::size_t FindAvx2(const char* p, const char* end, std::string_view prefix,
                                                     const char** hits, std::size_t capacity,
                                                     const char** resume) noexcept
{
    const std::size_t distance = prefix.size() - 1;
    const __m256i first = _mm256_set1_epi8(prefix.front());
    const __m256i last = _mm256_set1_epi8(prefix.back());
    std::size_t found = 0;
    for (; static_cast<std::size_t>(end - p) >= 64 + distance; p += 64) {
        const __m256i low = PairsAvx2(p, distance, first, last);
        const __m256i high = PairsAvx2(p + 32, distance, first, last);
        const __m256i both = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(both, both))
            continue;
        if (capacity - found < 64) {
            *resume = p;
            return found;
        }
        std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                             std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
        for (; mask != 0; mask &= mask - 1) {
            const char* candidate = p + __builtin_ctzll(mask);
            hits[found] = candidate;
            found += IsLineEnd(candidate[-1]);
        }
    }
    return found + FindLineStartsPortable(p, end, prefix, hits + found, capacity - found, resume);
}

using FindFunction = std::size_t (*)(const char*, const char*, std::string_view, const char**, std::size_t,
                                     const char**) noexcept;

FindFunction ChooseFind() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? FindAvx2 : FindLineStartsPortable;
}

#endif

}  // namespace

std::size_t FindLineStarts(const char* begin, const char* end, std::string_view prefix, const char** hits,
                           std::size_t capacity, const char** resume) noexcept
{
#ifdef TALLYWICK_X86_64
    static const FindFunction find = ChooseFind();
    return find(begin, end, prefix, hits, capacity, resume);
#else
    return FindLineStartsPortable(begin, end, prefix, hits, capacity, resume);
#endif
}

std::size_t FindLineStartsPortable(const char* begin, const char* end, std::string_view prefix, const char** hits,
                                   std::size_t capacity, const char** resume) noexcept
{
    const std::size_t distance = prefix.size() - 1;
    std::size_t found = 0;
    const char* p = begin;
    while (p != end && found < capacity) {
        p = static_cast<const char*>(std::memchr(p, prefix.front(), static_cast<std::size_t>(end - p)));
        if (!p) {
            p = end;
            break;
        }
        if (IsLineEnd(p[-1]) && (static_cast<std::size_t>(end - p) <= distance || p[distance] == prefix.back()))
            hits[found++] = p;
        ++p;
    }
    *resume = p;
    return found;
}
