#include "PostIds.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <cstring>
#include <utility>

namespace {

bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The eight bytes at p as a number whose lowest byte is p[0], whatever the
// processor: hashes must be the same everywhere.
std::uint64_t LoadLittle(const unsigned char* p, std::size_t n) noexcept
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < n; ++i)
        word |= std::uint64_t{p[i]} << (8 * i);
    return word;
}

std::uint64_t Load8Little(const unsigned char* p) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    } else {
        return LoadLittle(p, 8);
    }
}

// The product of a and b folded to 64 bits: every bit of each moves many of the result.
__extension__ using Wide = unsigned __int128;

std::uint64_t Mix(std::uint64_t a, std::uint64_t b) noexcept
{
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

constexpr std::uint64_t kOdd0 = 0xa0761d6478bd642f;
constexpr std::uint64_t kOdd1 = 0xe7037ed1a0b428db;
constexpr std::uint64_t kOdd2 = 0x8ebc6af09c88c6e3;
constexpr std::uint64_t kOdd3 = 0x589965cc75374cc3;

std::uint64_t HashBytes(std::string_view text) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    std::uint64_t hash = Mix(kOdd0 ^ left, kOdd1);
    for (; left > 16; left -= 16, p += 16)
        hash = Mix(Load8Little(p) ^ kOdd1, Load8Little(p + 8) ^ hash);
    const std::uint64_t a = LoadLittle(p, left < 8 ? left : 8);
    const std::uint64_t b = left > 8 ? LoadLittle(p + 8, left - 8) : 0;
    hash = Mix(a ^ kOdd2 ^ hash, b ^ kOdd3);
    return Mix(hash ^ kOdd0, text.size() ^ kOdd1);
}

constexpr std::size_t kFirstCapacity = 1024;

std::uint64_t DrawScramble()
{
    std::random_device device;
    return (std::uint64_t{device()} << 32 | device()) | 1;
}

}  // namespace

std::string_view MessageIdOf(std::string_view field) noexcept
{
    const std::size_t open = field.find('<');
    if (open != std::string_view::npos) {
        const std::size_t close = field.find('>', open);
        if (close != std::string_view::npos)
            return field.substr(open, close - open + 1);
    }
    while (!field.empty() && IsBlank(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && IsBlank(field.back()))
        field.remove_suffix(1);
    return field;
}

std::uint64_t MessageIdHash(std::string_view field) noexcept
{
    const std::string_view id = MessageIdOf(field);
    if (id.empty())
        return 0;
    const std::uint64_t hash = HashBytes(id);
    return hash != 0 ? hash : 1;
}

const std::uint64_t PostIds::kScramble = DrawScramble();

PostIds::PostIds(PostIds&& other) noexcept
    : slots_(std::exchange(other.slots_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)), shift_(std::exchange(other.shift_, 64))
{
}

PostIds& PostIds::operator=(PostIds&& other) noexcept
{
    if (this != &other) {
        Release(slots_, capacity_);
        slots_ = std::exchange(other.slots_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        shift_ = std::exchange(other.shift_, 64);
    }
    return *this;
}

PostIds::~PostIds()
{
    Release(slots_, capacity_);
}

namespace {

// Tables from this size on are mapped on their own, in huge pages where the
// system gives them: a table's slots are touched all over, and a page fault
// for every 4 KiB of a table of millions of posts costs more than filling it.
constexpr std::size_t kMappedBytes = std::size_t{2} << 20;

}  // namespace

std::uint64_t* PostIds::Allocate(std::size_t capacity)
{
    const std::size_t bytes = capacity * sizeof(std::uint64_t);
    if (bytes < kMappedBytes) {
        void* slots = std::calloc(capacity, sizeof(std::uint64_t));
        if (!slots)
            throw std::bad_alloc();
        return static_cast<std::uint64_t*>(slots);
    }
    void* slots = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (slots == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(slots, bytes, MADV_HUGEPAGE);  // a hint: without it, plain pages
    return static_cast<std::uint64_t*>(slots);
}

void PostIds::Release(std::uint64_t* slots, std::size_t capacity) noexcept
{
    if (!slots)
        return;
    const std::size_t bytes = capacity * sizeof(std::uint64_t);
    if (bytes < kMappedBytes)
        std::free(slots);
    else
        ::munmap(slots, bytes);
}

bool PostIds::Insert(std::uint64_t id)
{
    if ((size_ + 1) * 4 > capacity_ * 3)
        Grow();
    const std::size_t mask = capacity_ - 1;
    for (std::size_t i = Home(id);; i = (i + 1) & mask) {
        if (slots_[i] == id)
            return false;
        if (slots_[i] == 0) {
            slots_[i] = id;
            ++size_;
            return true;
        }
    }
}

bool PostIds::Contains(std::uint64_t id) const noexcept
{
    if (size_ == 0)
        return false;
    const std::size_t mask = capacity_ - 1;
    for (std::size_t i = Home(id);; i = (i + 1) & mask) {
        if (slots_[i] == id)
            return true;
        if (slots_[i] == 0)
            return false;
    }
}

bool PostIds::SharesAny(const PostIds& other) const noexcept
{
    const PostIds& smaller = other.size_ < size_ ? other : *this;
    const PostIds& larger = &smaller == this ? other : *this;
    if (smaller.size_ == 0)
        return false;
    for (std::size_t i = 0; i < smaller.capacity_; ++i) {
        if (smaller.slots_[i] != 0 && larger.Contains(smaller.slots_[i]))
            return true;
    }
    return false;
}

void PostIds::InsertAll(const PostIds& other)
{
    if (&other == this)
        return;
    Reserve(size_ + other.size_);
    other.ForEach([this](std::uint64_t id) { Insert(id); });
}

void PostIds::InsertSorted(const std::vector<std::uint64_t>& ids)
{
    Reserve(size_ + ids.size());
    for (const std::uint64_t id : ids)
        Insert(id);
}

void PostIds::Reserve(std::size_t size)
{
    while (size * 4 > capacity_ * 3)
        Grow();
}

void PostIds::Grow()
{
    PostIds larger;
    larger.capacity_ = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
    larger.shift_ = 64 - std::countr_zero(larger.capacity_);
    larger.slots_ = Allocate(larger.capacity_);
    const std::size_t mask = larger.capacity_ - 1;
    ForEach([&](std::uint64_t id) {
        std::size_t i = larger.Home(id);
        while (larger.slots_[i] != 0)
            i = (i + 1) & mask;
        larger.slots_[i] = id;
    });
    larger.size_ = size_;
    *this = std::move(larger);
}

void SortHashes(std::vector<std::uint64_t>& ids)
{
    // Hashes are spread evenly over their values: one pass that places them by
    // their top bits leaves a few in each place, which a sort of each puts in
    // order. Hashes made to share their top bits (Message-IDs chosen for it)
    // only make the places larger: never worse than std::sort.
    const std::size_t size = ids.size();
    if (size < 4096) {
        std::sort(ids.begin(), ids.end());
        return;
    }
    const int bits = std::min(16, static_cast<int>(std::bit_width(size)) - 1);
    const int shift = 64 - bits;
    std::vector<std::size_t> next((std::size_t{1} << bits) + 1);
    for (const std::uint64_t id : ids)
        ++next[(id >> shift) + 1];
    for (std::size_t i = 1; i < next.size(); ++i)
        next[i] += next[i - 1];
    const std::unique_ptr<std::uint64_t[]> placed(new std::uint64_t[size]);
    for (const std::uint64_t id : ids)
        placed[next[id >> shift]++] = id;
    // next[b] is now where place b ends, and place b + 1 begins.
    std::size_t begin = 0;
    for (std::size_t place = 0; place + 1 < next.size(); ++place) {
        const std::size_t end = next[place];
        if (end - begin > 16) {
            std::sort(placed.get() + begin, placed.get() + end);
        } else {
            for (std::size_t i = begin + 1; i < end; ++i) {
                const std::uint64_t id = placed[i];
                std::size_t j = i;
                for (; j > begin && placed[j - 1] > id; --j)
                    placed[j] = placed[j - 1];
                placed[j] = id;
            }
        }
        begin = end;
    }
    std::copy(placed.get(), placed.get() + size, ids.begin());
}
