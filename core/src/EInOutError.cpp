/*
 * Turns numeric I/O codes into the text a user sees, with the file's name in front where one
 * helps. The exception builds its message once, and keeps code and file apart so that a catcher
 * can rethrow the code under another name.
 */
#include "EInOutError.h"

#include <utility>

#include "Compression.h"
#include "PrintableText.h"

// The text below spells out 128 MiB, and 128 << 20 is that in bytes: another limit stops the build
// until both agree.
static_assert(kDecoderMemoryLimit == std::uint64_t{128} << 20, "the message names the limit");

namespace {

std::string WithFile(const std::string& file, std::int32_t code)
{
    if (file.empty() || code == IoCode::NotEnoughMemory)
        return InOutErrorMessage(code);
    return PrintableText(file) + ": " + InOutErrorMessage(code);
}

}  // namespace

std::string InOutErrorMessage(std::int32_t code)
{
    switch (code) {
    case IoCode::FileNotFound:
        return "File not found";
    case IoCode::InvalidFilename:
        return "Invalid filename";
    case IoCode::TooManyOpenFiles:
        return "Too many open files";
    case IoCode::AccessDenied:
        return "File access denied";
    case IoCode::ReadBeyondEnd:
        return "Read beyond end of file";
    case IoCode::DiskFull:
        return "Disk full";
    case IoCode::InvalidNumericInput:
        return "Invalid numeric input";
    case IoCode::NotEnoughMemory:
        return kOutOfMemory;
    case IoCode::DamagedFile:
        return "Compressed file is damaged";
    case IoCode::NeedsTooMuchMemory:
        return "Compressed file needs more than 128 MiB of memory";
    case IoCode::DamagedArchive:
        return "Archive is damaged";
    case IoCode::UnreadableMember:
        return "Archive member is encrypted or compressed by a method not read";
    case IoCode::ZipNotSeekable:
        return "Zip archive cannot be read from standard input";
    default:
        // Codes without a text of their own, BrokenPipe for one, show their number.
        return "I/O error " + std::to_string(code);
    }
}

// The base is initialised before the members, so WithFile reads file before it is moved from.
EInOutError::EInOutError(std::int32_t code, std::string file)
    : std::runtime_error(WithFile(file, code)), code_(code), file_(std::move(file))
{
}

std::string ErrorBoxText(const std::string& message)
{
    // Letters, digits and UTF-8 bytes sort above '.', so "Disk full" gains a full stop, while a
    // message ending in '.', '!' or ')' stays as it is. Without the cast, a UTF-8 byte could
    // compare as negative.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}
