#include "LineSearch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TALLYWICK_X86_64 1
#endif

namespace {

constexpr char kFirst = 'D';
constexpr char kColon = ':';
constexpr std::size_t kColonAt = 4;  // "Date:"

// Looks at [begin, stop); the ':' of a 'D' may lie up to end.
LineStartSearch Portable(const char* begin, const char* stop, const char* end, const char** hits,
                         std::size_t capacity) noexcept
{
    LineStartSearch search;
    const char* dataEnd = stop;
    if (const void* ctrlZ = std::memchr(begin, kCtrlZ, static_cast<std::size_t>(stop - begin))) {
        dataEnd = static_cast<const char*>(ctrlZ);
        search.ctrlZ = true;
    }
    const char* p = begin;
    while (p != dataEnd && search.found < capacity) {
        p = static_cast<const char*>(std::memchr(p, kFirst, static_cast<std::size_t>(dataEnd - p)));
        if (!p) {
            p = dataEnd;
            break;
        }
        if (IsLineEnd(p[-1]) && (static_cast<std::size_t>(end - p) <= kColonAt || p[kColonAt] == kColon))
            hits[search.found++] = p;
        ++p;
    }
    search.resume = p;
    // Stopped short by a full batch: the Ctrl+Z found lies further on.
    search.ctrlZ = search.ctrlZ && p == dataEnd;
    return search;
}


// Whether p, a place whose byte before is readable, ends an empty line.
inline bool EndsEmptyLine(const char* p) noexcept
{
    return IsLineEnd(p[-1]) && IsLineEnd(p[0]) && !(p[-1] == kCR && p[0] == kLF);
}

// FindEmptyLines by a line end at a time, over the places [begin, stop).
LineStartSearch EmptyLinesPortable(const char* begin, const char* stop, const char** hits,
                                   std::size_t capacity) noexcept
{
    LineStartSearch search;
    const char* dataEnd = stop;
    if (const void* ctrlZ = std::memchr(begin, kCtrlZ, static_cast<std::size_t>(stop - begin))) {
        dataEnd = static_cast<const char*>(ctrlZ);
        search.ctrlZ = true;
    }
    // Only a place right after a line end (or begin) can end an empty line.
    const char* p = begin;
    while (p < dataEnd && search.found < capacity) {
        if (EndsEmptyLine(p))
            hits[search.found++] = p;
        const char* lineEnd = FindLineEnd(p, dataEnd);
        p = lineEnd == dataEnd ? dataEnd : lineEnd + 1;
    }
    search.resume = p;
    search.ctrlZ = search.ctrlZ && p == dataEnd;
    return search;
}

#ifdef TALLYWICK_X86_64

// Each loop looks at 64 bytes a step, from an aligned address, and in one pass
// finds both a "D" with a ":" four bytes on, rare in any text, and a Ctrl+Z.
// Only where something is found is anything more done. Hits are gathered
// rather than returned one at a time: a call and restart per hit would cost as
// much as a kilobyte of search.

// Writes the candidates of the step at p (bit i: p + i) to hits from found
// on, and returns how many there are now. Most steps with any have one: it is
// written without a branch (a step with none writes a place it does not
// count), so that a hit costs no mispredicted jump; the few more take a loop.
// KeepLineStarts then keeps those that start lines. The caller leaves room
// for 32 more. A step has at most 32
// candidates: a 'D' has a ':', never a 'D', four bytes on.
inline std::size_t PutCandidates(const char* p, std::uint64_t candidates, const char** hits,
                                 std::size_t found) noexcept
{
    hits[found] = p + __builtin_ctzll(candidates | std::uint64_t{1} << 63);
    found += candidates != 0;
    for (candidates &= candidates - 1; candidates != 0; candidates &= candidates - 1)
        hits[found++] = p + __builtin_ctzll(candidates);
    return found;
}

// Keeps, in order, the hits in [from, to) whose byte before ends a line;
// returns where they end.
inline std::size_t KeepLineStarts(const char** hits, std::size_t from, std::size_t to) noexcept
{
    std::size_t kept = from;
    for (std::size_t i = from; i != to; ++i) {
        hits[kept] = hits[i];
        kept += IsLineEnd(hits[i][-1]);
    }
    return kept;
}

// What a step of 64 bytes found: candidates (bit i: a 'D' at p + i with a
// ':' four bytes on) and Ctrl+Zs. Takes the candidates that start lines, up to
// the first Ctrl+Z; returns true when the search is over: at a Ctrl+Z, or with
// no room for another step's hits, where resume is set.
inline bool TakeStep(const char* p, std::uint64_t candidates, std::uint64_t ctrlZs, const char** hits,
                     std::size_t capacity, LineStartSearch& search) noexcept
{
    if (capacity - search.found < 64) {
        search.resume = p;
        return true;
    }
    if (ctrlZs != 0)
        candidates &= (ctrlZs & -ctrlZs) - 1;  // those before the first Ctrl+Z
    search.found = KeepLineStarts(hits, search.found, PutCandidates(p, candidates, hits, search.found));
    if (ctrlZs != 0) {
        search.resume = p + __builtin_ctzll(ctrlZs);
        search.ctrlZ = true;
        return true;
    }
    return false;
}

// Before a turn of a vector loop that puts candidates unchecked from
// unchecked on: whether hits has room for a turn's (kLineStartBatch: two
// steps), once those put so far have been checked. When not, resume is set.
inline bool RoomForATurn(const char* p, const char** hits, std::size_t capacity, std::size_t& unchecked,
                         LineStartSearch& search) noexcept
{
    if (capacity - search.found >= kLineStartBatch)
        return true;
    search.found = KeepLineStarts(hits, unchecked, search.found);
    unchecked = search.found;
    if (capacity - search.found >= kLineStartBatch)
        return true;
    search.resume = p;
    return false;
}

// Where the steps of a vector loop run: the 64-byte aligned stretch of
// [begin, end) whose bytes have the byte four on before end. Null when the
// stretch is too short to bother.
inline const char* StepsBegin(const char* begin, const char* end) noexcept
{
    const char* aligned =
        reinterpret_cast<const char*>((reinterpret_cast<std::uintptr_t>(begin) + 63) & ~std::uintptr_t{63});
    return end - aligned >= 256 ? aligned : nullptr;
}

inline const char* StepsEnd(const char* aligned, const char* end) noexcept
{
    // The last whole step's last bytes have theirs past end.
    return aligned + ((end - aligned) / 64 - 1) * 64;
}

// The portable loop before the steps, which begin at steps (null when there
// are none): false when the search is over before them.
inline bool Before(const char* begin, const char* steps, const char* end, const char** hits, std::size_t capacity,
                   LineStartSearch& search) noexcept
{
    search = Portable(begin, steps ? steps : end, end, hits, capacity);
    return steps && !search.ctrlZ && search.resume == steps;
}

// The portable loop after the steps.
inline LineStartSearch Edges(LineStartSearch search, const char* p, const char* end, const char** hits,
                             std::size_t capacity) noexcept
{
    const LineStartSearch rest = Portable(p, end, end, hits + search.found, capacity - search.found);
    return {search.found + rest.found, rest.resume, rest.ctrlZ};
}

__attribute__((target("avx2"), always_inline)) inline __m256i Load(const char* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"), always_inline)) inline std::uint32_t Mask32(__m256i bytes)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

__attribute__((target("avx2"))) LineStartSearch Avx2(const char* begin, const char* end, const char** hits,
                                                    std::size_t capacity) noexcept
{
    LineStartSearch search;
    const char* p = StepsBegin(begin, end);
    if (!Before(begin, p, end, hits, capacity, search))
        return search;
    const __m256i firsts = _mm256_set1_epi8(kFirst);
    const __m256i colons = _mm256_set1_epi8(kColon);
    const __m256i ctrlZBytes = _mm256_set1_epi8(kCtrlZ);
    const char* stepsEnd = StepsEnd(p, end);
    std::size_t unchecked = search.found;  // hits from here on may not start lines
    for (; p != stepsEnd; p += 64) {
        const __m256i low = Load(p);
        const __m256i high = Load(p + 32);
        const __m256i lowCandidates =
            _mm256_and_si256(_mm256_cmpeq_epi8(low, firsts), _mm256_cmpeq_epi8(Load(p + kColonAt), colons));
        const __m256i highCandidates =
            _mm256_and_si256(_mm256_cmpeq_epi8(high, firsts), _mm256_cmpeq_epi8(Load(p + 32 + kColonAt), colons));
        const __m256i lowCtrlZs = _mm256_cmpeq_epi8(low, ctrlZBytes);
        const __m256i highCtrlZs = _mm256_cmpeq_epi8(high, ctrlZBytes);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(lowCandidates, highCandidates),
                                            _mm256_or_si256(lowCtrlZs, highCtrlZs));
        if (_mm256_testz_si256(any, any))
            continue;
        const std::uint64_t candidates = Mask32(lowCandidates) | std::uint64_t{Mask32(highCandidates)} << 32;
        const std::uint64_t ctrlZs = Mask32(lowCtrlZs) | std::uint64_t{Mask32(highCtrlZs)} << 32;
        if (ctrlZs != 0) {
            search.found = KeepLineStarts(hits, unchecked, search.found);
            TakeStep(p, candidates, ctrlZs, hits, capacity, search);
            return search;
        }
        if (!RoomForATurn(p, hits, capacity, unchecked, search))
            return search;
        search.found = PutCandidates(p, candidates, hits, search.found);
    }
    search.found = KeepLineStarts(hits, unchecked, search.found);
    return Edges(search, p, end, hits, capacity);
}

__attribute__((target("avx512f,avx512bw"))) LineStartSearch Avx512(const char* begin, const char* end,
                                                                   const char** hits, std::size_t capacity) noexcept
{
    LineStartSearch search;
    const char* p = StepsBegin(begin, end);
    if (!Before(begin, p, end, hits, capacity, search))
        return search;
    const __m512i firsts = _mm512_set1_epi8(kFirst);
    const __m512i colons = _mm512_set1_epi8(kColon);
    const __m512i ctrlZBytes = _mm512_set1_epi8(kCtrlZ);
    const char* stepsEnd = StepsEnd(p, end);
    std::size_t unchecked = search.found;  // hits from here on may not start lines
    // Two steps at a time, their masks kept in mask registers until one of
    // them finds something.
    for (; stepsEnd - p >= 128; p += 128) {
        const __m512i bytes = _mm512_load_si512(p);
        const __m512i later = _mm512_load_si512(p + 64);
        const __mmask64 candidates =
            _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(bytes, firsts), _mm512_loadu_si512(p + kColonAt), colons);
        const __mmask64 laterCandidates = _mm512_mask_cmpeq_epi8_mask(
            _mm512_cmpeq_epi8_mask(later, firsts), _mm512_loadu_si512(p + 64 + kColonAt), colons);
        const __mmask64 ctrlZs = _mm512_cmpeq_epi8_mask(bytes, ctrlZBytes);
        const __mmask64 laterCtrlZs = _mm512_cmpeq_epi8_mask(later, ctrlZBytes);
        if (_kortestz_mask64_u8(_kor_mask64(candidates, ctrlZs), _kor_mask64(laterCandidates, laterCtrlZs)))
            continue;
        if (!_kortestz_mask64_u8(ctrlZs, laterCtrlZs)) {
            search.found = KeepLineStarts(hits, unchecked, search.found);
            if (!TakeStep(p, _cvtmask64_u64(candidates), _cvtmask64_u64(ctrlZs), hits, capacity, search))
                TakeStep(p + 64, _cvtmask64_u64(laterCandidates), _cvtmask64_u64(laterCtrlZs), hits, capacity, search);
            return search;
        }
        if (!RoomForATurn(p, hits, capacity, unchecked, search))
            return search;
        search.found = PutCandidates(p, _cvtmask64_u64(candidates), hits, search.found);
        search.found = PutCandidates(p + 64, _cvtmask64_u64(laterCandidates), hits, search.found);
    }
    search.found = KeepLineStarts(hits, unchecked, search.found);
    return Edges(search, p, end, hits, capacity);
}

// The empty lines' loops: each step of 64 bytes compares them and the bytes
// one before (so the byte before the step is read too) for CR and LF, and
// for a Ctrl+Z; a hit needs no check afterwards.

// Takes one step's empty lines (bit i: p + i) up to its first Ctrl+Z; true
// when the search is over: at a Ctrl+Z, or with no room for another step's,
// where resume is set.
inline bool TakeEmptyLines(const char* p, std::uint64_t found, std::uint64_t ctrlZs, const char** hits,
                           std::size_t capacity, LineStartSearch& search) noexcept
{
    if (capacity - search.found < 64) {
        search.resume = p;
        return true;
    }
    if (ctrlZs != 0)
        found &= (ctrlZs & -ctrlZs) - 1;
    search.found = PutCandidates(p, found, hits, search.found);
    if (ctrlZs != 0) {
        search.resume = p + __builtin_ctzll(ctrlZs);
        search.ctrlZ = true;
        return true;
    }
    return false;
}

inline LineStartSearch EmptyLinesEdges(LineStartSearch search, const char* p, const char* end, const char** hits,
                                       std::size_t capacity) noexcept
{
    const LineStartSearch rest = EmptyLinesPortable(p, end, hits + search.found, capacity - search.found);
    return {search.found + rest.found, rest.resume, rest.ctrlZ};
}

__attribute__((target("avx2"), always_inline)) inline __m256i EmptyLineEnds(__m256i bytes, __m256i before)
{
    const __m256i crs = _mm256_set1_epi8(kCR);
    const __m256i lfs = _mm256_set1_epi8(kLF);
    const __m256i crBefore = _mm256_cmpeq_epi8(before, crs);
    const __m256i lf = _mm256_cmpeq_epi8(bytes, lfs);
    const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, crs), lf);
    const __m256i endsBefore = _mm256_or_si256(crBefore, _mm256_cmpeq_epi8(before, lfs));
    return _mm256_andnot_si256(_mm256_and_si256(crBefore, lf), _mm256_and_si256(ends, endsBefore));
}

__attribute__((target("avx2"))) LineStartSearch EmptyLinesAvx2(const char* begin, const char* end,
                                                               const char** hits, std::size_t capacity) noexcept
{
    const char* p = StepsBegin(begin, end);
    LineStartSearch search = EmptyLinesPortable(begin, p ? p : end, hits, capacity);
    if (!p || search.ctrlZ || search.resume != p)
        return search;
    const __m256i ctrlZBytes = _mm256_set1_epi8(kCtrlZ);
    const char* stepsEnd = StepsEnd(p, end);
    for (; p != stepsEnd; p += 64) {
        const __m256i low = Load(p);
        const __m256i high = Load(p + 32);
        const __m256i lowFound = EmptyLineEnds(low, Load(p - 1));
        const __m256i highFound = EmptyLineEnds(high, Load(p + 31));
        const __m256i lowCtrlZs = _mm256_cmpeq_epi8(low, ctrlZBytes);
        const __m256i highCtrlZs = _mm256_cmpeq_epi8(high, ctrlZBytes);
        const __m256i any =
            _mm256_or_si256(_mm256_or_si256(lowFound, highFound), _mm256_or_si256(lowCtrlZs, highCtrlZs));
        if (_mm256_testz_si256(any, any))
            continue;
        const std::uint64_t found = Mask32(lowFound) | std::uint64_t{Mask32(highFound)} << 32;
        const std::uint64_t ctrlZs = Mask32(lowCtrlZs) | std::uint64_t{Mask32(highCtrlZs)} << 32;
        if (TakeEmptyLines(p, found, ctrlZs, hits, capacity, search))
            return search;
    }
    return EmptyLinesEdges(search, p, end, hits, capacity);
}

__attribute__((target("avx512f,avx512bw"))) LineStartSearch EmptyLinesAvx512(const char* begin, const char* end,
                                                                             const char** hits,
                                                                             std::size_t capacity) noexcept
{
    const char* p = StepsBegin(begin, end);
    LineStartSearch search = EmptyLinesPortable(begin, p ? p : end, hits, capacity);
    if (!p || search.ctrlZ || search.resume != p)
        return search;
    const __m512i crs = _mm512_set1_epi8(kCR);
    const __m512i lfs = _mm512_set1_epi8(kLF);
    const __m512i ctrlZBytes = _mm512_set1_epi8(kCtrlZ);
    const char* stepsEnd = StepsEnd(p, end);
    for (; p != stepsEnd; p += 64) {
        const __m512i bytes = _mm512_load_si512(p);
        const __m512i before = _mm512_loadu_si512(p - 1);
        const __mmask64 lf = _mm512_cmpeq_epi8_mask(bytes, lfs);
        const __mmask64 crBefore = _mm512_cmpeq_epi8_mask(before, crs);
        const __mmask64 ends = _kor_mask64(_mm512_cmpeq_epi8_mask(bytes, crs), lf);
        const __mmask64 endsBefore = _kor_mask64(crBefore, _mm512_cmpeq_epi8_mask(before, lfs));
        const __mmask64 found = _kandn_mask64(_kand_mask64(crBefore, lf), _kand_mask64(ends, endsBefore));
        const __mmask64 ctrlZs = _mm512_cmpeq_epi8_mask(bytes, ctrlZBytes);
        if (_kortestz_mask64_u8(found, ctrlZs))
            continue;
        if (TakeEmptyLines(p, _cvtmask64_u64(found), _cvtmask64_u64(ctrlZs), hits, capacity, search))
            return search;
    }
    return EmptyLinesEdges(search, p, end, hits, capacity);
}

SearchLoop BestLoop() noexcept
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f"))
        return SearchLoop::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return SearchLoop::Avx2;
    return SearchLoop::Portable;
}

// The best loop the processor has, or a plainer one that
// TALLYWICK_SEARCH_LOOP (avx2 or portable) asks for: benchmarks measure the
// loop of a processor without AVX-512 on one that has it. A loop better than
// the processor's best is never taken.
SearchLoop ChooseLoop() noexcept
{
    const SearchLoop best = BestLoop();
    const char* asked = std::getenv("TALLYWICK_SEARCH_LOOP");
    if (!asked)
        return best;
    const std::string_view name(asked);
    if (name == "portable")
        return SearchLoop::Portable;
    if (name == "avx2" && best != SearchLoop::Portable)
        return SearchLoop::Avx2;
    return best;
}

#else

SearchLoop ChooseLoop() noexcept
{
    return SearchLoop::Portable;
}

#endif

}  // namespace

SearchLoop ChosenSearchLoop() noexcept
{
    static const SearchLoop loop = ChooseLoop();
    return loop;
}

LineStartSearch FindLineStartsWith(SearchLoop loop, const char* begin, const char* end, const char** hits,
                                   std::size_t capacity) noexcept
{
    switch (loop) {
#ifdef TALLYWICK_X86_64
    case SearchLoop::Avx512:
        return Avx512(begin, end, hits, capacity);
    case SearchLoop::Avx2:
        return Avx2(begin, end, hits, capacity);
#endif
    default:
        return Portable(begin, end, end, hits, capacity);
    }
}

LineStartSearch FindLineStarts(const char* begin, const char* end, const char** hits, std::size_t capacity) noexcept
{
    static const SearchLoop loop = ChosenSearchLoop();
    return FindLineStartsWith(loop, begin, end, hits, capacity);
}

LineStartSearch FindEmptyLinesWith(SearchLoop loop, const char* begin, const char* end, const char** hits,
                                   std::size_t capacity) noexcept
{
    switch (loop) {
#ifdef TALLYWICK_X86_64
    case SearchLoop::Avx512:
        return EmptyLinesAvx512(begin, end, hits, capacity);
    case SearchLoop::Avx2:
        return EmptyLinesAvx2(begin, end, hits, capacity);
#endif
    default:
        return EmptyLinesPortable(begin, end, hits, capacity);
    }
}

LineStartSearch FindEmptyLines(const char* begin, const char* end, const char** hits, std::size_t capacity) noexcept
{
    static const SearchLoop loop = ChosenSearchLoop();
    return FindEmptyLinesWith(loop, begin, end, hits, capacity);
}
