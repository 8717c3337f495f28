// Preloaded into a program under test (LD_PRELOAD), this makes reads of one
// file fail with EIO once a given number of its bytes have been read, as a disk
// going bad in the middle of a file does. TALLYWICK_FAIL_PATH names the file and
// TALLYWICK_FAIL_AFTER the number of bytes; reads before that mark are cut at it.
// The file is known by its device and inode, so any descriptor of it fails,
// standard input included. Built for the tests only.

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Target {
    bool active = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t failAfter = 0;
};

const Target& FailingFile()
{
    static const Target target = [] {
        Target t;
        const char* path = std::getenv("TALLYWICK_FAIL_PATH");
        const char* after = std::getenv("TALLYWICK_FAIL_AFTER");
        struct stat info {};
        if (path && after && ::stat(path, &info) == 0) {
            t.active = true;
            t.device = info.st_dev;
            t.inode = info.st_ino;
            t.failAfter = static_cast<off_t>(std::strtoll(after, nullptr, 10));
        }
        return t;
    }();
    return target;
}

bool IsFailingFile(int fd)
{
    const Target& target = FailingFile();
    struct stat info {};
    return target.active && ::fstat(fd, &info) == 0 && info.st_dev == target.device && info.st_ino == target.inode;
}

// How many of size bytes at offset may be read: -1 when the read must fail.
ssize_t Allowed(std::size_t size, off_t offset)
{
    const off_t failAfter = FailingFile().failAfter;
    if (offset >= failAfter)
        return -1;
    const auto left = static_cast<std::size_t>(failAfter - offset);
    return static_cast<ssize_t>(size < left ? size : left);
}

template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t size)
{
    static const auto next = Next<ssize_t (*)(int, void*, std::size_t)>("read");
    if (IsFailingFile(fd)) {
        const ssize_t allowed = Allowed(size, ::lseek(fd, 0, SEEK_CUR));
        if (allowed < 0) {
            errno = EIO;
            return -1;
        }
        size = static_cast<std::size_t>(allowed);
    }
    return next(fd, buffer, size);
}

extern "C" ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset)
{
    static const auto next = Next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
    if (IsFailingFile(fd)) {
        const ssize_t allowed = Allowed(size, offset);
        if (allowed < 0) {
            errno = EIO;
            return -1;
        }
        size = static_cast<std::size_t>(allowed);
    }
    return next(fd, buffer, size, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, std::size_t size, off_t offset)
{
    return pread(fd, buffer, size, offset);
}
