#pragma once

#include <cstddef>
#include <cstdint>

// Where a TextLineReader's bytes come from. Tests put their own sources behind
// this seam (one that fails after N bytes, one that hands out a byte at a time).
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Reads up to size bytes into buffer and returns how many were read; 0 means
    // the stream has ended. Throws EInOutError on a failure.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;

    // How many bytes the stream holds, or -1 when that is not known.
    virtual std::int64_t Size() const { return -1; }
};
