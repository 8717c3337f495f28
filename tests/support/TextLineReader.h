#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ByteSource.h"

// Reads an exported news file as lines. CR, LF and CR LF each end a line; the
// first Ctrl+Z (byte 26) ends the data, wherever it stands, and so does the end
// of the file. Lines arrive without their line end and with every other byte as
// it stands in the file. No empty line follows a final line end. A source that
// ChecksAtEnd() is read on to its end when a Ctrl+Z is met, the rest thrown
// away, so that a damaged compressed file fails whatever it holds.
//
// Every failure surfaces as EInOutError. Not copyable: it owns its stream.
class TextLineReader {
public:
    static constexpr std::size_t kDefaultBlockSize = 256 * 1024;

    // blockSize is how much one read asks for; tests shrink it to cross every
    // block boundary. A blockSize of 0 is taken as 1.
    explicit TextLineReader(std::size_t blockSize = kDefaultBlockSize);
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // Opens the whole path for reading. An empty path stands for the standard
    // input of a windowed program, which has none: the open succeeds and the
    // first read fails with IoCode::InvalidHandle, so it can never block.
    // Throws EInOutError; the reader is closed first, so after a failure it is
    // closed, never still reading an earlier file.
    void Open(const std::string& path);

    // Reads from a source of the caller's: standard input, a decompressed
    // stream, a test's stream. Closes what was open before.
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

private:
    // Reads the next block if every buffered byte has been taken; returns
    // whether a byte is now available.
    bool FillIfEmpty();

    // Reads the stream to its end and throws the bytes away; a failure there
    // is thrown.
    void ReadToStreamEnd();

    std::unique_ptr<ByteSource> source_;  // null exactly while the reader is closed
    std::vector<char> buffer_;            // one block; its size never changes
    std::size_t position_ = 0;            // next unread byte; position_ <= end_
    std::size_t end_ = 0;                 // end of the valid bytes in buffer_, cut at a Ctrl+Z
    bool ended_ = false;                  // the data has ended at end_: no further read is made
};
