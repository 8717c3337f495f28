/*
 * Brings a member's unpacked bytes to the export reader and gathers what the scan tells.
 * CheckedMember compares those bytes with the archive's CRC-32 and size while they are read, and
 * ScanMember pulls them through OpenExport. TakeFirst and PrefixedSource work as a pair for
 * looking at a stream that cannot be rewound: one takes bytes and holds back a failure, the other
 * replays both in the same order.
 */
#include "ArchiveMember.h"

#include <algorithm>
#include <cstring>
#include <isa-l/crc.h>
#include <utility>

#include "EInOutError.h"
#include "ExportFile.h"

std::string PartName(const std::string& archive, std::string_view member)
{
    std::string name = archive;
    name += ':';
    name += member;
    return name;
}

SourceNotes ScanMember(std::unique_ptr<ByteSource> bytes, const std::string& name,
                       DateLineAccumulator& accumulator, const ScanControl& control)
{
    return OpenExport(std::move(bytes), name)->Scan(accumulator, control);
}

void OneAccumulatorSink::EndPart(const SourceNotes& notes)
{
    if (!notes_.plainTextDespiteName)
        notes_.plainTextDespiteName = notes.plainTextDespiteName;
    notes_.withoutDate += notes.withoutDate;
}

CheckedMember::CheckedMember(std::unique_ptr<ByteSource> bytes, std::uint32_t crc, std::uint64_t size,
                             std::string name, ProgressOfArchive progress)
    : bytes_(std::move(bytes)), expectedCrc_(crc), expectedSize_(size), name_(std::move(name)),
      progress_(std::move(progress))
{
}

std::size_t CheckedMember::Read(char* buffer, std::size_t size)
{
    if (ended_ || size == 0)
        return 0;
    // One byte more than the member should still hold shows a member longer
    // than its size without reading the rest of it.
    const std::uint64_t left = expectedSize_ - read_;
    // Adding 1 to UINT64_MAX would wrap to 0, and a read of no bytes would pass for the end. With
    // a size of 10 and 4 read, left is 6 and room 7: if all 7 arrive, read_ becomes 11 and the
    // member fails.
    const std::uint64_t room = left == UINT64_MAX ? left : left + 1;
    const std::size_t got = bytes_->Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, room)));
    if (got == 0) {
        ended_ = true;
        if (read_ != expectedSize_ || crc_ != expectedCrc_)
            throw EInOutError(IoCode::DamagedArchive, name_);
        return 0;
    }
    read_ += got;
    if (read_ > expectedSize_)
        throw EInOutError(IoCode::DamagedArchive, name_);
    crc_ = crc32_gzip_refl(crc_, reinterpret_cast<const unsigned char*>(buffer), got);
    return got;
}

PrefixedSource::PrefixedSource(std::unique_ptr<ByteSource> rest, std::string taken,
                               std::exception_ptr failure) noexcept
    : rest_(std::move(rest)), taken_(std::move(taken)), failure_(std::move(failure))
{
}

std::size_t PrefixedSource::Read(char* buffer, std::size_t size)
{
    // A read stops at the end of taken_ rather than going on into rest_: 512 taken bytes reach a
    // buffer of 300 as 300, then 212.
    if (delivered_ < taken_.size()) {
        const std::size_t n = std::min(size, taken_.size() - delivered_);
        std::memcpy(buffer, taken_.data() + delivered_, n);
        delivered_ += n;
        return n;
    }
    // The exchange empties failure_, so that a later read goes on to rest_.
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
    return rest_->Read(buffer, size);
}

std::string TakeFirst(ByteSource& source, std::size_t size, std::exception_ptr& failure)
{
    std::string taken(size, '\0');
    std::size_t have = 0;
    try {
        // A read may give fewer bytes than asked; only 0 means the end.
        while (have < size) {
            const std::size_t n = source.Read(taken.data() + have, size - have);
            if (n == 0)
                break;
            have += n;
        }
    } catch (const EInOutError&) {
        failure = std::current_exception();
    }
    taken.resize(have);
    return taken;
}
