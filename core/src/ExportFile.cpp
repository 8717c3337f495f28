#include "ExportFile.h"

#include "Compression.h"
#include "FileSource.h"

std::unique_ptr<ByteSource> OpenExport(const std::string& path)
{
    return Decompressed(FileSource::Open(path), path);
}

std::unique_ptr<ByteSource> OpenStandardInputExport()
{
    return Decompressed(FileSource::StandardInput(), "-");
}
