#include "SourceOpener.h"

#include "ExportFile.h"
#include "FileSource.h"

std::unique_ptr<ByteSource> SourceOpener::Open(const std::string& path)
{
    if (path.empty())
        return FileSource::Unusable();
    return OpenExport(path);
}
