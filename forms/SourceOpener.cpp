#include "SourceOpener.h"

#include "NewsGroupSource.h"
#include "OpenSource.h"

std::unique_ptr<DateSource> SourceOpener::Open(const std::string& path)
{
    return OpenNamed(path, nullptr, NamingRules::Window());
}

std::unique_ptr<DateSource> SourceOpener::OpenGroup(const NewsAddress& address, const NewsSettings& settings)
{
    return std::make_unique<NewsGroupSource>(address, settings);
}
