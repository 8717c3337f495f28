#include "NewsCache.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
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
constexpr std::uint32_t kVersion = 1;
constexpr std::string_view kEndMark = "END1";
// The end mark, the number of records, Through() and the CRC-32 of all before it.
constexpr std::size_t kTrailerSize = 4 + 8 + 8 + 4;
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

// Makes folder and the folders above it that are missing, for the user alone.
bool MakeFolder(const fs::path& folder)
{
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    if (folder.has_parent_path() && folder.parent_path() != folder && !MakeFolder(folder.parent_path()))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Removes files left by counts that died, and the files used longest ago while
// the folder holds more than its bound.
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
        if (!entry.is_regular_file(error))
            continue;
        const auto used = entry.last_write_time(error);
        if (error)
            continue;
        if (name.size() > kSuffix.size() && name.ends_with(kSuffix)) {
            const std::uint64_t bytes = entry.file_size(error);
            if (!error) {
                files.push_back({path, used, bytes});
                total += bytes;
            }
        } else if (name.find(std::string(kSuffix) + ".") != std::string::npos && now - used > kStaleTemporary) {
            fs::remove(path, error);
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

Reader::Reader(std::FILE* file, std::uint64_t records, std::uint64_t through) noexcept
    : file_(file), records_(records), left_(records), through_(through)
{
}

Reader::Reader(Reader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), records_(other.records_), left_(other.left_),
      through_(other.through_), previous_(other.previous_)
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
        previous_ = other.previous_;
    }
    return *this;
}

Reader::~Reader()
{
    if (file_)
        std::fclose(file_);
}

std::optional<Reader> Reader::Open(const fs::path& path, std::string_view server, std::string_view group)
{
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file)
        return std::nullopt;
    auto reject = [&]() -> std::optional<Reader> {
        std::fclose(file);
        return std::nullopt;
    };
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return reject();
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::string header = Header(Key(server, group));
    if (size < header.size() + kTrailerSize || size > kMaxFileBytes + header.size() + kTrailerSize)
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
        std::memcmp(trailer, kEndMark.data(), kEndMark.size()) != 0 ||
        std::fseek(file, static_cast<long>(header.size()), SEEK_SET) != 0)
        return reject();
    return Reader(file, GetLittleEndian(trailer + 4, 8), GetLittleEndian(trailer + 12, 8));
}

bool Reader::Next(std::uint64_t& number, std::string& date)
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
    previous_ += step;
    number = previous_;
    --left_;
    return true;
}

// -- Writer -------------------------------------------------------------

Writer::Writer(const fs::path& folder, std::string_view server, std::string_view group) : folder_(folder)
{
    try {
        if (folder.empty() || !MakeFolder(folder))
            return;
        target_ = FileFor(folder, server, group);
        std::string pattern = target_.string() + ".XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return;
        temporary_ = pattern;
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
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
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

void Writer::Add(std::uint64_t number, std::string_view date)
{
    if (!file_ || full_)
        return;
    date = date.substr(0, kMaxDateBytes);
    unsigned char numbers[20];
    std::size_t size = PutNumber(number - last_, numbers);
    size += PutNumber(date.size(), numbers + size);
    if (bytes_ + size + date.size() > kMaxFileBytes) {
        full_ = true;
        return;
    }
    Put(numbers, size);
    Put(date.data(), date.size());
    last_ = number;
    ++records_;
}

void Writer::Commit(std::uint64_t through)
{
    if (!file_)
        return;
    unsigned char trailer[kTrailerSize - 4];
    std::memcpy(trailer, kEndMark.data(), kEndMark.size());
    PutLittleEndian(records_, trailer + 4, 8);
    PutLittleEndian(full_ ? last_ : through, trailer + 12, 8);
    Put(trailer, sizeof trailer);
    unsigned char crc[4];
    PutLittleEndian(crc_, crc, 4);
    if (file_ && std::fwrite(crc, 1, 4, file_) == 4 && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0 &&
        std::fclose(std::exchange(file_, nullptr)) == 0 && ::rename(temporary_.c_str(), target_.c_str()) == 0) {
        temporary_.clear();
        try {
            KeepWithinBound(folder_, target_);
        } catch (...) {
            // The folder is kept within bounds next time.
        }
    }
    Fail();
}

}  // namespace NewsCache
