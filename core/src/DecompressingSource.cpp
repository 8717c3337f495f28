#include "DecompressingSource.h"

#include <archive.h>
#include <atomic>
#include <cerrno>
#include <string_view>
#include <vector>

#include "EInOutError.h"
#include "GzipInflater.h"

namespace {

constexpr std::size_t kInputBlockSize = 64 * 1024;

// libarchive decodes the first bytes while it settles on a "format" (raw, the
// only one enabled), and there a stream that fails before its first byte is
// taken for an empty one: some truncated files would read as empty without an
// error. So a stream of one known byte, in the same format, goes ahead of the
// file's stream; the file's stream is then decoded only while data is read,
// where libarchive reports every failure, and the known byte is dropped.
// Made with `printf x | bzip2 -9`, `printf x | xz --check=none` and `printf x | zstd`.
constexpr char kLeadByte = 'x';
constexpr unsigned char kBzip2Lead[] = {
    0x42, 0x5a, 0x68, 0x39, 0x31, 0x41, 0x59, 0x26, 0x53, 0x59, 0x77, 0x4b,
    0xb0, 0x14, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x40, 0x20, 0x00, 0x21,
    0x18, 0x46, 0x82, 0xee, 0x48, 0xa7, 0x0a, 0x12, 0x0e, 0xe9, 0x76, 0x02,
    0x80};
constexpr unsigned char kXzLead[] = {
    0xfd, 0x37, 0x7a, 0x58, 0x5a, 0x00, 0x00, 0x00, 0xff, 0x12, 0xd9, 0x41,
    0x02, 0x00, 0x21, 0x01, 0x16, 0x00, 0x00, 0x00, 0x74, 0x2f, 0xe5, 0xa3,
    0x01, 0x00, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x11, 0x01,
    0xad, 0xa6, 0x58, 0x04, 0x06, 0x72, 0x9e, 0x7a, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x59, 0x5a};
constexpr unsigned char kZstdLead[] = {
    0x28, 0xb5, 0x2f, 0xfd, 0x04, 0x58, 0x09, 0x00, 0x00, 0x78, 0x23, 0x11,
    0x04, 0x83};

template <std::size_t N>
std::string_view Bytes(const unsigned char (&bytes)[N]) noexcept
{
    return {reinterpret_cast<const char*>(bytes), N};
}

std::string_view LeadStream(Compression compression) noexcept
{
    switch (compression) {
    case Compression::Bzip2:
        return Bytes(kBzip2Lead);
    case Compression::Xz:
        return Bytes(kXzLead);
    case Compression::Zstd:
        return Bytes(kZstdLead);
    case Compression::Gzip:
    case Compression::None:
        break;
    }
    return {};
}

int FilterCode(Compression compression) noexcept
{
    switch (compression) {
    case Compression::Bzip2:
        return ARCHIVE_FILTER_BZIP2;
    case Compression::Xz:
        return ARCHIVE_FILTER_XZ;
    case Compression::Zstd:
        return ARCHIVE_FILTER_ZSTD;
    case Compression::Gzip:
    case Compression::None:
        break;
    }
    return ARCHIVE_FILTER_NONE;
}

}  // namespace

struct DecompressingSource::Input {
    Input(std::unique_ptr<ByteSource> compressed, std::string_view leadStream)
        : source(std::move(compressed)), lead(leadStream)
    {
    }

    // Reads the next block of the source: empty at its end. Throws what the
    // source throws.
    std::string_view Next()
    {
        const std::size_t n = source->Read(block.data(), block.size());
        ended = n == 0;
        bytesRead.fetch_add(static_cast<std::int64_t>(n), std::memory_order_relaxed);
        fed += static_cast<std::int64_t>(n);
        return {block.data(), n};
    }

    std::unique_ptr<ByteSource> source;
    std::string_view lead;                   // libarchive's lead stream while it is not yet fed
    std::vector<char> block = std::vector<char>(kInputBlockSize);
    std::atomic<std::int64_t> bytesRead{0};  // taken from source
    std::int64_t fed = 0;                    // handed to the decoder, the lead stream included
    bool ended = false;                      // source's Read has returned 0
    std::exception_ptr error;                // what source threw inside libarchive, which was made to fail
};

namespace {

la_ssize_t FeedArchive(archive* handle, void* client, const void** block) noexcept
{
    auto& input = *static_cast<DecompressingSource::Input*>(client);
    if (!input.lead.empty()) {
        *block = input.lead.data();
        const auto n = static_cast<la_ssize_t>(input.lead.size());
        input.lead = {};
        input.fed += n;
        return n;
    }
    if (input.error)
        return ARCHIVE_FATAL;
    try {
        const std::string_view next = input.Next();
        *block = next.data();
        return static_cast<la_ssize_t>(next.size());
    } catch (...) {
        // No exception may cross libarchive's C code: it is kept for Read to
        // throw again, and libarchive is told that reading failed.
        input.error = std::current_exception();
        archive_set_error(handle, EIO, "reading the compressed stream failed");
        return ARCHIVE_FATAL;
    }
}

}  // namespace

DecompressingSource::DecompressingSource(std::unique_ptr<ByteSource> compressed, Compression compression)
    : input_(std::make_unique<Input>(std::move(compressed), LeadStream(compression))),
      archive_(nullptr, archive_read_free)
{
    if (compression == Compression::None)
        throw EInOutError(IoCode::InvalidParameter);
    if (compression == Compression::Gzip) {
        gzip_ = std::make_unique<GzipInflater>();
        return;
    }
    archive_.reset(archive_read_new());
    if (!archive_)
        throw EInOutError(IoCode::NotEnoughMemory);
    // The filter is named, not guessed, so that a stream that holds another
    // compressed file delivers that file as it is, as zcat does; and raw is the
    // only format, so that a tar archive inside stays a tar archive. ARCHIVE_WARN
    // says the filter runs an outside program, which works as well.
    if (archive_read_support_format_raw(archive_.get()) < ARCHIVE_WARN ||
        archive_read_append_filter(archive_.get(), FilterCode(compression)) < ARCHIVE_WARN)
        throw EInOutError(archive_errno(archive_.get()) == ENOMEM ? IoCode::NotEnoughMemory : IoCode::GeneralFailure);
}

DecompressingSource::~DecompressingSource() = default;

std::int64_t DecompressingSource::CompressedBytesRead() const noexcept
{
    return input_->bytesRead.load(std::memory_order_relaxed);
}

std::int64_t DecompressingSource::CompressedSize() const
{
    return input_->source->Size();
}

std::size_t DecompressingSource::Read(char* buffer, std::size_t size)
{
    if (failure_)
        std::rethrow_exception(failure_);
    if (ended_ || size == 0)
        return 0;
    try {
        const std::size_t n = gzip_ ? ReadGzip(buffer, size) : ReadArchive(buffer, size);
        ended_ = n == 0;
        return n;
    } catch (...) {
        failure_ = std::current_exception();
        throw;
    }
}

std::size_t DecompressingSource::ReadGzip(char* buffer, std::size_t size)
{
    for (;;) {
        if (const std::size_t n = gzip_->Inflate(buffer, size))
            return n;
        const std::string_view block = input_->Next();
        if (block.empty()) {
            gzip_->Finish();
            return 0;
        }
        gzip_->Feed(block);
    }
}

std::size_t DecompressingSource::ReadArchive(char* buffer, std::size_t size)
{
    if (!opened_)
        OpenArchive();
    const la_ssize_t n = archive_read_data(archive_.get(), buffer, size);
    if (n < 0)
        ThrowArchiveFailure();
    if (n == 0)
        CheckArchiveTookEverything();
    return static_cast<std::size_t>(n);
}

void DecompressingSource::OpenArchive()
{
    opened_ = true;
    archive_entry* entry = nullptr;
    char lead = 0;
    if (archive_read_open(archive_.get(), input_.get(), nullptr, FeedArchive, nullptr) != ARCHIVE_OK ||
        archive_read_next_header(archive_.get(), &entry) != ARCHIVE_OK ||
        archive_read_data(archive_.get(), &lead, 1) != 1 || lead != kLeadByte)
        ThrowArchiveFailure();
}

// bzip2 ends quietly at the first bytes that do not start another stream, and
// a failed read there passes for the end. Those bytes may be the damaged header
// of a further stream: taking the streams before it for the whole file would
// give a count that is wrong without a word. So the stream is whole only when
// libarchive took every byte the source holds, and there was at least one.
void DecompressingSource::CheckArchiveTookEverything()
{
    Input& input = *input_;
    if (input.error)
        std::rethrow_exception(input.error);
    if (input.bytesRead.load(std::memory_order_relaxed) == 0 || archive_filter_bytes(archive_.get(), -1) != input.fed)
        throw EInOutError(IoCode::DamagedFile);
    if (!input.ended && !input.Next().empty())
        throw EInOutError(IoCode::DamagedFile);
}

void DecompressingSource::ThrowArchiveFailure() const
{
    if (input_->error)
        std::rethrow_exception(input_->error);
    throw EInOutError(archive_errno(archive_.get()) == ENOMEM ? IoCode::NotEnoughMemory : IoCode::DamagedFile);
}
