#include "ExportFile.h"

#include <cctype>
#include <string_view>

#include "Compression.h"
#include "DecompressingSource.h"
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

std::unique_ptr<ByteSource> OpenExport(const std::string& path)
{
    return Decompressed(FileSource::Open(path), path);
}

std::unique_ptr<ByteSource> OpenStandardInputExport()
{
    return Decompressed(FileSource::StandardInput(), "-");
}

std::string PlainTextDespiteName(const std::string& path, const ByteSource& opened)
{
    const char* format = FormatNamed(path);
    if (!format || dynamic_cast<const DecompressingSource*>(&opened))
        return {};
    return std::string("counted as plain text: the name says ") + format +
           ", but the file holds no gzip, bzip2, xz or zstd stream";
}
