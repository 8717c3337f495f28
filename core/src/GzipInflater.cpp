#include "GzipInflater.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

#include "EInOutError.h"

namespace {

// zlib's window size with the flag that has it read a gzip header and check
// the trailer's CRC-32 and length.
constexpr int kGzipWindowBits = 15 + 16;

}  // namespace

GzipInflater::GzipInflater() : stream_(std::make_unique<z_stream>())
{
    if (inflateInit2(stream_.get(), kGzipWindowBits) != Z_OK)
        throw EInOutError(IoCode::NotEnoughMemory);
}

GzipInflater::~GzipInflater()
{
    inflateEnd(stream_.get());
}

bool GzipInflater::NeedsInput() const noexcept
{
    return stream_->avail_in == 0;
}

void GzipInflater::Feed(std::string_view compressed) noexcept
{
    // zlib takes next_in as non-const but never writes through it.
    stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream_->avail_in = static_cast<uInt>(compressed.size());
}

std::size_t GzipInflater::Inflate(char* buffer, std::size_t size)
{
    z_stream& stream = *stream_;
    const auto room = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = room;
    while (stream.avail_out > 0) {
        if (!inMember_) {
            // Between members only more input says whether another follows.
            if (stream.avail_in == 0)
                break;
            inflateReset(&stream);
            inMember_ = true;
        }
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            inMember_ = false;
            anyMember_ = true;
        } else if (result == Z_OK || (result == Z_BUF_ERROR && stream.avail_in == 0)) {
            // Output left room, so the input is used up.
            if (stream.avail_in == 0)
                break;
        } else {
            throw EInOutError(result == Z_MEM_ERROR ? IoCode::NotEnoughMemory : IoCode::DamagedFile);
        }
    }
    return room - stream.avail_out;
}

void GzipInflater::Finish() const
{
    if (inMember_ || !anyMember_)
        throw EInOutError(IoCode::DamagedFile);
}
