// The floor a count is measured against: a program that only reads a file,
// as the counter reads it (two threads, each with its own descriptor, pread
// in 256 KiB blocks over its half), and with --pass also runs one memchr over
// every byte read, which is what any search must at least cost. --map maps the
// file instead and reads each half of the mapping (with --pass, by memchr; else
// a byte of every page).
// Usage: tallywick-floor [--pass] [--map] [--threads N] [--block BYTES] FILE
// Prints nothing but a number no compiler can drop: the bytes memchr matched.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// A byte that a text export does not hold: memchr reads the whole block.
constexpr int kAbsent = 26;

struct Options {
    bool pass = false;
    bool map = false;
    unsigned threads = 2;
    std::size_t block = 256 * 1024;
    const char* path = nullptr;
};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "tallywick-floor: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Reads [begin, end) of the file; returns the matches memchr found.
long ReadPart(const Options& options, off_t begin, off_t end)
{
    const int fd = open(options.path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail(options.path);
    const std::unique_ptr<char[]> buffer(new char[options.block]);
    long found = 0;
    for (off_t at = begin; at < end;) {
        const auto want = static_cast<std::size_t>(std::min<off_t>(end - at, static_cast<off_t>(options.block)));
        const ssize_t got = pread(fd, buffer.get(), want, at);
        if (got < 0)
            Fail("pread");
        if (got == 0)
            break;
        if (options.pass && std::memchr(buffer.get(), kAbsent, static_cast<std::size_t>(got)))
            ++found;
        at += got;
    }
    close(fd);
    return found;
}

long MapPart(const char* data, const Options& options, off_t begin, off_t end)
{
    long found = 0;
    volatile char sink = 0;
    for (off_t at = begin; at < end;) {
        const auto n = static_cast<std::size_t>(std::min<off_t>(end - at, static_cast<off_t>(options.block)));
        if (options.pass) {
            if (std::memchr(data + at, kAbsent, n))
                ++found;
        } else {
            for (std::size_t i = 0; i < n; i += 4096)
                sink = static_cast<char>(sink + data[at + static_cast<off_t>(i)]);
        }
        at += static_cast<off_t>(n);
    }
    return found;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--pass")
            options.pass = true;
        else if (arg == "--map")
            options.map = true;
        else if (arg == "--threads" && i + 1 < argc)
            options.threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (arg == "--block" && i + 1 < argc)
            options.block = static_cast<std::size_t>(std::max(1L, std::atol(argv[++i])));
        else if (!options.path)
            options.path = argv[i];
        else {
            std::fprintf(stderr, "Usage: tallywick-floor [--pass] [--map] [--threads N] [--block BYTES] FILE\n");
            return 2;
        }
    }
    if (!options.path) {
        std::fprintf(stderr, "Usage: tallywick-floor [--pass] [--map] [--threads N] [--block BYTES] FILE\n");
        return 2;
    }
    struct stat status {};
    if (stat(options.path, &status) != 0)
        Fail(options.path);
    const off_t size = status.st_size;

    const char* data = nullptr;
    if (options.map && size > 0) {
        const int fd = open(options.path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            Fail(options.path);
        void* mapped = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED)
            Fail("mmap");
        close(fd);
        data = static_cast<const char*>(mapped);
    }

    std::atomic<long> found{0};
    const off_t part = (size + options.threads - 1) / options.threads;
    {
        std::vector<std::jthread> threads;
        for (unsigned t = 0; t < options.threads; ++t) {
            const off_t begin = std::min<off_t>(size, part * t);
            const off_t end = std::min<off_t>(size, begin + part);
            threads.emplace_back([&, begin, end] {
                found += data ? MapPart(data, options, begin, end) : ReadPart(options, begin, end);
            });
        }
    }
    std::printf("%ld\n", found.load());
}
