#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The Message-ID a Message-ID field gives: from its first '<' to the first
// '>' after it, both included, where there are both; else the field without
// blanks (SP, HT, CR, LF) at either end. Empty for none.
std::string_view MessageIdOf(std::string_view field) noexcept;

// What a count tells copies of a post apart by: 64 bits of a hash of the
// Message-ID that field gives (MessageIdOf), never 0; 0 when it gives none.
// The same on every machine and in every version that reads the same cache
// files and ID lists. Two different Message-IDs share a hash with a chance of
// about n^2 / 2^65 among n posts (the birthday bound): one in 370,000 for ten
// million posts, and then one post fewer is counted.
std::uint64_t MessageIdHash(std::string_view field) noexcept;

// Sorts hashes (MessageIdHash) in increasing order: a few times faster than
// std::sort on the hundred thousand posts of a stretch of a file, since
// hashes are spread evenly over their values.
void SortHashes(std::vector<std::uint64_t>& ids);

// The Message-IDs, as hashes (MessageIdHash), of the posts a count has
// counted: 8 bytes a hash in a table kept between 3/8 and 3/4 full, so
// 11 to 22 bytes a post. A hash's place in the table follows its value
// scrambled by a number drawn when the program starts: Message-IDs chosen
// so that their hashes crowd one part of the table (the hash is no secret)
// cannot make every lookup walk a long run. Movable, not copyable.
class PostIds {
public:
    PostIds() noexcept = default;
    PostIds(PostIds&& other) noexcept;
    PostIds& operator=(PostIds&& other) noexcept;
    ~PostIds();

    // Adds id (not 0); false when it was there already.
    bool Insert(std::uint64_t id);

    bool Contains(std::uint64_t id) const noexcept;

    std::size_t Size() const noexcept { return size_; }

    // Whether any hash of other is here too.
    bool SharesAny(const PostIds& other) const noexcept;

    // Adds every hash of other.
    void InsertAll(const PostIds& other);
    // Adds every hash of ids, which are in increasing order and not 0.
    void InsertSorted(const std::vector<std::uint64_t>& ids);

    // Makes room for size hashes in all, so that adding them moves none.
    void Reserve(std::size_t size);

    // Calls take(id) for every hash, in the table's order.
    template <class Take>
    void ForEach(Take take) const
    {
        for (std::size_t i = 0; i < capacity_; ++i) {
            if (slots_[i] != 0)
                take(slots_[i]);
        }
    }

private:
    void Grow();
    std::size_t Home(std::uint64_t id) const noexcept
    {
        return static_cast<std::size_t>((id * kScramble) >> shift_);
    }

    static const std::uint64_t kScramble;  // odd, drawn at random once

    // capacity slots, all 0; Release gives them back.
    static std::uint64_t* Allocate(std::size_t capacity);
    static void Release(std::uint64_t* slots, std::size_t capacity) noexcept;

    std::uint64_t* slots_ = nullptr;          // capacity_ of them; 0 marks an empty one
    std::size_t capacity_ = 0;                // 0 or a power of two
    std::size_t size_ = 0;                    // slots in use; at most 3/4 of capacity_
    int shift_ = 64;                          // 64 - log2(capacity_): the top bits of a hash are its home
};
