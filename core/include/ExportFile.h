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
