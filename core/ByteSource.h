#pragma once

#include <cstddef>
#include <cstdint>

#include "EInOutError.h"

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

    // Whether ReadAt works: the stream is a file that can be read at any
    // offset, by several threads at once, without moving where Read goes on.
    virtual bool CanReadAt() const { return false; }

    // Reads up to size bytes starting offset bytes into the stream and returns
    // how many were read, which may be fewer than asked; 0 means offset is at
    // or past the end. Safe to call from several threads at once. Throws
    // EInOutError, and IoCode::InvalidHandle where CanReadAt() is false.
    virtual std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset)
    {
        static_cast<void>(buffer);
        static_cast<void>(size);
        static_cast<void>(offset);
        throw EInOutError(IoCode::InvalidHandle);
    }
};
