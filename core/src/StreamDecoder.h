#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "Compression.h"

// Decodes one compressed format with a library made for it: gzip with
// ISA-L, bzip2 with libbzip2, xz with liblzma, zstd with libzstd. Streams one
// after another (what `cat a.gz b.gz` makes) decode as one, as zcat reads
// them, and every checksum the format carries is checked.
//
// The caller feeds the compressed bytes block by block, takes what they decode
// to, and calls Finish at their end. Every damage (a bad header, bad data, a
// wrong checksum, a stream cut short, bytes after the last stream that start no
// other stream, no stream at all) throws EInOutError with IoCode::DamagedFile;
// a stream whose window or dictionary needs more than kDecoderMemoryLimit
// throws IoCode::NeedsTooMuchMemory, before that memory is taken; a decoder
// that cannot get its memory throws IoCode::NotEnoughMemory. The errors name
// no file. Not copyable.
class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Hands over the next compressed bytes; they must stay valid until Decode
    // returns 0 again. Only once Decode has returned 0.
    virtual void Feed(std::string_view compressed) noexcept = 0;

    // Decodes up to size (at least 1) bytes into buffer and returns how many.
    // Returns 0 once every byte fed has been taken and all it decodes to has
    // been delivered. Throws EInOutError.
    virtual std::size_t Decode(char* buffer, std::size_t size) = 0;

    // Says that no compressed byte follows; only once Decode has returned 0.
    // Throws EInOutError unless the bytes fed were one or more whole streams.
    virtual void Finish() = 0;

protected:
    StreamDecoder() = default;
};

// The decoder for compression. Throws EInOutError: InvalidParameter for
// Compression::None, NotEnoughMemory.
std::unique_ptr<StreamDecoder> MakeStreamDecoder(Compression compression);
