#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "ByteSource.h"

// The compressed formats an export may come in. They are told by their content,
// never by a file's name.
enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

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
// reading a plain file's would.
std::unique_ptr<ByteSource> Decompressed(std::unique_ptr<ByteSource> source);
