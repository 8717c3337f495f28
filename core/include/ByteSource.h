#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Where an export's bytes come from: a file, standard input, a decompressor,
// or a test's own stream.
class ByteSource {
public:
    // How far reading has come, for a progress display: bytes of the file
    // behind the stream taken so far, and how many it holds (-1 when unknown).
    // For a compressed file both count the compressed bytes.
    struct ReadProgress {
        std::int64_t done = 0;
        std::int64_t total = -1;
    };

    virtual ~ByteSource() = default;

    // Reads up to size bytes into buffer and returns how many were read; 0 means
    // the stream has ended. Throws EInOutError on a failure.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;

    // How many bytes the stream holds, or -1 when that is not known.
    virtual std::int64_t Size() const { return -1; }

    // What Read has taken so far; unknown unless the source says.
    virtual ReadProgress Progress() const { return {-1, -1}; }

    // Whether the bytes Read delivers stand only once the stream has been read
    // to its end: a decompressor finds damage at a checksum that may come long
    // after the bytes it spoils. Whoever stops reading early (at a Ctrl+Z) must
    // then read on to the end, throwing the bytes away, and take a failure
    // there as the failure of all.
    virtual bool ChecksAtEnd() const { return false; }

    // Whether ReadAt works: the stream is a file that can be read at any
    // offset, by several threads at once, without moving where Read goes on.
    virtual bool CanReadAt() const { return false; }

    // Reads up to size bytes starting offset bytes into the stream and returns
    // how many were read, which may be fewer than asked; 0 means offset is at
    // or past the end. Safe to call from several threads at once. Throws
    // EInOutError, and IoCode::InvalidHandle where CanReadAt() is false.
    virtual std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset);

    // Another reader of the same data for ReadAt, for a thread of its own:
    // the system reads ahead for each reader apart, which keeps reading from
    // the disk quick when threads read far apart. Null when there is no such
    // thing; ReadAt on this one serves all threads then. Never throws.
    virtual std::unique_ptr<ByteSource> AnotherReader() const { return nullptr; }
};
