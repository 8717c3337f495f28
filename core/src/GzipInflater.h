#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

struct z_stream_s;

// Inflates a gzip stream with zlib, member after member as zcat does, and
// checks each member's CRC-32 and length. libarchive 3.6 reads gzip without
// checking either, so a corrupted file would inflate to wrong text without an
// error; the other formats it checks itself.
//
// The caller feeds the compressed bytes block by block and calls Finish at
// their end. Every damage (a bad header, bad data, a wrong CRC or length, a
// stream cut short, bytes after the last member that start no other member)
// throws EInOutError with IoCode::DamagedFile. Not copyable.
class GzipInflater {
public:
    // Throws EInOutError (NotEnoughMemory).
    GzipInflater();
    ~GzipInflater();
    GzipInflater(const GzipInflater&) = delete;
    GzipInflater& operator=(const GzipInflater&) = delete;

    // Whether every byte fed so far has been taken.
    bool NeedsInput() const noexcept;

    // Hands over the next compressed bytes; they must stay valid until
    // NeedsInput() is true again. Only while NeedsInput() is true.
    void Feed(std::string_view compressed) noexcept;

    // Inflates up to size (at least 1) bytes into buffer and returns how many.
    // Returns 0 only once NeedsInput() is true. Throws EInOutError.
    std::size_t Inflate(char* buffer, std::size_t size);

    // Says that no compressed byte follows. Throws EInOutError unless the
    // bytes fed were one or more whole members.
    void Finish() const;

private:
    std::unique_ptr<z_stream_s> stream_;
    bool inMember_ = false;       // a member has begun and its trailer is still to come
    bool anyMember_ = false;      // at least one whole member has been read
};
