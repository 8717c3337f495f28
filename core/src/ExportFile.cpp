#include "ExportFile.h"

#include <cctype>
#include <string_view>

#include "Compression.h"
#include "FileSource.h"

namespace {

// The format a file's name says it is compressed with, or nothing.
const char* FormatNamed(std::string_view path)
{
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return nullptr;
    std::string suffix(name.substr(dot + 1));
    for (char& c : suffix)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const struct {
        const char* suffix;
        const char* format;
    } names[] = {{"gz", "gzip"}, {"bz2", "bzip2"}, {"xz", "xz"}, {"zst", "zstd"}, {"lzma", "lzma"}};
    for (const auto& n : names) {
        if (suffix == n.suffix)
            return n.format;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<ByteSource> OpenExportBytes(const std::string& path)
{
    return Decompressed(FileSource::Open(path), path);
}

std::unique_ptr<ExportSource> OpenExport(const std::string& path)
{
    Compression found = Compression::None;
    std::unique_ptr<ByteSource> bytes = Decompressed(FileSource::Open(path), path, &found);
    SourceNotes notes;
    if (found == Compression::None)
        notes.plainTextDespiteName = FormatNamed(path);
    return std::make_unique<ExportSource>(std::move(bytes), notes);
}

std::unique_ptr<ExportSource> OpenStandardInputExport()
{
    return std::make_unique<ExportSource>(Decompressed(FileSource::StandardInput(), "-"));
}
