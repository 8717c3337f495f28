#include "ArchiveSource.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "ArchiveMember.h"
#include "EInOutError.h"
#include "ExportFile.h"
#include "FileSource.h"
#include "TarArchive.h"
#include "ZipArchive.h"

using namespace std::string_view_literals;

namespace {

constexpr std::size_t kTarBlock = 512;

// A zip's first local header, or the end record that an empty zip is.
bool IsZipStart(std::string_view head) noexcept
{
    return head.starts_with("PK\x03\x04"sv) || head.starts_with("PK\x05\x06"sv);
}

// Whether a tar's first header is there, its checksum fitting or not: a
// ustar header's magic. A damaged header is damage then, not plain text.
bool HasTarMagic(std::string_view head) noexcept
{
    return head.size() >= 512 && (head.substr(257, 6) == "ustar\0"sv || head.substr(257, 8) == "ustar  \0"sv);
}

// Whether a zip's end record ends the file (of size bytes), its comment
// included: a zip whose start is not a local header (one that a program is
// put before, or whose first header is damaged). Where the name says zip, the
// record is looked for as far back as a comment can reach, else only where a
// zip without a comment has it.
bool EndsWithZipRecord(ByteSource& file, std::int64_t size, bool namedZip)
{
    constexpr std::int64_t kRecord = 22;
    const std::int64_t reach = std::min(size, namedZip ? kRecord + 0xffff : kRecord);
    if (reach < kRecord)
        return false;
    std::string tail(static_cast<std::size_t>(reach), '\0');
    std::size_t have = 0;
    while (have < tail.size()) {
        const std::size_t n =
            file.ReadAt(tail.data() + have, tail.size() - have, size - reach + static_cast<std::int64_t>(have));
        if (n == 0)
            return false;
        have += n;
    }
    for (std::size_t at = tail.size() - kRecord + 1; at-- > 0;) {
        if (tail.compare(at, 4, "PK\x05\x06") != 0)
            continue;
        const auto comment = static_cast<std::size_t>(static_cast<unsigned char>(tail[at + 20]) |
                                                      static_cast<unsigned char>(tail[at + 21]) << 8);
        if (at + kRecord + comment == tail.size())
            return true;
    }
    return false;
}

// The archive format that the name of the file at path says it is in, or null.
const char* ArchiveNamed(std::string_view path)
{
    std::string name(path.substr(path.find_last_of('/') + 1));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view named = name;
    if (named.ends_with(".zip"))
        return "zip";
    for (const std::string_view suffix : {".tar"sv, ".tgz"sv, ".tbz"sv, ".tbz2"sv, ".txz"sv, ".tzst"sv}) {
        if (named.ends_with(suffix))
            return "tar";
    }
    const std::size_t dot = named.find_last_of('.');
    if (dot != std::string_view::npos && named.substr(0, dot).ends_with(".tar"))
        return "tar";
    return nullptr;
}

// A stream that holds no zip: a tar, or an export, either of them compressed.
std::unique_ptr<DateSource> OpenStream(std::unique_ptr<ByteSource> stream, const std::string& name)
{
    const char* compressed = nullptr;
    stream = OpenExportBytes(std::move(stream), name, &compressed);
    SourceNotes notes;
    if (!compressed) {
        notes.plainTextDespiteName = CompressionNamed(name);
        if (!notes.plainTextDespiteName)
            notes.plainTextDespiteName = ArchiveNamed(name);
        return std::make_unique<ExportSource>(std::move(stream), notes);
    }
    std::exception_ptr failure;
    std::string head = TakeFirst(*stream, kTarBlock, failure);
    const bool tar = !failure && (IsTarHeader(head) || HasTarMagic(head));
    stream = std::make_unique<PrefixedSource>(std::move(stream), std::move(head), failure);
    if (tar)
        return std::make_unique<TarArchive>(std::move(stream), name);
    notes.plainTextDespiteName = ArchiveNamed(name);
    return std::make_unique<ExportSource>(std::move(stream), notes);
}

}  // namespace

bool IsTarHeader(std::string_view block) noexcept
{
    if (block.size() < kTarBlock)
        return false;
    // The checksum: octal digits, perhaps after blanks, then NUL or blanks.
    const std::string_view field = block.substr(148, 8);
    std::size_t i = field.find_first_not_of(' ');
    if (i == std::string_view::npos || field[i] < '0' || field[i] > '7')
        return false;
    std::uint32_t stored = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i)
        stored = stored * 8 + static_cast<std::uint32_t>(field[i] - '0');
    for (; i < field.size(); ++i) {
        if (field[i] != ' ' && field[i] != '\0')
            return false;
    }
    // The sum of the header's bytes, its checksum counted as blanks; some old
    // tars summed them as signed bytes.
    std::uint32_t sum = 0;
    std::int32_t signedSum = 0;
    for (std::size_t k = 0; k < kTarBlock; ++k) {
        const char c = k >= 148 && k < 156 ? ' ' : block[k];
        sum += static_cast<unsigned char>(c);
        signedSum += static_cast<signed char>(c);
    }
    return stored == sum || static_cast<std::int32_t>(stored) == signedSum;
}

std::unique_ptr<DateSource> OpenFileSource(const std::string& path)
{
    std::unique_ptr<FileSource> file = FileSource::Open(path);
    if (!file->CanReadAt())
        return OpenExport(std::move(file), path);  // a file of the kernel's: no archive
    std::string head(kTarBlock, '\0');
    std::size_t have = 0;
    try {
        while (have < head.size()) {
            const std::size_t n = file->ReadAt(head.data() + have, head.size() - have, static_cast<std::int64_t>(have));
            if (n == 0)
                break;
            have += n;
        }
    } catch (const EInOutError&) {
        // The first read of the count meets the same failure.
        return OpenExport(std::move(file), path);
    }
    head.resize(have);
    if (IsTarHeader(head) || HasTarMagic(head))
        return std::make_unique<TarArchive>(std::move(file), path);
    bool zip = IsZipStart(head);
    try {
        const char* named = ArchiveNamed(path);
        zip = zip || EndsWithZipRecord(*file, file->Size(), named && std::string_view(named) == "zip");
    } catch (const EInOutError&) {
        return OpenExport(std::move(file), path);
    }
    if (zip)
        return std::make_unique<ZipArchive>(std::move(file), path);
    return OpenStream(std::move(file), path);
}

std::unique_ptr<DateSource> OpenStandardInputSource()
{
    std::unique_ptr<ByteSource> input = FileSource::StandardInput();
    std::exception_ptr failure;
    std::string head = TakeFirst(*input, kTarBlock, failure);
    if (!failure && IsZipStart(head))
        throw EInOutError(IoCode::ZipNotSeekable, "-");
    const bool tar = !failure && (IsTarHeader(head) || HasTarMagic(head));
    input = std::make_unique<PrefixedSource>(std::move(input), std::move(head), failure);
    if (tar)
        return std::make_unique<TarArchive>(std::move(input), "-");
    return OpenStream(std::move(input), "-");
}
