#pragma once

#include <memory>
#include <string>

#include "ByteSource.h"

// The export at path, ready to scan: a file compressed with gzip, bzip2, xz or
// zstd (told by its content) is read as its uncompressed bytes. Throws
// EInOutError; "" names no file.
std::unique_ptr<ByteSource> OpenExport(const std::string& path);

// The process's standard input, read the same way.
std::unique_ptr<ByteSource> OpenStandardInputExport();

// What to tell of a file whose name says it is compressed (.gz, .bz2, .xz,
// .zst, .lzma) although opened, as OpenExport opened it, reads as plain text: a
// damaged magic number, mostly. It is counted as text all the same, but a
// count of compressed bytes is worth a word: "counted as plain text: the name
// says gzip, but ...". Empty when there is nothing to tell.
std::string PlainTextDespiteName(const std::string& path, const ByteSource& opened);
