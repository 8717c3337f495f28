#include "StreamDecoder.h"

#include <algorithm>
#include <bzlib.h>
#include <climits>
#include <cstdint>
#include <isa-l/igzip_lib.h>
#include <lzma.h>
#include <string>
#include <zstd.h>
#include <zstd_errors.h>

#include "EInOutError.h"
#include "UsableCpus.h"

namespace {

// The libraries count their buffers in unsigned int: a bigger buffer is
// filled in part.
unsigned int Room(std::size_t size) noexcept
{
    return static_cast<unsigned int>(std::min<std::size_t>(size, UINT_MAX));
}

// gzip with ISA-L's inflate, member after member, each member's CRC-32 and
// length checked.
class GzipDecoder final : public StreamDecoder {
public:
    GzipDecoder() : state_(new inflate_state()) { BeginMember(); }

    void Feed(std::string_view compressed) noexcept override
    {
        // ISA-L takes next_in as non-const but never writes through it.
        state_->next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(compressed.data()));
        state_->avail_in = Room(compressed.size());
    }

    std::size_t Decode(char* buffer, std::size_t size) override
    {
        const unsigned int room = Room(size);
        state_->next_out = reinterpret_cast<std::uint8_t*>(buffer);
        state_->avail_out = room;
        while (state_->avail_out > 0) {
            if (!inMember_) {
                // Between members only more input says whether another follows.
                if (state_->avail_in == 0)
                    break;
                BeginMember();
                inMember_ = true;
            }
            const std::uint32_t in = state_->avail_in;
            const std::uint32_t out = state_->avail_out;
            // Negative: bad data, a bad header, or a wrong CRC-32 or length.
            if (isal_inflate(state_.get()) < 0)
                throw EInOutError(IoCode::DamagedFile);
            if (state_->block_state == ISAL_BLOCK_FINISH) {
                // ISA-L gives back the bytes it read ahead past the trailer.
                inMember_ = false;
                anyMember_ = true;
            } else if (state_->avail_in == in && state_->avail_out == out) {
                break;  // it needs more input
            }
        }
        return room - state_->avail_out;
    }

    void Finish() override
    {
        if (inMember_ || !anyMember_)
            throw EInOutError(IoCode::DamagedFile);
    }

private:
    void BeginMember() noexcept
    {
        std::uint8_t* const next = state_->next_in;
        const std::uint32_t available = state_->avail_in;
        std::uint8_t* const nextOut = state_->next_out;
        const std::uint32_t room = state_->avail_out;
        isal_inflate_init(state_.get());
        // Reads the gzip header and checks the trailer's CRC-32 and length.
        state_->crc_flag = ISAL_GZIP;
        state_->next_in = next;
        state_->avail_in = available;
        state_->next_out = nextOut;
        state_->avail_out = room;
    }

    std::unique_ptr<inflate_state> state_;  // large: tables and a window of 64 KiB
    bool inMember_ = false;   // a member has begun and its trailer is still to come
    bool anyMember_ = false;  // at least one whole member has been read
};

// bzip2 with libbzip2, stream after stream, each block's CRC checked.
class Bzip2Decoder final : public StreamDecoder {
public:
    ~Bzip2Decoder() override
    {
        if (inStream_)
            BZ2_bzDecompressEnd(&stream_);
    }

    void Feed(std::string_view compressed) noexcept override
    {
        // libbzip2 takes next_in as non-const but never writes through it.
        stream_.next_in = const_cast<char*>(compressed.data());
        stream_.avail_in = static_cast<unsigned int>(compressed.size());
    }

    std::size_t Decode(char* buffer, std::size_t size) override
    {
        const unsigned int room = Room(size);
        stream_.next_out = buffer;
        stream_.avail_out = room;
        while (stream_.avail_out > 0) {
            if (!inStream_) {
                // Between streams only more input says whether another follows.
                if (stream_.avail_in == 0)
                    break;
                BeginStream();
            }
            const int result = BZ2_bzDecompress(&stream_);
            if (result == BZ_STREAM_END) {
                BZ2_bzDecompressEnd(&stream_);
                inStream_ = false;
                anyStream_ = true;
            } else if (result == BZ_OK) {
                // Output left room: the input is used up.
                if (stream_.avail_in == 0)
                    break;
            } else {
                throw EInOutError(result == BZ_MEM_ERROR ? IoCode::NotEnoughMemory : IoCode::DamagedFile);
            }
        }
        return room - stream_.avail_out;
    }

    void Finish() override
    {
        if (inStream_ || !anyStream_)
            throw EInOutError(IoCode::DamagedFile);
    }

private:
    // libbzip2 reads one stream per initialisation; the buffers carry over.
    void BeginStream()
    {
        bz_stream fresh{};
        fresh.next_in = stream_.next_in;
        fresh.avail_in = stream_.avail_in;
        fresh.next_out = stream_.next_out;
        fresh.avail_out = stream_.avail_out;
        stream_ = fresh;
        const int result = BZ2_bzDecompressInit(&stream_, 0, 0);
        if (result != BZ_OK)
            throw EInOutError(result == BZ_MEM_ERROR ? IoCode::NotEnoughMemory : IoCode::GeneralFailure);
        inStream_ = true;
    }

    bz_stream stream_{};
    bool inStream_ = false;   // a stream has begun and its end is still to come
    bool anyStream_ = false;  // at least one whole stream has been read
};

// Threads that decode xz at most.
constexpr unsigned kMaxThreads = 4;

// xz with liblzma, the streams one after another and their padding, each
// block's check verified.
class XzDecoder final : public StreamDecoder {
public:
    XzDecoder()
    {
        // Blocks that record their sizes (xz -T writes them) decode on
        // several threads, as many as fit in the limit; a stream that one
        // thread cannot decode within it is refused. The limit counts all the
        // decoder's memory; xz -9's 64 MiB dictionary needs 65 MiB of it.
        lzma_mt options{};
        options.flags = LZMA_CONCATENATED;
        options.threads = std::min(UsableCpus(), kMaxThreads);
        options.timeout = 0;  // lzma_code waits for the threads
        options.memlimit_threading = kDecoderMemoryLimit;
        options.memlimit_stop = kDecoderMemoryLimit;
        if (lzma_stream_decoder_mt(&stream_, &options) != LZMA_OK)
            throw EInOutError(IoCode::NotEnoughMemory);
    }
    ~XzDecoder() override { lzma_end(&stream_); }

    void Feed(std::string_view compressed) noexcept override
    {
        stream_.next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
        stream_.avail_in = compressed.size();
    }

    std::size_t Decode(char* buffer, std::size_t size) override
    {
        stream_.next_out = reinterpret_cast<std::uint8_t*>(buffer);
        stream_.avail_out = size;
        while (stream_.avail_out > 0) {
            const std::size_t room = stream_.avail_out;
            const lzma_ret result = lzma_code(&stream_, LZMA_RUN);
            // LZMA_BUF_ERROR: no progress twice in a row, with nothing to take.
            if (result != LZMA_OK && !(result == LZMA_BUF_ERROR && stream_.avail_in == 0))
                Fail(result);
            // With every byte taken, the threads may still hand over blocks
            // decoded; once they give nothing more, only more input will.
            if (stream_.avail_in == 0 && stream_.avail_out == room)
                break;
        }
        return size - stream_.avail_out;
    }

    void Finish() override
    {
        // Only LZMA_FINISH tells liblzma that no other stream follows. Every
        // byte is already out, so no output room is given; a stream cut short
        // makes no progress twice and so ends in LZMA_BUF_ERROR.
        stream_.next_out = nullptr;
        stream_.avail_out = 0;
        for (;;) {
            const lzma_ret result = lzma_code(&stream_, LZMA_FINISH);
            if (result == LZMA_STREAM_END)
                return;
            if (result != LZMA_OK)
                Fail(result);
        }
    }

private:
    [[noreturn]] static void Fail(lzma_ret result)
    {
        switch (result) {
        case LZMA_MEM_ERROR:
            throw EInOutError(IoCode::NotEnoughMemory);
        case LZMA_MEMLIMIT_ERROR:
            throw EInOutError(IoCode::NeedsTooMuchMemory);
        default:
            throw EInOutError(IoCode::DamagedFile);
        }
    }

    lzma_stream stream_ = LZMA_STREAM_INIT;
};

// zstd with libzstd, frame after frame, each frame's checksum checked when it
// has one. Skippable frames (pzstd opens each of its frames with one) are
// skipped, but the bytes hold at least one frame of data: the skippable frame
// alone is a pzstd file cut short.
class ZstdDecoder final : public StreamDecoder {
public:
    ZstdDecoder() : context_(ZSTD_createDCtx(), ZSTD_freeDCtx)
    {
        if (!context_)
            throw EInOutError(IoCode::NotEnoughMemory);
        // zstd's own tool stops at the same window unless told otherwise.
        if (ZSTD_isError(ZSTD_DCtx_setParameter(context_.get(), ZSTD_d_windowLogMax, kWindowLogMax)))
            throw EInOutError(IoCode::GeneralFailure);
    }

    void Feed(std::string_view compressed) noexcept override { input_ = {compressed.data(), compressed.size(), 0}; }

    std::size_t Decode(char* buffer, std::size_t size) override
    {
        ZSTD_outBuffer output{buffer, size, 0};
        while (output.pos < output.size) {
            // Between frames only more input says whether another follows.
            if (left_ == 0 && input_.pos == input_.size)
                break;
            const std::size_t taken = input_.pos;
            const std::size_t given = output.pos;
            left_ = ZSTD_decompressStream(context_.get(), &output, &input_);
            if (ZSTD_isError(left_))
                Fail(ZSTD_getErrorCode(left_));
            // A frame's first bytes are its magic number; zstd ends a call at
            // the end of a frame.
            const std::string_view took(static_cast<const char*>(input_.src) + taken, input_.pos - taken);
            magic_ += took.substr(0, kMagic.size() - magic_.size());
            if (left_ == 0) {
                anyDataFrame_ = anyDataFrame_ || magic_ == kMagic;
                magic_.clear();
            } else if (input_.pos == taken && output.pos == given) {
                break;  // it needs more input
            }
        }
        return output.pos;
    }

    void Finish() override
    {
        if (left_ != 0 || !anyDataFrame_)
            throw EInOutError(IoCode::DamagedFile);
    }

private:
    static constexpr std::string_view kMagic{"\x28\xb5\x2f\xfd", 4};  // of a frame of data
    // The largest window read: 2 to this power bytes.
    static constexpr int kWindowLogMax = 27;
    static_assert(std::uint64_t{1} << kWindowLogMax == kDecoderMemoryLimit);

    [[noreturn]] static void Fail(ZSTD_ErrorCode error)
    {
        switch (error) {
        case ZSTD_error_memory_allocation:
            throw EInOutError(IoCode::NotEnoughMemory);
        case ZSTD_error_frameParameter_windowTooLarge:
            throw EInOutError(IoCode::NeedsTooMuchMemory);
        default:
            throw EInOutError(IoCode::DamagedFile);
        }
    }

    std::unique_ptr<ZSTD_DCtx, std::size_t (*)(ZSTD_DCtx*)> context_;
    ZSTD_inBuffer input_{nullptr, 0, 0};
    std::size_t left_ = 1;        // what ZSTD_decompressStream last returned: 0 once a frame is whole
    std::string magic_;           // the first bytes of the frame being read, up to its magic number's 4
    bool anyDataFrame_ = false;   // at least one whole frame of data has been read
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeStreamDecoder(Compression compression)
{
    switch (compression) {
    case Compression::Gzip:
        return std::make_unique<GzipDecoder>();
    case Compression::Bzip2:
        return std::make_unique<Bzip2Decoder>();
    case Compression::Xz:
        return std::make_unique<XzDecoder>();
    case Compression::Zstd:
        return std::make_unique<ZstdDecoder>();
    case Compression::None:
        break;
    }
    throw EInOutError(IoCode::InvalidParameter);
}
