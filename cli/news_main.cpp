// tallywick-count-news: tallywick-count with the network and TLS code, which
// counts groups on news servers too. tallywick-count runs it in its own place
// for such a count.

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "CountCommand.h"
#include "NewsError.h"
#include "NewsGroupSource.h"
#include "NewsPatternSource.h"
#include "NewsProgressLine.h"
#include "PrintableText.h"

namespace {

// A group, or the groups a pattern matches, with the progress line on
// standard error where it is a terminal.
std::unique_ptr<DateSource> OpenGroup(const NewsAddress& address, const NewsOptions& options)
{
    NewsSettings settings = DefaultNewsSettings();
    settings.refresh = options.refresh;
    if (options.timeout)
        settings.timeout = *options.timeout;
    if (options.speedLimit)
        settings.lowSpeedBytes = *options.speedLimit;
    settings.lowSpeedTime = options.speedTime;
    std::shared_ptr<NewsProgressLine> line;
    if (NewsProgressLine::Wanted(stderr)) {
        line = std::make_shared<NewsProgressLine>(stderr);
        settings.progress = [line](const NewsProgress& progress) { line->Show(progress); };
    }
    settings.remark = [line](const std::string& remark) {
        if (line)
            line->Clear();
        std::fprintf(stderr, "tallywick-count: %s\n", PrintableText(remark).c_str());
    };
    if (address.pattern)
        return std::make_unique<NewsPatternSource>(address, std::move(settings));
    return std::make_unique<NewsGroupSource>(address, std::move(settings));
}

// Ctrl+C or a kill during a count: the cache file being written goes first,
// then the program as the signal would have ended it.
extern "C" void RemoveUnfinishedAndDie(int signal)
{
    RemoveUnfinishedCacheFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A news error as the counter words it: how to open the group securely,
// where the credentials come from.
std::optional<std::string> NewsFailure(const std::exception& failure)
{
    const auto* error = dynamic_cast<const NewsError*>(&failure);
    if (!error)
        return std::nullopt;
    constexpr const char* kUseTls = ": use nntps://";
    constexpr const char* kFromNetrc = " (tallywick-count reads them from ~/.netrc)";
    const std::string message = error->what();
    switch (error->hint()) {
    case NewsError::Hint::None:
        break;
    case NewsError::Hint::UseTls:
        return message + kUseTls;
    case NewsError::Hint::CredentialsNeeded:
        return message + kFromNetrc;
    case NewsError::Hint::CredentialsNeededOverTls:
        return message + kUseTls + kFromNetrc;
    case NewsError::Hint::CredentialsRejected:
        return message + " given in ~/.netrc";
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        // A signal ignored when the program starts (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = RemoveUnfinishedAndDie;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
    CounterParts parts;
    parts.openGroup = OpenGroup;
    parts.wordFailure = NewsFailure;
    return RunCounter(argc, argv, parts);
}
