// tallywick-count: the counts of the desktop program, for scripts.
//
// It counts files, standard input and folders of messages. A count of a group
// on a news server runs tallywick-count-news in its place, the same command
// with the network and TLS code: the libraries it needs take a few
// milliseconds to load, which every count of a file would otherwise pay.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "CountCommand.h"
#include "PrintableText.h"

namespace {

// Runs tallywick-count-news in this process's place with the same arguments.
// Returns only when it cannot be run.
int RunNewsCounter(char** argv)
{
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    const std::filesystem::path newsCounter = (self.parent_path() / TALLYWICK_NEWS_COUNTER).lexically_normal();
    if (!failed) {
        std::fflush(stderr);
        ::execv(newsCounter.c_str(), argv);
        failed.assign(errno, std::generic_category());
    }
    return CounterFailure("cannot run " + PrintableText(newsCounter.string()) +
                          ", which counts groups on news servers: " + failed.message());
}

}  // namespace

int main(int argc, char** argv)
{
    CounterParts parts;
    parts.handOver = [argv] { return RunNewsCounter(argv); };
    return RunCounter(argc, argv, parts);
}
