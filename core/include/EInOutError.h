#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// The program's error codes. The numbers are those users already know from the
// messages ("I/O error 32."), so they stay stable even where Linux numbers differ.
namespace IoCode {
inline constexpr std::int32_t FileNotFound = 2;
inline constexpr std::int32_t InvalidFilename = 3;
inline constexpr std::int32_t TooManyOpenFiles = 4;
inline constexpr std::int32_t AccessDenied = 5;
inline constexpr std::int32_t InvalidHandle = 6;
inline constexpr std::int32_t NotEnoughMemory = 8;
inline constexpr std::int32_t GeneralFailure = 31;
inline constexpr std::int32_t SharingViolation = 32;
inline constexpr std::int32_t InvalidParameter = 87;
inline constexpr std::int32_t ReadBeyondEnd = 100;
inline constexpr std::int32_t DiskFull = 101;
inline constexpr std::int32_t InvalidNumericInput = 106;
inline constexpr std::int32_t BrokenPipe = 109;
inline constexpr std::int32_t FileTooLarge = 223;
inline constexpr std::int32_t DeviceIoError = 1117;
// A compressed file whose stream is truncated, corrupted or otherwise unreadable.
inline constexpr std::int32_t DamagedFile = 1392;
// A compressed file whose format asks for more memory to read than a decoder may
// take (kDecoderMemoryLimit): a window or dictionary beyond what the formats'
// own tools write by default.
inline constexpr std::int32_t NeedsTooMuchMemory = 50;
// A zip or tar archive whose structure is broken or cut short, or a member
// whose data does not match the CRC-32 or size the archive gives it.
inline constexpr std::int32_t DamagedArchive = 13;
// A zip member that is encrypted, or compressed by a method that is not read
// (Deflate64, LZMA, PPMd).
inline constexpr std::int32_t UnreadableMember = 120;
// A zip archive on standard input: a zip is read from its end, which a pipe
// does not have.
inline constexpr std::int32_t ZipNotSeekable = 132;
}  // namespace IoCode

// What a failure to get memory says, wherever it happens.
inline constexpr const char* kOutOfMemory = "Out of memory";

// The fixed message for a code: "File not found" for 2, ..., and "I/O error N"
// for every code without a message of its own.
std::string InOutErrorMessage(std::int32_t code);

// Named as Delphi's I/O exception, E and all: it keeps that exception's codes and messages ("I/O error 32").
// A failure to open or read a file. what() is InOutErrorMessage(code()), after
// the file's name and ": " when the failure names one, as the shell's tools
// name the file they fail on ("b.txt: File not found"). Running out of memory
// never names one: the memory is the machine's, not the file's, and reads
// "Out of memory" wherever it happens.
class EInOutError : public std::runtime_error {
public:
    // file: the file as it was named to the program ("-" for standard input),
    // or empty when there is none to name. Shown as PrintableText shows it.
    explicit EInOutError(std::int32_t code, std::string file = {});

    std::int32_t code() const noexcept { return code_; }
    const std::string& file() const noexcept { return file_; }

private:
    std::int32_t code_;
    std::string file_;  // empty when no file is named
};

// The text an error box shows for a failure message: a "." is appended when the
// last character sorts after "." so that "File not found" reads as a sentence
// while "I/O error 6" becomes "I/O error 6." too.
std::string ErrorBoxText(const std::string& message);
