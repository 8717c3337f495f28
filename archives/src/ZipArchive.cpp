/*
 * Scans a zip's members one after another, with libzip finding them and this code doing the
 * reading, unpacking and checking. ScanParts opens the archive over ZipBytes, whose callback reads
 * through the program's own source, then weighs the sizes of all members before it scans the
 * first. Each file member then passes through a chain of sources: RawMember gives the compressed
 * bytes, InflatedMember or OpenExportBytes unpacks them unless they are stored, and CheckedMember
 * checks the result. A failed read is kept in ZipBytes while libzip unwinds, and Fail throws it
 * afterwards.
 */
#include "ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <isa-l/igzip_lib.h>
#include <new>
#include <utility>
#include <vector>

#include "ArchiveMember.h"
#include "EInOutError.h"
#include "ExportFile.h"

namespace {

// Zip's compression methods that are read.
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kBzip2 = 12;
constexpr std::uint16_t kZstd = 93;
constexpr std::uint16_t kXz = 95;

// The smallest local header and central directory entry, without their names.
constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint64_t kCentralEntrySize = 46;
constexpr std::uint64_t kEndRecordSize = 22;

constexpr std::size_t kInputBlockSize = 256 * 1024;

// The archive's bytes as libzip reads them, through the program's own file
// reading, so that a failure to read is the program's error, not libzip's.
struct ZipBytes {
    ZipBytes(ByteSource& from, std::uint64_t bytes) noexcept : file(from), size(bytes) {}

    ByteSource& file;
    std::uint64_t size;
    std::uint64_t offset = 0;                  // where libzip reads next
    zip_error_t error{};                       // what libzip is told of the last failure
    std::exception_ptr failure;                // the read's own failure, thrown once libzip gives up
    std::atomic<std::int64_t> taken{0};        // bytes read so far, for progress
};

// Reads at bytes.offset until want is met, the stated size is reached or the file gives no more.
// The offset moves only once the whole read has succeeded, so a failed read leaves it where it
// was.
zip_int64_t ReadBytes(ZipBytes& bytes, char* into, zip_uint64_t want)
{
    std::uint64_t got = 0;
    try {
        while (got < want && bytes.offset + got < bytes.size) {
            // One request asks for 1 GiB at most; the loop fetches whatever is still wanted.
            const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(want - got, 1u << 30));
            const std::size_t n = bytes.file.ReadAt(into + got, ask, static_cast<std::int64_t>(bytes.offset + got));
            if (n == 0)
                break;
            got += n;
        }
    } catch (...) {
        // An exception must not pass through libzip's C code, so it is kept here and libzip gets
        // an error code in its place.
        bytes.failure = std::current_exception();
        zip_error_set(&bytes.error, ZIP_ER_READ, 0);
        return -1;
    }
    bytes.offset += got;
    bytes.taken.fetch_add(static_cast<std::int64_t>(got), std::memory_order_relaxed);
    return static_cast<zip_int64_t>(got);
}

// Answers libzip's commands on the archive. Failure is -1 with the reason in bytes.error, which
// libzip fetches with ZIP_SOURCE_ERROR; success is 0, or a count of bytes where the command
// returns data.
zip_int64_t ZipCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    ZipBytes& bytes = *static_cast<ZipBytes*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        bytes.offset = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return ReadBytes(bytes, static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        // Nothing to release: the ZipBytes belongs to ScanParts and the file to the ZipArchive.
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &bytes.error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->size = bytes.size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(*stat);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&bytes.error, data, length);
    case ZIP_SOURCE_SEEK: {
        // Resolves the offset against the start, the current place or the end, and refuses a
        // result outside the archive.
        const zip_int64_t at = zip_source_seek_compute_offset(bytes.offset, bytes.size, data, length, &bytes.error);
        if (at < 0)
            return -1;
        bytes.offset = static_cast<std::uint64_t>(at);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(bytes.offset);
    case ZIP_SOURCE_SUPPORTS:
        // Seek and tell have to be listed, since libzip looks for the central directory at the
        // archive's end. The -1 ends the list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&bytes.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Throws what made libzip fail: the read's own failure, running out of
// memory, or else damage, naming name.
[[noreturn]] void Fail(ZipBytes& bytes, int zipError, const std::string& name)
{
    // The read's own failure goes first, because libzip's code would say only that some read
    // failed. The exchange leaves none behind to be thrown again.
    if (bytes.failure)
        std::rethrow_exception(std::exchange(bytes.failure, nullptr));
    if (zipError == ZIP_ER_MEMORY)
        throw std::bad_alloc();
    throw EInOutError(IoCode::DamagedArchive, name);
}

// An open archive; closed, read only, as it goes.
struct ZipCloser {
    void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// A member's compressed bytes, exactly as many as its entry says.
class RawMember final : public ByteSource {
public:
    RawMember(zip_file_t* file, ZipBytes& bytes, std::string name) noexcept
        : file_(file), bytes_(bytes), name_(std::move(name))
    {
    }
    // Owns the libzip handle, so it must be destroyed before the archive that the handle was
    // opened from.
    ~RawMember() override { zip_fclose(file_); }
    RawMember(const RawMember&) = delete;
    RawMember& operator=(const RawMember&) = delete;

    std::size_t Read(char* buffer, std::size_t size) override
    {
        const zip_int64_t got = zip_fread(file_, buffer, size);
        if (got < 0)
            Fail(bytes_, zip_error_code_zip(zip_file_get_error(file_)), name_);
        return static_cast<std::size_t>(got);
    }

private:
    zip_file_t* file_;
    ZipBytes& bytes_;
    std::string name_;
};

// Raw deflate with ISA-L: the stream must end exactly where the member's
// compressed bytes do.
class InflatedMember final : public ByteSource {
public:
    InflatedMember(std::unique_ptr<ByteSource> raw, std::string name)
        : raw_(std::move(raw)), state_(new inflate_state()), block_(kInputBlockSize), name_(std::move(name))
    {
        isal_inflate_init(state_.get());
        // Selects raw deflate, without a gzip or zlib wrapper, as zip stores it. This must follow
        // the init call, which resets the state. The member's CRC-32 is left to CheckedMember.
        state_->crc_flag = ISAL_DEFLATE;
    }

    std::size_t Read(char* buffer, std::size_t size) override
    {
        if (ended_ || size == 0)
            return 0;
        const auto room = static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
        state_->next_out = reinterpret_cast<std::uint8_t*>(buffer);
        state_->avail_out = room;
        // Goes on until at least one byte comes out, since returning 0 would tell the reader that
        // the member has ended. The end is therefore looked at on the call after the one that
        // delivered the last bytes.
        while (state_->avail_out == room) {
            if (state_->block_state == ISAL_BLOCK_FINISH) {
                // The rest of the member's bytes must be none.
                char extra;
                if (state_->avail_in != 0 || raw_->Read(&extra, 1) != 0)
                    throw EInOutError(IoCode::DamagedArchive, name_);
                ended_ = true;
                break;
            }
            // The block is refilled only when ISA-L has used all of it, because next_in points
            // into block_.
            if (state_->avail_in == 0 && !rawEnded_) {
                const std::size_t got = raw_->Read(block_.data(), block_.size());
                rawEnded_ = got == 0;
                state_->next_in = reinterpret_cast<std::uint8_t*>(block_.data());
                state_->avail_in = static_cast<std::uint32_t>(got);
            }
            const std::uint32_t in = state_->avail_in;
            if (isal_inflate(state_.get()) < 0)
                throw EInOutError(IoCode::DamagedArchive, name_);
            // With no input left to fetch, a call that takes nothing, gives nothing and does not
            // finish can never get further. Without this check the loop would not end.
            if (rawEnded_ && state_->avail_out == room && state_->avail_in == in &&
                state_->block_state != ISAL_BLOCK_FINISH)
                throw EInOutError(IoCode::DamagedArchive, name_);  // cut short
        }
        // What was filled is the room less what is left: with room for 1000 and 400 still free,
        // 600 bytes are returned.
        return room - state_->avail_out;
    }

private:
    std::unique_ptr<ByteSource> raw_;
    std::unique_ptr<inflate_state> state_;  // large: tables and a window of 64 KiB
    std::vector<char> block_;               // the compressed bytes ISA-L works on
    bool rawEnded_ = false;                 // every compressed byte has been taken
    bool ended_ = false;                    // the stream ended where the bytes did
    std::string name_;
};

// Whether a member holds a file's bytes: not a folder, nor, where the
// archive says, a link or a device.
bool IsFileMember(zip_t* archive, zip_uint64_t index, const char* name)
{
    const std::string_view named = name;
    if (!named.empty() && named.back() == '/')
        return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
        // Unix keeps the file mode in the upper 16 bits. Attributes of 0xA1FF0000 give mode 0xA1FF
        // and type 0xA000, a symbolic link, which is left out; 0x81A40000 gives 0x8000, a regular
        // file. A type of 0 says nothing, so the member counts as a file.
        const zip_uint32_t type = (attributes >> 16) & S_IFMT;
        return type == 0 || type == S_IFREG;
    }
    return true;
}

// Gives the name to compare with the format that OpenExportBytes reports. Stored and deflate give
// null as well as unknown methods, so a caller has to test for those two first.
const char* FormatOfMethod(std::uint16_t method)
{
    switch (method) {
    case kBzip2:
        return "bzip2";
    case kZstd:
        return "zstd";
    case kXz:
        return "xz";
    default:
        return nullptr;
    }
}

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<ByteSource> file, std::string name)
    : file_(std::move(file)), name_(std::move(name))
{
}

ZipArchive::~ZipArchive() = default;

SourceNotes ZipArchive::Scan(DateLineAccumulator& accumulator, const ScanControl& control)
{
    OneAccumulatorSink sink(accumulator);
    ScanParts(sink, name_, control);
    return sink.Notes();
}

void ZipArchive::ScanParts(PartSink& sink, const std::string& name, const ScanControl& control)
{
    const std::int64_t size = file_->Size();
    // A negative size is taken as 0, since the cast to unsigned would turn it into a huge one.
    ZipBytes bytes(*file_, static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)));
    zip_error_init(&bytes.error);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(ZipCallback, &bytes, &error);
    if (!source)
        Fail(bytes, zip_error_code_zip(&error), name_);
    // ZIP_CHECKCONS has libzip compare the local headers with the central directory and refuse an
    // archive where they disagree. The handle is declared after bytes, so the archive is closed
    // while the state its callback uses still exists.
    const ZipHandle archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        // A failed open leaves the source with the caller, while a successful one hands it to the
        // archive. The code is copied out before the error is cleared.
        zip_source_free(source);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        Fail(bytes, code, name_);
    }
    zip_error_fini(&error);

    const zip_int64_t members = zip_get_num_entries(archive.get(), 0);
    // Members that share their bytes (the trick of a zip bomb that unpacks
    // one compressed run many times) take more room than the archive has:
    // members that lie apart cannot.
    std::uint64_t room = kEndRecordSize;
    for (zip_int64_t i = 0; i < members; ++i) {
        zip_stat_t stat;
        // The raw name has the length it takes up in the archive, which a conversion to UTF-8
        // could change.
        const char* raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw || zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_COMP_SIZE))
            Fail(bytes, zip_error_code_zip(zip_get_error(archive.get())), name_);
        const std::uint64_t nameSize = std::string_view(raw).size();
        // The name counts twice, for the local header and the central entry. Two members with
        // names of 5 bytes and 100 compressed bytes each need 22 + 2 * (30 + 46 + 10 + 100) = 394
        // bytes. Extra fields and comments are not counted, so this is the least room needed.
        // Capping comp_size at one above the archive's size keeps the sum from overflowing and
        // still lets an absurd size fail.
        room += kLocalHeaderSize + kCentralEntrySize + 2 * nameSize + std::min(stat.comp_size, bytes.size + 1);
        if (room > bytes.size)
            throw EInOutError(IoCode::DamagedArchive, name_);
    }

    // Holds bytes by reference, so the sources given it must not outlive this call. Relaxed order
    // is enough for a count that guards no other data.
    const auto progress = [&bytes] {
        return ByteSource::ReadProgress{bytes.taken.load(std::memory_order_relaxed),
                                        static_cast<std::int64_t>(bytes.size)};
    };
    for (zip_int64_t i = 0; i < members; ++i) {
        if (control.stop.stop_requested())
            throw ScanCancelled();
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0)
            Fail(bytes, zip_error_code_zip(zip_get_error(archive.get())), name_);
        if (!IsFileMember(archive.get(), index, stat.name))
            continue;
        const std::string part = PartName(name, stat.name);
        // Tested only after folders and links have been passed over, so one of those cannot fail
        // the scan by its encryption or method.
        if (stat.encryption_method != ZIP_EM_NONE)
            throw EInOutError(IoCode::UnreadableMember, part);
        const std::uint16_t method = stat.comp_method;
        if (method != kStored && method != kDeflated && !FormatOfMethod(method))
            throw EInOutError(IoCode::UnreadableMember, part);

        // ZIP_FL_COMPRESSED gives the bytes as they are stored, so libzip neither unpacks them nor
        // checks their CRC-32.
        zip_file_t* opened = zip_fopen_index(archive.get(), index, ZIP_FL_COMPRESSED);
        if (!opened)
            Fail(bytes, zip_error_code_zip(zip_get_error(archive.get())), part);
        std::unique_ptr<ByteSource> unpacked = std::make_unique<RawMember>(opened, bytes, part);
        if (method == kDeflated) {
            unpacked = std::make_unique<InflatedMember>(std::move(unpacked), part);
        } else if (method != kStored) {
            const char* found = nullptr;
            // The format is told from the bytes and must agree with the entry: method 12 over a
            // zstd stream finds "zstd" where "bzip2" is due, and is damage.
            unpacked = OpenExportBytes(std::move(unpacked), part, &found);
            if (!found || std::string_view(found) != FormatOfMethod(method))
                throw EInOutError(IoCode::DamagedArchive, part);
        }
        // The check sits below ScanMember's own decompression, so a stored .gz member is checked
        // as the gzip bytes that the CRC-32 was made of, not as the text inside.
        auto checked = std::make_unique<CheckedMember>(std::move(unpacked), static_cast<std::uint32_t>(stat.crc),
                                                       stat.size, part, progress);
        DateLineAccumulator& accumulator = sink.BeginPart(part);
        // EndPart is reached only when the whole member has been scanned; a failure or a cancelled
        // scan leaves the part begun but not ended.
        sink.EndPart(ScanMember(std::move(checked), part, accumulator, control));
    }
}
