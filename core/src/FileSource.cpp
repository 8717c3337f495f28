#include "FileSource.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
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

FileSource::FileSource(int fd, bool owned, std::int64_t size, std::string name) noexcept
    : fd_(fd), owned_(owned), size_(size), name_(std::move(name))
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
    return std::unique_ptr<FileSource>(new FileSource(fd, true, info.st_size, path));
}

std::unique_ptr<FileSource> FileSource::StandardInput()
{
    return std::unique_ptr<FileSource>(new FileSource(STDIN_FILENO, false, -1, "-"));
}

std::unique_ptr<FileSource> FileSource::Unusable()
{
    return std::unique_ptr<FileSource>(new FileSource(-1, false, -1, {}));
}

std::size_t FileSource::Read(char* buffer, std::size_t size)
{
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
    return std::unique_ptr<FileSource>(new FileSource(fd, true, size_, name_));
}
