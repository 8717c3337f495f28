#include "SourceOpener.h"

#include "ExportFile.h"
#include "FileSource.h"
#include "MessageFolder.h"
#include "NewsGroupSource.h"

std::unique_ptr<ByteSource> SourceOpener::Open(const std::string& path)
{
    if (path.empty())
        return FileSource::Unusable();
    if (IsFolder(path))
        return OpenMessageFolder(path);
    return OpenExport(path);
}

std::unique_ptr<ByteSource> SourceOpener::OpenGroup(const NewsAddress& address, const NewsSettings& settings,
                                                    std::stop_token stop)
{
    return std::make_unique<NewsGroupSource>(address, settings, std::move(stop));
}
