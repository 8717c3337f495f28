#include "EInOutError.h"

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
    case IoCode::DamagedFile:
        return "Compressed file is damaged";
    default:
        return "I/O error " + std::to_string(code);
    }
}

EInOutError::EInOutError(std::int32_t code) : std::runtime_error(InOutErrorMessage(code)), code_(code) {}

std::string ErrorBoxText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}
