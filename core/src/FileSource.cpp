#include "FileSource.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

#include "EInOutError.h"

namespace {

// Whether the folder that would hold path exists, so that a missing name can be
// told apart from a missing folder on the way to it.
bool ParentFolderExists(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    std::string parent;
    if (slash == std::string::npos)
        parent = ".";
    else if (slash == 0)
        parent = "/";
    else
        parent = path.substr(0, slash);
    struct stat info {};
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What a regular file open on fd holds to be read: its size now, counted from
// offset, or -1 (read to its end) for a file of the kernel's, which says 0
// whatever it holds (/proc/self/environ). A file that keeps growing is then
// read to what it held, never for ever.
std::int64_t SizeToRead(int fd, const struct stat& info, std::int64_t offset)
{
    if (info.st_size == 0) {
        struct statfs system {};
        if (::fstatfs(fd, &system) == 0) {
            switch (system.f_type) {
            case PROC_SUPER_MAGIC:
            case SYSFS_MAGIC:
            case DEBUGFS_MAGIC:
            case TRACEFS_MAGIC:
            case SECURITYFS_MAGIC:
            case CGROUP_SUPER_MAGIC:
            case CGROUP2_SUPER_MAGIC:
                return -1;
            default:
                break;
            }
        }
    }
    return std::max<std::int64_t>(0, info.st_size - offset);
}

bool IsRegularFileOrAbsent(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

// The error of a system call on the file named name; path is where it was
// opened from, for telling a missing file from a missing folder.
[[noreturn]] void ThrowOsError(int error, const std::string& path, const std::string& name)
{
    throw EInOutError(IoCodeFromErrno(error, path), name);
}

}  // namespace

std::int32_t IoCodeFromErrno(int error, const std::string& path)
{
    switch (error) {
    case ENOENT:
        return ParentFolderExists(path) ? IoCode::FileNotFound : IoCode::InvalidFilename;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return IoCode::InvalidFilename;
    case EACCES:
    case EPERM:
    case EISDIR:
        return IoCode::AccessDenied;
    case EMFILE:
    case ENFILE:
        return IoCode::TooManyOpenFiles;
    case EBADF:
        return IoCode::InvalidHandle;
    case ENOMEM:
        return IoCode::NotEnoughMemory;
    case ETXTBSY:
        return IoCode::SharingViolation;
    case EINVAL:
        return IoCode::InvalidParameter;
    case EPIPE:
        return IoCode::BrokenPipe;
    case EFBIG:
    case EOVERFLOW:
        return IoCode::FileTooLarge;
    case EIO:
        return IoCode::DeviceIoError;
    default:
        // Borrowing a code of the message table would tell the user something
        // untrue ("File access denied" for a failing disk), so the rest share one.
        return IoCode::GeneralFailure;
    }
}

FileSource::FileSource(int fd, bool owned, bool atOffsets, std::int64_t size, std::string name) noexcept
    : fd_(fd), owned_(owned), atOffsets_(atOffsets), size_(size), name_(std::move(name))
{
}

FileSource::~FileSource()
{
    if (owned_ && fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<FileSource> FileSource::Open(const std::string& path)
{
    if (path.empty())
        ThrowOsError(ENOENT, path, path);
    // Opening a FIFO, even without waiting, would release a writer blocked in
    // its own open and then leave it to die of SIGPIPE: look before opening.
    if (!IsRegularFileOrAbsent(path))
        throw EInOutError(IoCode::AccessDenied, path);
    // O_NONBLOCK keeps the open of a FIFO swapped in since from waiting for a
    // writer; it is refused below all the same.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ThrowOsError(errno, path, path);

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowOsError(error, path, path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw EInOutError(IoCode::AccessDenied, path);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const std::int64_t size = SizeToRead(fd, info, 0);
    return std::unique_ptr<FileSource>(new FileSource(fd, true, size >= 0, size, path));
}

std::unique_ptr<FileSource> FileSource::StandardInput()
{
    // A regular file given as standard input is read to what it held too,
    // from where whoever started us left its offset.
    std::int64_t size = -1;
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t offset = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        if (offset >= 0)
            size = SizeToRead(STDIN_FILENO, info, offset);
    }
    return std::unique_ptr<FileSource>(new FileSource(STDIN_FILENO, false, false, size, "-"));
}

std::unique_ptr<FileSource> FileSource::Unusable()
{
    return std::unique_ptr<FileSource>(new FileSource(-1, false, false, -1, {}));
}

std::size_t FileSource::Read(char* buffer, std::size_t size)
{
    if (size_ >= 0)
        size = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), size_ - bytesRead_));
    if (size == 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) {
            bytesRead_ += n;
            return static_cast<std::size_t>(n);
        }
        if (errno == EINTR)
            continue;
        if (errno == EPIPE)
            return 0;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Standard input can arrive non-blocking from whoever started us.
            pollfd ready{fd_, POLLIN, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        ThrowOsError(errno, {}, name_);
    }
}

std::size_t FileSource::ReadAt(char* buffer, std::size_t size, std::int64_t offset)
{
    if (!CanReadAt())
        return ByteSource::ReadAt(buffer, size, offset);
    if (offset >= size_)
        return 0;
    size = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), size_ - offset));
    for (;;) {
        const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            ThrowOsError(errno, {}, name_);
    }
}

std::unique_ptr<ByteSource> FileSource::AnotherReader() const
{
    if (!CanReadAt())
        return nullptr;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::unique_ptr<FileSource>(new FileSource(fd, true, true, size_, name_));
}
