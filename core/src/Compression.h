#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ByteSource.h"

// The compressed formats an export may come in. They are told by their content,
// never by a file's name.
enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

// The most memory a decoder may take for its window or dictionary. Enough for
// every file that the formats' own tools write by default: zstd refuses a
// window above 128 MiB unless told otherwise, and xz -9 needs 65 MiB. A file
// that asks for more is refused (IoCode::NeedsTooMuchMemory) rather than let a
// small file take gigabytes.
inline constexpr std::uint64_t kDecoderMemoryLimit = std::uint64_t{128} << 20;

// How many first bytes DetectCompression needs to tell every format.
inline constexpr std::size_t kCompressionMagicSize = 10;

// The format whose magic number firstBytes starts with, or None. A bzip2 magic
// counts only with the number that opens its first block (or its end), since
// "BZh" and a digit may well start a line of text.
Compression DetectCompression(std::string_view firstBytes) noexcept;

// Returns source as it is, or a DecompressingSource over it when its first bytes
// say that it is compressed. Reading source to find out spoils nothing: a
// source that CanReadAt is peeked at with ReadAt and keeps its own Read
// position; from any other (a pipe) the bytes taken are delivered again by the
// first reads. Never throws EInOutError: when peeking fails, the first Read of
// the returned source throws that error instead, so the failure surfaces where
// reading a plain file's would. The decompressor's errors name the file name.
// found, if given, is set to the format found (None for a plain stream, or
// where peeking failed).
std::unique_ptr<ByteSource> Decompressed(std::unique_ptr<ByteSource> source, const std::string& name = {},
                                         Compression* found = nullptr);
