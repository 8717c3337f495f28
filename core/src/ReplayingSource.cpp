/*
 * Serves reads from the bytes held in memory by advancing an offset, and reads the wrapped source
 * only once those bytes and a stored failure are used up.
 */
#include "ReplayingSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

ReplayingSource::ReplayingSource(std::unique_ptr<ByteSource> source, std::string taken, std::exception_ptr failure)
    : source_(std::move(source)), taken_(std::move(taken)), failure_(std::move(failure))
{
}

std::size_t ReplayingSource::Read(char* buffer, std::size_t size)
{
    if (delivered_ < taken_.size()) {
        // Never topped up from source_: with 10 bytes taken, 8 delivered and size 4, this returns
        // 2.
        const std::size_t n = std::min(size, taken_.size() - delivered_);
        std::memcpy(buffer, taken_.data() + delivered_, n);
        delivered_ += n;
        return n;
    }
    if (failure_) {
        // Cleared before the throw leaves the function, so that the next Read goes on to source_.
        const std::exception_ptr failure = std::exchange(failure_, nullptr);
        std::rethrow_exception(failure);
    }
    return source_->Read(buffer, size);
}
