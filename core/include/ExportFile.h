#pragma once

#include <memory>
#include <string>

#include "ByteSource.h"
#include "DateSource.h"

// The bytes of the export at path: a file compressed with gzip, bzip2, xz or
// zstd (told by its content) is read as its uncompressed bytes. Throws
// EInOutError; "" names no file.
std::unique_ptr<ByteSource> OpenExportBytes(const std::string& path);

// The export at path as a source. A file whose name says it is compressed
// (.gz, .bz2, .xz, .zst, .lzma) but whose content is none of those formats (a
// damaged magic number, mostly) is counted as plain text all the same, and
// its notes say so. Throws EInOutError; "" names no file.
std::unique_ptr<ExportSource> OpenExport(const std::string& path);

// The process's standard input, read the same way.
std::unique_ptr<ExportSource> OpenStandardInputExport();
