// Reads FILE through Decompressed() to its end, RUNS times (default 5), and
// prints the median speed in MB/s of uncompressed bytes and the peak memory.
// Compare with `zcat FILE > /dev/null` or `zstdcat FILE > /dev/null`.
// Usage: tallywick-decompress-bench FILE [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "Compression.h"
#include "EInOutError.h"
#include "FileSource.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<char> block(256 * 1024);
    std::vector<double> seconds;
    std::int64_t bytes = 0;
    try {
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            auto source = Decompressed(FileSource::Open(argv[1]));
            bytes = 0;
            while (const std::size_t n = source->Read(block.data(), block.size()))
                bytes += static_cast<std::int64_t>(n);
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    } catch (const EInOutError& error) {
        std::fprintf(stderr, "%s: %s.\n", argv[1], error.what());
        return 1;
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld bytes, median of %d runs %.3f s, %.1f MB/s, peak memory %.1f MiB\n",
                static_cast<long long>(bytes), runs, median, static_cast<double>(bytes) / median / 1e6,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
