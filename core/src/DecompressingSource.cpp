/*
 * Serves uncompressed bytes by draining the decoder first and fetching another compressed block
 * only when it has nothing left to give. How that loop ends is remembered: once an end or a
 * failure is recorded, Read answers from it and touches neither decoder nor source again.
 */
#include "DecompressingSource.h"

#include <string_view>
#include <utility>

#include "EInOutError.h"
#include "StreamDecoder.h"

namespace {

constexpr std::size_t kInputBlockSize = 1024 * 1024;

}  // namespace

DecompressingSource::DecompressingSource(std::unique_ptr<ByteSource> compressed, Compression compression,
                                         std::string name)
    : compressed_(std::move(compressed)), decoder_(MakeStreamDecoder(compression)), block_(kInputBlockSize),
      name_(std::move(name))
{
}

DecompressingSource::~DecompressingSource() = default;

std::int64_t DecompressingSource::CompressedBytesRead() const noexcept
{
    return bytesRead_.load(std::memory_order_relaxed);
}

std::int64_t DecompressingSource::CompressedSize() const
{
    return compressed_->Size();
}

std::size_t DecompressingSource::Read(char* buffer, std::size_t size)
{
    if (failure_)
        std::rethrow_exception(failure_);
    // A size of 0 must return here: Decode's 0 would be recorded below as the end of the stream.
    if (ended_ || size == 0)
        return 0;
    try {
        const std::size_t n = Decode(buffer, size);
        ended_ = n == 0;
        return n;
    } catch (const EInOutError& error) {
        // The decoder knows no file: its errors take the name of the one read.
        failure_ = error.file().empty() ? std::make_exception_ptr(EInOutError(error.code(), name_))
                                        : std::current_exception();
    } catch (...) {
        failure_ = std::current_exception();
    }
    std::rethrow_exception(failure_);
}

std::size_t DecompressingSource::Decode(char* buffer, std::size_t size)
{
    for (;;) {
        // The decoder is emptied before block_ is refilled, because the bytes last fed to it lie
        // in that same buffer.
        if (const std::size_t n = decoder_->Decode(buffer, size))
            return n;
        const std::size_t taken = compressed_->Read(block_.data(), block_.size());
        if (taken == 0) {
            // Runs before the 0 goes back, so whatever it throws becomes the kept failure and
            // ended_ stays false.
            decoder_->Finish();
            return 0;
        }
        bytesRead_.fetch_add(static_cast<std::int64_t>(taken), std::memory_order_relaxed);
        decoder_->Feed({block_.data(), taken});
    }
}
