#include "TarArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "ArchiveMember.h"
#include "EInOutError.h"

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::size_t kTarBlock = 512;

// The tar's bytes as libarchive reads them.
struct TarBytes {
    explicit TarBytes(ByteSource& from) : stream(from), block(kBlockSize) {}

    ByteSource& stream;
    std::vector<char> block;          // what libarchive was handed last
    std::exception_ptr failure;       // the read's own failure, thrown once libarchive gives up
    bool ended = false;               // the stream has given all it holds
    std::int64_t delivered = 0;       // bytes handed to libarchive
    char last[kTarBlock] = {};        // the last 512 bytes handed over (zeros before any)
};

la_ssize_t ReadTar(archive* tar, void* state, const void** buffer)
{
    TarBytes& bytes = *static_cast<TarBytes*>(state);
    std::size_t got = 0;
    try {
        got = bytes.stream.Read(bytes.block.data(), bytes.block.size());
    } catch (...) {
        bytes.failure = std::current_exception();
        archive_set_error(tar, -1, "read failed");
        return -1;
    }
    bytes.ended = got == 0;
    if (got >= kTarBlock) {
        std::memcpy(bytes.last, bytes.block.data() + got - kTarBlock, kTarBlock);
    } else if (got > 0) {
        std::memmove(bytes.last, bytes.last + got, kTarBlock - got);
        std::memcpy(bytes.last + kTarBlock - got, bytes.block.data(), got);
    }
    bytes.delivered += static_cast<std::int64_t>(got);
    *buffer = bytes.block.data();
    return static_cast<la_ssize_t>(got);
}

// Throws what made libarchive fail: the read's own failure, running out of
// memory, or else damage, naming name.
[[noreturn]] void Fail(TarBytes& bytes, archive* tar, const std::string& name)
{
    if (bytes.failure)
        std::rethrow_exception(std::exchange(bytes.failure, nullptr));
    if (archive_errno(tar) == ENOMEM)
        throw std::bad_alloc();
    throw EInOutError(IoCode::DamagedArchive, name);
}

struct ArchiveCloser {
    void operator()(archive* tar) const noexcept { archive_read_free(tar); }
};

// The bytes of the member whose header was read last.
class TarMember final : public ByteSource {
public:
    TarMember(archive* tar, TarBytes& bytes, std::string name) noexcept : tar_(tar), bytes_(bytes), name_(std::move(name))
    {
    }

    std::size_t Read(char* buffer, std::size_t size) override
    {
        const la_ssize_t got = archive_read_data(tar_, buffer, size);
        if (got < 0)
            Fail(bytes_, tar_, name_);
        return static_cast<std::size_t>(got);
    }

    ReadProgress Progress() const override { return bytes_.stream.Progress(); }

private:
    archive* tar_;
    TarBytes& bytes_;
    std::string name_;  // what its damage names
};

}  // namespace

TarArchive::TarArchive(std::unique_ptr<ByteSource> stream, std::string name)
    : stream_(std::move(stream)), name_(std::move(name))
{
}

TarArchive::~TarArchive() = default;

SourceNotes TarArchive::Scan(DateLineAccumulator& accumulator, const ScanControl& control)
{
    OneAccumulatorSink sink(accumulator);
    ScanParts(sink, name_, control);
    return sink.Notes();
}

void TarArchive::ScanParts(PartSink& sink, const std::string& name, const ScanControl& control)
{
    TarBytes bytes(*stream_);
    const std::unique_ptr<archive, ArchiveCloser> tar(archive_read_new());
    if (!tar)
        throw std::bad_alloc();
    if (archive_read_support_format_tar(tar.get()) != ARCHIVE_OK ||
        archive_read_open(tar.get(), &bytes, nullptr, ReadTar, nullptr) != ARCHIVE_OK)
        Fail(bytes, tar.get(), name_);

    for (;;) {
        if (control.stop.stop_requested())
            throw ScanCancelled();
        archive_entry* entry = nullptr;
        const int read = archive_read_next_header(tar.get(), &entry);
        if (read == ARCHIVE_EOF)
            break;
        // A warning is about a name that the locale cannot show, never about
        // the bytes; anything else (a header to retry past) is damage.
        if (read != ARCHIVE_OK && read != ARCHIVE_WARN)
            Fail(bytes, tar.get(), name_);
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry))
            continue;
        const char* member = archive_entry_pathname_utf8(entry);
        if (!member)
            member = archive_entry_pathname(entry);
        const std::string part = PartName(name, member ? member : "");
        DateLineAccumulator& accumulator = sink.BeginPart(part);
        sink.EndPart(ScanMember(std::make_unique<TarMember>(tar.get(), bytes, part), part, accumulator, control));
    }

    // Without its end-of-archive block a tar may have been cut short between
    // two members; with it, the last block libarchive took is zeros.
    const bool consumedAll = archive_filter_bytes(tar.get(), 0) == bytes.delivered;
    const bool endBlock = std::all_of(std::begin(bytes.last), std::end(bytes.last), [](char c) { return c == 0; });
    if (bytes.ended && consumedAll && !endBlock)
        throw EInOutError(IoCode::DamagedArchive, name_);

    // A compressed stream vouches for its bytes only at its end.
    if (stream_->ChecksAtEnd() && !bytes.ended) {
        while (stream_->Read(bytes.block.data(), bytes.block.size()) != 0) {
            if (control.stop.stop_requested())
                throw ScanCancelled();
        }
    }
}
