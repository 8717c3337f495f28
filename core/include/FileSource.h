#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ByteSource.h"

// A ByteSource over a file descriptor. This unit is the only place that knows
// errno: every failure of the system leaves it as an EInOutError, which names
// the file as it was opened ("-" for standard input).
class FileSource final : public ByteSource {
public:
    // Opens an existing regular file for reading. Never blocks: a directory,
    // FIFO, socket or device is refused with IoCode::AccessDenied, since such a
    // file may never end or never answer. It is read to what it held when it
    // was opened, its size then: a file that another program keeps appending
    // to is read to an end all the same, and one that shrinks ends where it
    // now ends. A file of the kernel's that gives its size as 0 (in /proc) is
    // read to its end, in order. Throws EInOutError; nothing stays open.
    static std::unique_ptr<FileSource> Open(const std::string& path);

    // The process's standard input, whatever kind of file it is; a regular
    // file is read to what it held from its offset on, as Open reads one.
    static std::unique_ptr<FileSource> StandardInput();

    // A stream that has no file behind it: the first read fails with
    // IoCode::InvalidHandle, as reading a windowed program's absent standard
    // input does.
    static std::unique_ptr<FileSource> Unusable();

    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Retries reads that a signal interrupted; a broken pipe reads as the end,
    // and so does Size(), when it is known.
    std::size_t Read(char* buffer, std::size_t size) override;

    // What a regular file held to be read when it was opened, or -1 for
    // other streams.
    std::int64_t Size() const override { return size_; }

    ReadProgress Progress() const override { return {bytesRead_, size_}; }

    // True for a regular file opened by Open, never for standard input: its
    // offset is shared with whoever started us and must move as it is read.
    bool CanReadAt() const override { return atOffsets_; }

    // Reads with pread, retrying reads that a signal interrupted; nothing
    // from Size() on.
    std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) override;

    // The same file opened again, through its descriptor, so that it is the
    // very file this one reads even if its name now leads elsewhere.
    std::unique_ptr<ByteSource> AnotherReader() const override;

private:
    FileSource(int fd, bool owned, bool atOffsets, std::int64_t size, std::string name) noexcept;

    int fd_;                      // the descriptor read from; -1 for the unusable stream
    bool owned_;                  // whether the destructor closes fd_ (not so for standard input)
    bool atOffsets_;              // ReadAt works: a regular file opened by Open, of a known size
    std::int64_t size_;           // what Read and ReadAt deliver at most; -1: to the end of the stream
    std::int64_t bytesRead_ = 0;  // what Read has returned in all; <= size_ when that is set
    std::string name_;            // what its errors name: the path it was opened by, "-", or empty
};

// Maps a system error number met while opening or reading path to the program's
// code. Exposed for tests; EINTR never reaches it.
std::int32_t IoCodeFromErrno(int error, const std::string& path);
