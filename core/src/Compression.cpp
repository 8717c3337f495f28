#include "Compression.h"

#include <exception>
#include <string>

#include "DecompressingSource.h"
#include "EInOutError.h"
#include "ReplayingSource.h"

using namespace std::string_view_literals;

Compression DetectCompression(std::string_view firstBytes) noexcept
{
    const auto startsWith = [firstBytes](std::string_view magic) { return firstBytes.starts_with(magic); };
    if (startsWith("\x1f\x8b\x08"sv))  // deflate, gzip's one method
        return Compression::Gzip;
    if (startsWith("\xfd" "7zXZ\0"sv))
        return Compression::Xz;
    if (startsWith("\x28\xb5\x2f\xfd"sv))
        return Compression::Zstd;
    // A zstd skippable frame (magic 0x184D2A50 to 0x184D2A5F): pzstd opens
    // every file with one.
    if (firstBytes.size() >= 4 && (firstBytes[0] & 0xf0) == 0x50 && firstBytes.substr(1, 3) == "\x2a\x4d\x18"sv)
        return Compression::Zstd;
    // "BZh", the block size digit, then the magic of the first block (the
    // digits of pi) or of the end of an empty stream (those of its square root).
    if (firstBytes.size() >= 10 && startsWith("BZh"sv) && firstBytes[3] >= '1' && firstBytes[3] <= '9') {
        const std::string_view block = firstBytes.substr(4, 6);
        if (block == "1AY&SY"sv || block == "\x17rE8P\x90"sv)
            return Compression::Bzip2;
    }
    return Compression::None;
}

std::unique_ptr<ByteSource> Decompressed(std::unique_ptr<ByteSource> source, const std::string& name,
                                         Compression* found)
{
    const bool atOffsets = source->CanReadAt();
    std::string first(kCompressionMagicSize, '\0');
    std::size_t have = 0;
    std::exception_ptr failure;
    try {
        while (have < first.size()) {
            char* const into = first.data() + have;
            const std::size_t want = first.size() - have;
            const std::size_t n = atOffsets ? source->ReadAt(into, want, static_cast<std::int64_t>(have))
                                            : source->Read(into, want);
            if (n == 0)
                break;
            have += n;
        }
    } catch (const EInOutError&) {
        failure = std::current_exception();
    }
    first.resize(have);
    const Compression compression = DetectCompression(first);
    if (found)
        *found = compression;

    if (!atOffsets || failure) {
        // Bytes that ReadAt peeked at are still ahead of Read; those Read took are not.
        source = std::make_unique<ReplayingSource>(std::move(source), atOffsets ? std::string() : std::move(first),
                                                   failure);
    }
    if (compression == Compression::None)
        return source;
    return std::make_unique<DecompressingSource>(std::move(source), compression, name);
}
