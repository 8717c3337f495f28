#include "NewsCache.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace NewsCache {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "TALLYWICK NEWS CACHE\n";
// 3: the Message-IDs' hashes; files of 2 hold none, and are fetched anew.
constexpr std::uint32_t kVersion = 3;
constexpr std::string_view kEndMark = "END3";
// The end mark, the number of records, of checkpoints, Through(), Low(),
// where the checkpoints begin, whether the records hold ids, and the CRC-32
// of all before it.
constexpr std::size_t kTrailerSize = 4 + 8 + 4 + 8 + 8 + 8 + 4 + 4;
// An id's bytes after its record's date.
constexpr std::size_t kIdSize = 8;
// The checkpoints' most bytes: each a number, a size and a date.
constexpr std::uint64_t kMaxCheckpointBytes = (kCheckpoints + 1) * (20 + kMaxDateBytes);
constexpr std::string_view kSuffix = ".cache";
// A file being written that is older than this was left by a count that died.
constexpr auto kStaleTemporary = std::chrono::hours(24);

std::string Key(std::string_view server, std::string_view group)
{
    std::string key(server);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return key + '\n' + std::string(group);
}

void PutLittleEndian(std::uint64_t value, unsigned char* out, std::size_t size) noexcept
{
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t GetLittleEndian(const unsigned char* in, std::size_t size) noexcept
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= std::uint64_t{in[i]} << (8 * i);
    return value;
}

std::string Header(std::string_view key)
{
    std::string header(kMagic);
    unsigned char numbers[8];
    PutLittleEndian(kVersion, numbers, 4);
    PutLittleEndian(key.size(), numbers + 4, 4);
    header.append(reinterpret_cast<const char*>(numbers), 8);
    return header.append(key);
}

std::uint32_t Crc(std::uint32_t crc, const void* data, std::size_t size) noexcept
{
    return static_cast<std::uint32_t>(::crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// Reads an unsigned LEB128 number; false at the end of the file or for one
// longer than 64 bits.
bool GetNumber(std::FILE* file, std::uint64_t& value)
{
    value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        const int c = std::getc(file);
        if (c == EOF)
            return false;
        value |= std::uint64_t(c & 0x7F) << shift;
        if ((c & 0x80) == 0)
            return true;
    }
    return false;
}

std::size_t PutNumber(std::uint64_t value, unsigned char* out) noexcept
{
    std::size_t size = 0;
    do {
        out[size] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
        if (value != 0)
            out[size] |= 0x80;
        ++size;
    } while (value != 0);
    return size;
}

// Removes files left by counts that died a day ago, and the files used
// longest ago (those being written or left by counts that died included)
// while the folder holds more than its bound.
void KeepWithinBound(const fs::path& folder, const fs::path& kept)
{
    struct CacheFile {
        fs::path path;
        fs::file_time_type used;
        std::uint64_t bytes;
    };
    std::vector<CacheFile> files;
    std::uint64_t total = 0;
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path& path = entry.path();
        const std::string name = path.filename().string();
        const bool complete = name.size() > kSuffix.size() && name.ends_with(kSuffix);
        const bool unfinished = name.find(std::string(kSuffix) + ".") != std::string::npos;
        if ((!complete && !unfinished) || !entry.is_regular_file(error))
            continue;
        const auto used = entry.last_write_time(error);
        if (error)
            continue;
        if (unfinished && now - used > kStaleTemporary) {
            fs::remove(path, error);
            continue;
        }
        const std::uint64_t bytes = entry.file_size(error);
        if (!error) {
            files.push_back({path, used, bytes});
            total += bytes;
        }
    }
    std::sort(files.begin(), files.end(), [](const CacheFile& a, const CacheFile& b) { return a.used < b.used; });
    for (const CacheFile& file : files) {
        if (total <= kMaxFolderBytes)
            break;
        if (file.path == kept)
            continue;
        if (fs::remove(file.path, error))
            total -= file.bytes;
    }
}

// The files being written, named where a signal handler can find them: a
// slot is free (0), being claimed or let go (1), or names a file (2).
struct Unfinished {
    std::atomic<int> state{0};
    char path[4096] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
std::array<Unfinished, 4> unfinished;

// Why path (a folder or a file) may not hold or be the cache, followed by
// consequence: another user's, or one that others may write. A folder above
// the cache's may be the system's, and others may write it where it is
// sticky (/tmp), since no one can then move what is ours inside it.
std::optional<std::string> WhyNotOurs(const fs::path& path, const struct stat& status, bool above,
                                      std::string_view consequence)
{
    const bool systems = above && status.st_uid == 0;
    if (status.st_uid != ::getuid() && !systems)
        return path.string() + " belongs to another user, " + std::string(consequence);
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(above && (status.st_mode & S_ISVTX) != 0))
        return path.string() + " may be changed by others, " + std::string(consequence) + " (chmod go-w " +
               path.string() + ")";
    return std::nullopt;
}

constexpr std::string_view kFolderNotUsed = "so the dates of news groups are neither kept nor read there";
constexpr std::string_view kFileNotUsed = "so the dates kept in it are not used";

}  // namespace

fs::path DefaultFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    fs::path base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* entry = ::getpwuid(::getuid());
            home = entry ? entry->pw_dir : nullptr;
        }
        if (!home || !*home)
            return {};
        base = fs::path(home) / ".cache";
    }
    return base / "tallywick" / "news";
}

bool MakeFolder(const fs::path& folder)
{
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    if (folder.has_parent_path() && folder.parent_path() != folder && !MakeFolder(folder.parent_path()))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::optional<std::string> WhyNotUsable(const fs::path& folder)
{
    for (const bool above : {false, true}) {
        const fs::path path = above ? folder.parent_path() : folder;
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            return path.string() + " is not a folder, " + std::string(kFolderNotUsed);
        if (auto why = WhyNotOurs(path, status, above, kFolderNotUsed))
            return why;
    }
    return std::nullopt;
}

fs::path FileFor(const fs::path& folder, std::string_view server, std::string_view group)
{
    const std::string key = Key(server, group);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(key.data(), key.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (unsigned i = 0; i < size; ++i) {
        name += kHex[digest[i] >> 4];
        name += kHex[digest[i] & 15];
    }
    return folder / (name + std::string(kSuffix));
}

// -- Reader -------------------------------------------------------------

Reader::Reader(std::FILE* file, std::uint64_t records, std::uint64_t through, std::uint64_t low,
               std::vector<Record> checkpoints, bool ids) noexcept
    : file_(file), records_(records), left_(records), through_(through), low_(low),
      checkpoints_(std::move(checkpoints)), ids_(ids)
{
}

Reader::Reader(Reader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), records_(other.records_), left_(other.left_),
      through_(other.through_), low_(other.low_), checkpoints_(std::move(other.checkpoints_)), ids_(other.ids_),
      previous_(other.previous_)
{
}

Reader& Reader::operator=(Reader&& other) noexcept
{
    if (this != &other) {
        if (file_)
            std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
        records_ = other.records_;
        left_ = other.left_;
        through_ = other.through_;
        low_ = other.low_;
        checkpoints_ = std::move(other.checkpoints_);
        ids_ = other.ids_;
        previous_ = other.previous_;
    }
    return *this;
}

Reader::~Reader()
{
    if (file_)
        std::fclose(file_);
}

namespace {

// Opens the file at path for reading if it is a regular file of the user's
// that no one else may write; anything else is not opened, or not read, so
// that a FIFO or a device put there is never waited on. Nothing when there
// is none or it is not usable; refusal then says why, where it is there but
// someone else could have put it there.
std::FILE* OpenOwnFile(const fs::path& path, std::string* refusal)
{
    auto refuse = [&](std::string why) -> std::FILE* {
        if (refusal)
            *refusal = std::move(why);
        return nullptr;
    };
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return nullptr;
    if (!S_ISREG(status.st_mode))
        return refuse(path.string() + " is not a regular file, " + std::string(kFileNotUsed));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    // What was looked at may have been replaced since: the file opened counts.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return refuse(path.string() + " is not a regular file, " + std::string(kFileNotUsed));
    }
    if (auto why = WhyNotOurs(path, status, false, kFileNotUsed)) {
        ::close(fd);
        return refuse(std::move(*why));
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

// Reads the checkpoints, count of them, where file stands; false for any
// that does not fit the records.
bool ReadCheckpoints(std::FILE* file, std::uint64_t count, std::uint64_t through, std::vector<Record>& checkpoints)
{
    std::uint64_t previous = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        Record record;
        std::uint64_t size = 0;
        if (!GetNumber(file, record.number) || !GetNumber(file, size) || record.number <= previous ||
            record.number > through || size > kMaxDateBytes)
            return false;
        record.date.resize(static_cast<std::size_t>(size));
        if (size > 0 && std::fread(record.date.data(), 1, record.date.size(), file) != record.date.size())
            return false;
        previous = record.number;
        checkpoints.push_back(std::move(record));
    }
    return true;
}

}  // namespace

std::optional<Reader> Reader::Open(const fs::path& path, std::string_view server, std::string_view group,
                                   std::string* refusal)
{
    std::FILE* file = OpenOwnFile(path, refusal);
    if (!file)
        return std::nullopt;
    auto reject = [&]() -> std::optional<Reader> {
        std::fclose(file);
        return std::nullopt;
    };
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0)
        return reject();
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::string header = Header(Key(server, group));
    if (size < header.size() + kTrailerSize ||
        size > kMaxFileBytes + kMaxCheckpointBytes + header.size() + kTrailerSize)
        return reject();

    // The whole file must check out before a record is given.
    std::uint32_t crc = 0;
    std::vector<char> block(1 << 16);
    std::uint64_t left = size - 4;
    std::string start;
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        if (std::fread(block.data(), 1, want, file) != want)
            return reject();
        if (start.size() < header.size())
            start.append(block.data(), std::min(want, header.size() - start.size()));
        crc = Crc(crc, block.data(), want);
        left -= want;
    }
    unsigned char trailer[kTrailerSize];
    unsigned char stored[4];
    if (start != header || std::fread(stored, 1, 4, file) != 4 || GetLittleEndian(stored, 4) != crc ||
        std::fseek(file, static_cast<long>(size - kTrailerSize), SEEK_SET) != 0 ||
        std::fread(trailer, 1, kTrailerSize, file) != kTrailerSize ||
        std::memcmp(trailer, kEndMark.data(), kEndMark.size()) != 0)
        return reject();
    const std::uint64_t records = GetLittleEndian(trailer + 4, 8);
    const std::uint64_t checkpointCount = GetLittleEndian(trailer + 12, 4);
    const std::uint64_t through = GetLittleEndian(trailer + 16, 8);
    const std::uint64_t low = GetLittleEndian(trailer + 24, 8);
    const std::uint64_t checkpointsAt = GetLittleEndian(trailer + 32, 8);
    const std::uint64_t ids = GetLittleEndian(trailer + 40, 4);
    const std::uint64_t trailerAt = size - kTrailerSize;
    std::vector<Record> checkpoints;
    if (checkpointCount > kCheckpoints + 1 || ids > 1 || checkpointsAt < header.size() || checkpointsAt > trailerAt ||
        std::fseek(file, static_cast<long>(checkpointsAt), SEEK_SET) != 0 ||
        !ReadCheckpoints(file, checkpointCount, through, checkpoints) ||
        static_cast<std::uint64_t>(std::ftell(file)) != trailerAt ||
        std::fseek(file, static_cast<long>(header.size()), SEEK_SET) != 0)
        return reject();
    return Reader(file, records, through, low, std::move(checkpoints), ids == 1);
}

bool Reader::Next(std::uint64_t& number, std::string& date)
{
    std::uint64_t id = 0;
    return Next(number, date, id);
}

bool Reader::Next(std::uint64_t& number, std::string& date, std::uint64_t& id)
{
    if (left_ == 0)
        return false;
    std::uint64_t step = 0;
    std::uint64_t size = 0;
    if (!GetNumber(file_, step) || !GetNumber(file_, size) || step == 0 || previous_ + step < previous_ ||
        previous_ + step > through_ || size > kMaxDateBytes)
        throw std::runtime_error("the cache file cannot be read");
    date.resize(static_cast<std::size_t>(size));
    if (size > 0 && std::fread(date.data(), 1, date.size(), file_) != date.size())
        throw std::runtime_error("the cache file cannot be read");
    id = 0;
    if (ids_) {
        unsigned char bytes[kIdSize];
        if (std::fread(bytes, 1, kIdSize, file_) != kIdSize)
            throw std::runtime_error("the cache file cannot be read");
        id = GetLittleEndian(bytes, kIdSize);
    }
    previous_ += step;
    number = previous_;
    --left_;
    return true;
}

// -- Writer -------------------------------------------------------------

Writer::Writer(const fs::path& folder, std::string_view server, std::string_view group, bool ids)
    : folder_(folder), ids_(ids)
{
    try {
        if (folder.empty() || !MakeFolder(folder))
            return;
        target_ = FileFor(folder, server, group);
        const std::string pattern = target_.string() + ".XXXXXX";
        for (std::size_t i = 0; i < unfinished.size() && slot_ < 0; ++i) {
            int free = 0;
            if (unfinished[i].state.compare_exchange_strong(free, 1))
                slot_ = static_cast<int>(i);
        }
        // Without a slot, or room in it for the name, nothing is written:
        // a signal would leave the file behind.
        if (slot_ < 0 || pattern.size() >= sizeof Unfinished::path) {
            Fail();
            return;
        }
        Unfinished& named = unfinished[static_cast<std::size_t>(slot_)];
        std::memcpy(named.path, pattern.c_str(), pattern.size() + 1);
        named.state = 2;
        const int fd = ::mkostemp(named.path, O_CLOEXEC);
        if (fd < 0) {
            Fail();
            return;
        }
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            ::close(fd);
            Fail();
            return;
        }
        const std::string header = Header(Key(server, group));
        Put(header.data(), header.size());
    } catch (...) {
        Fail();
    }
}

Writer::~Writer()
{
    Fail();
}

void Writer::Fail() noexcept
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (slot_ >= 0) {
        Unfinished& named = unfinished[static_cast<std::size_t>(slot_)];
        if (named.state == 2) {
            named.state = 1;
            ::unlink(named.path);
        }
        named.state = 0;
        slot_ = -1;
    }
}

void Writer::Put(const void* data, std::size_t size)
{
    if (!file_ || size == 0)
        return;
    if (std::fwrite(data, 1, size, file_) != size) {
        Fail();
        return;
    }
    crc_ = Crc(crc_, data, size);
    bytes_ += size;
}

void Writer::PutRecord(std::uint64_t step, std::string_view date)
{
    unsigned char numbers[20];
    std::size_t size = PutNumber(step, numbers);
    size += PutNumber(date.size(), numbers + size);
    Put(numbers, size);
    Put(date.data(), date.size());
}

void Writer::PutId(std::uint64_t id)
{
    unsigned char bytes[kIdSize];
    PutLittleEndian(id, bytes, kIdSize);
    Put(bytes, kIdSize);
}

void Writer::Add(std::uint64_t number, std::string_view date, std::uint64_t id)
{
    if (!file_ || full_)
        return;
    date = date.substr(0, kMaxDateBytes);
    // A record takes at most 20 bytes besides its date and id.
    if (bytes_ + 20 + date.size() + kIdSize > kMaxFileBytes) {
        full_ = true;
        return;
    }
    PutRecord(number - last_, date);
    if (ids_)
        PutId(id);
    if (records_ % stride_ == 0) {
        checkpoints_.push_back({number, std::string(date)});
        if (checkpoints_.size() > kCheckpoints) {
            // Every other one goes, and the records between those kept double.
            for (std::size_t i = 1; 2 * i < checkpoints_.size(); ++i)
                checkpoints_[i] = std::move(checkpoints_[2 * i]);
            checkpoints_.resize((checkpoints_.size() + 1) / 2);
            stride_ *= 2;
        }
    }
    last_ = number;
    lastDate_.assign(date);
    ++records_;
}

void Writer::Commit(std::uint64_t through, std::uint64_t low)
{
    if (!file_)
        return;
    if (records_ > 0 && checkpoints_.back().number != last_)
        checkpoints_.push_back({last_, lastDate_});
    const std::uint64_t checkpointsAt = bytes_;
    for (const Record& checkpoint : checkpoints_)
        PutRecord(checkpoint.number, checkpoint.date);
    unsigned char trailer[kTrailerSize - 4];
    std::memcpy(trailer, kEndMark.data(), kEndMark.size());
    PutLittleEndian(records_, trailer + 4, 8);
    PutLittleEndian(checkpoints_.size(), trailer + 12, 4);
    PutLittleEndian(full_ ? last_ : through, trailer + 16, 8);
    PutLittleEndian(low, trailer + 24, 8);
    PutLittleEndian(checkpointsAt, trailer + 32, 8);
    PutLittleEndian(ids_ ? 1 : 0, trailer + 40, 4);
    Put(trailer, sizeof trailer);
    unsigned char crc[4];
    PutLittleEndian(crc_, crc, 4);
    if (file_ && std::fwrite(crc, 1, 4, file_) == 4 && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0 &&
        std::fclose(std::exchange(file_, nullptr)) == 0 &&
        ::rename(unfinished[static_cast<std::size_t>(slot_)].path, target_.c_str()) == 0) {
        unfinished[static_cast<std::size_t>(slot_)].state = 0;
        slot_ = -1;
        try {
            KeepWithinBound(folder_, target_);
        } catch (...) {
            // The folder is kept within bounds next time.
        }
    }
    Fail();
}

void MarkUsed(const fs::path& file) noexcept
{
    ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
}

void RemoveUnfinished() noexcept
{
    for (Unfinished& named : unfinished) {
        if (named.state == 2)
            ::unlink(named.path);
    }
}

}  // namespace NewsCache
