/*
 * Opens an export from a path, a source already open or standard input, passing the bytes through
 * Decompressed each time. The format it reports is what counts here; a file name's suffix serves
 * only to note that the name promised compression and the bytes had none.
 */
#include "ExportFile.h"

#include <cctype>

#include "Compression.h"
#include "FileSource.h"

namespace {

const char* FormatName(Compression compression)
{
    switch (compression) {
    case Compression::Gzip:
        return "gzip";
    case Compression::Bzip2:
        return "bzip2";
    case Compression::Xz:
        return "xz";
    case Compression::Zstd:
        return "zstd";
    case Compression::None:
        break;
    }
    return nullptr;
}

}  // namespace

const char* CompressionNamed(std::string_view path)
{
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name. Cutting the folders off
    // keeps "old.gz/mail" from counting as gzip.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return nullptr;
    std::string suffix(name.substr(dot + 1));
    // "GZ" matches too; the cast is needed because tolower is undefined for negative values other
    // than EOF.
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

std::unique_ptr<ByteSource> OpenExportBytes(const std::string& path)
{
    return Decompressed(FileSource::Open(path), path);
}

std::unique_ptr<ByteSource> OpenExportBytes(std::unique_ptr<ByteSource> bytes, const std::string& name,
                                            const char** format)
{
    Compression found = Compression::None;
    std::unique_ptr<ByteSource> read = Decompressed(std::move(bytes), name, &found);
    // Set only once Decompressed has returned: if it throws, the caller's pointer keeps its old
    // value.
    if (format)
        *format = FormatName(found);
    return read;
}

std::unique_ptr<ExportSource> OpenExport(const std::string& path)
{
    return OpenExport(FileSource::Open(path), path);
}

std::unique_ptr<ExportSource> OpenExport(std::unique_ptr<ByteSource> bytes, const std::string& name)
{
    Compression found = Compression::None;
    std::unique_ptr<ByteSource> read = Decompressed(std::move(bytes), name, &found);
    SourceNotes notes;
    // Plain bytes named "mail.gz" note "gzip"; plain bytes named "mail.txt" note null.
    if (found == Compression::None)
        notes.plainTextDespiteName = CompressionNamed(name);
    return std::make_unique<ExportSource>(std::move(read), notes);
}

std::unique_ptr<ExportSource> OpenStandardInputExport()
{
    return std::make_unique<ExportSource>(Decompressed(FileSource::StandardInput(), "-"));
}
