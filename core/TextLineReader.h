#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ByteSource.h"

// Reads an exported news file as lines. CR, LF and CR LF each end a line; the
// first Ctrl+Z (byte 26) ends the data, wherever it stands, and so does the end
// of the file. Lines arrive without their line end and with every other byte as
// it stands in the file. No empty line follows a final line end.
//
// Every failure surfaces as EInOutError. Not copyable: it owns its stream.
class TextLineReader {
public:
    static constexpr std::size_t kDefaultBlockSize = 256 * 1024;

    // blockSize is how much one read asks for; tests shrink it to cross every
    // block boundary. It must be at least 1.
    explicit TextLineReader(std::size_t blockSize = kDefaultBlockSize);
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // Opens the whole path for reading (a reader already open is closed first).
    // An empty path stands for the standard input of a windowed program, which
    // has none: the open succeeds and the first read fails with
    // IoCode::InvalidHandle, so it can never block. Throws EInOutError.
    void Open(const std::string& path);

    // Opens the process's real standard input, of whatever kind.
    void OpenStandardInput();

    // Reads from a source of the caller's; the seam for tests.
    void Open(std::unique_ptr<ByteSource> source);

    // Releases the stream. Safe to call on a closed reader.
    void Close() noexcept;

    bool IsOpen() const noexcept { return source_ != nullptr; }

    // Returns true when no byte remains before the end of the data. May read the
    // next block. Throws EInOutError.
    bool AtEnd();

    // Returns the bytes up to the next line end or the end of the data, and
    // steps over that line end. At the end of the data it returns an empty line.
    // Throws EInOutError.
    std::string ReadLine();

    // Returns every unread byte of the current block, reading the next block
    // first when none is left, and marks them read; an empty view means the data
    // has ended. The view stays valid until the next call on the reader.
    // Throws EInOutError.
    std::string_view ReadBlock();

    // How many bytes the open stream holds, or -1 when that is not known.
    std::int64_t Size() const { return source_ ? source_->Size() : -1; }

    // How many bytes the reader has taken from its stream so far.
    std::size_t BytesRead() const noexcept { return bytesRead_; }

    // How much one read asks for.
    std::size_t BlockSize() const noexcept { return buffer_.size(); }

    // For a scan that reads the stream in ranges, by offset, instead of through
    // this reader: the source, when it can be read so (ByteSource::CanReadAt)
    // and nothing has been taken from it yet; null otherwise.
    ByteSource* UntouchedSourceForRanges() const noexcept;

    // Ends the data after such a scan: AtEnd() is true from now on and
    // BytesRead() is bytesTaken.
    void EndAfterRangeScan(std::size_t bytesTaken) noexcept;

private:
    // Reads the next block if every buffered byte has been taken; returns
    // whether a byte is now available.
    bool FillIfEmpty();

    std::unique_ptr<ByteSource> source_;  // null exactly while the reader is closed
    std::vector<char> buffer_;            // one block; its size never changes
    std::size_t position_ = 0;            // next unread byte; position_ <= end_
    std::size_t end_ = 0;                 // end of the valid bytes in buffer_, cut at a Ctrl+Z
    bool ended_ = false;                  // the data has ended at end_: no further read is made
    std::size_t bytesRead_ = 0;           // total returned by source_ since Open
};
