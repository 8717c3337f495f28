#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ByteSource.h"
#include "Compression.h"

class StreamDecoder;

// Delivers the uncompressed bytes of a compressed stream, read in order from
// another source, with a library for each format (ISA-L, libbzip2, liblzma,
// libzstd). Several streams one after another (what `cat a.gz b.gz` makes)
// read as one, as zcat reads them. Memory stays within a few MiB plus the
// format's own window (for xz decoded on several threads, the window and
// block of each), which take up to kDecoderMemoryLimit, whatever the sizes:
// a small file that inflates to many GB is read block by block like any
// other, and one that asks for a larger window is refused.
//
// Read throws EInOutError, naming the file as the constructor was told:
// - the very error the compressed source threw, whenever it fails;
// - IoCode::DamagedFile for a stream that is empty, truncated, corrupted, not
//   of the given format, or followed by bytes that belong to no stream. The
//   stream never ends early without it; but the bytes delivered before it may
//   be wrong when the format finds the corruption only at a checksum further
//   on, so a caller must drop whatever it made of them.
// - IoCode::NeedsTooMuchMemory for a stream whose window or dictionary is
//   larger than kDecoderMemoryLimit;
// - IoCode::NotEnoughMemory when the decoder cannot get its memory.
// After a failure every further Read throws the same error.
//
// Not copyable: it owns the compressed source and the decoder.
class DecompressingSource final : public ByteSource {
public:
    // compression is the format of compressed; name is the file its errors
    // name (empty: none). Reads nothing yet. Throws EInOutError:
    // InvalidParameter for Compression::None, NotEnoughMemory when the decoder
    // has no memory.
    DecompressingSource(std::unique_ptr<ByteSource> compressed, Compression compression, std::string name = {});
    ~DecompressingSource() override;
    DecompressingSource(const DecompressingSource&) = delete;
    DecompressingSource& operator=(const DecompressingSource&) = delete;

    std::size_t Read(char* buffer, std::size_t size) override;

    // How many bytes have been taken from the compressed source so far: what
    // progress is measured on, against CompressedSize(). Safe to call from
    // another thread while Read runs.
    std::int64_t CompressedBytesRead() const noexcept;

    // The compressed source's Size(): -1 when that is not known (a pipe).
    std::int64_t CompressedSize() const;

    // Progress on the compressed bytes.
    ReadProgress Progress() const override { return {CompressedBytesRead(), CompressedSize()}; }

    // Always: the trailer or checksum that vouches for the bytes is at the end.
    bool ChecksAtEnd() const override { return true; }

private:
    std::size_t Decode(char* buffer, std::size_t size);

    std::unique_ptr<ByteSource> compressed_;
    std::unique_ptr<StreamDecoder> decoder_;
    std::vector<char> block_;                  // the compressed bytes the decoder is working on
    std::atomic<std::int64_t> bytesRead_{0};   // taken from compressed_
    bool ended_ = false;                       // the whole stream has been delivered and checked
    std::exception_ptr failure_;               // thrown by every Read after a failure
    std::string name_;                         // the file the decoder's errors name
};
