/*
 * Serves a string as a byte source with the limits and failures a test asks for. Read and ReadAt
 * both go through Serve, which keeps no state; only Read moves offset_.
 */
#include "FakeSource.h"

#include <algorithm>
#include <cstring>
#include <random>

FakeSource::FakeSource(std::string data, Options options) : data_(std::move(data)), options_(std::move(options)) {}

std::size_t FakeSource::Read(char* buffer, std::size_t size)
{
    const std::size_t n = Serve(buffer, size, offset_);
    offset_ += n;
    return n;
}

std::size_t FakeSource::ReadAt(char* buffer, std::size_t size, std::int64_t offset)
{
    if (!options_.readableAt)
        return ByteSource::ReadAt(buffer, size, offset);
    return Serve(buffer, size, static_cast<std::size_t>(offset));
}

std::int64_t FakeSource::Size() const
{
    if (!options_.readableAt || options_.endless)
        return -1;
    return options_.claimedSize.value_or(static_cast<std::int64_t>(data_.size()));
}

ByteSource::ReadProgress FakeSource::Progress() const
{
    return {static_cast<std::int64_t>(offset_), options_.endless ? -1 : static_cast<std::int64_t>(data_.size())};
}

std::size_t FakeSource::Serve(char* buffer, std::size_t size, std::size_t at) const
{
    if (options_.gate.valid())
        options_.gate.wait();
    if (options_.failAt && at >= *options_.failAt)
        throw EInOutError(options_.failCode);
    std::size_t n = std::min(size, options_.maxRead);
    // The result lies between 1 and n, so a shortened read is not mistaken for the end of the
    // data.
    if (options_.randomReads != 0 && n > 0)
        n = 1 + std::minstd_rand(options_.randomReads ^ static_cast<std::uint32_t>(at * 2654435761u))() % n;
    if (options_.endless) {
        // Wraps around the data, which must not be empty because its size is the divisor.
        for (std::size_t i = 0; i < n; ++i)
            buffer[i] = data_[(at + i) % data_.size()];
        return n;
    }
    if (at >= data_.size())
        return 0;
    n = std::min(n, data_.size() - at);
    // at is below failAt here, or the check above would have thrown, so at least one byte is left.
    if (options_.failAt)
        n = std::min(n, *options_.failAt - at);
    std::memcpy(buffer, data_.data() + at, n);
    return n;
}
