// tallywick-count-news: tallywick-count with the network and TLS code, which
// counts groups on news servers too. tallywick-count runs it in its own place
// for such a count.

#include <memory>
#include <optional>
#include <string>

#include "CountCommand.h"
#include "NewsError.h"
#include "NewsGroupSource.h"

namespace {

std::unique_ptr<DateSource> OpenGroup(const NewsAddress& address, const NewsOptions& options)
{
    NewsSettings settings = DefaultNewsSettings();
    settings.refresh = options.refresh;
    if (options.timeout)
        settings.timeout = *options.timeout;
    if (options.speedLimit)
        settings.lowSpeedBytes = *options.speedLimit;
    settings.lowSpeedTime = options.speedTime;
    return std::make_unique<NewsGroupSource>(address, std::move(settings));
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
    CounterParts parts;
    parts.openGroup = OpenGroup;
    parts.wordFailure = NewsFailure;
    return RunCounter(argc, argv, parts);
}
