#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ByteSource.h"
#include "DateSource.h"

// The bytes of the export at path: a file compressed with gzip, bzip2, xz or
// zstd (told by its content) is read as its uncompressed bytes. Throws
// EInOutError; "" names no file.
std::unique_ptr<ByteSource> OpenExportBytes(const std::string& path);

// bytes read as a file's are: decompressed where their content is gzip,
// bzip2, xz or zstd. name is what the decompressor's errors name. format, if
// given, is set to the format found ("gzip", "bzip2", "xz", "zstd"), or to
// null where the bytes are read as they are. Never throws EInOutError: a
// failure to peek at the bytes is thrown by the first Read.
std::unique_ptr<ByteSource> OpenExportBytes(std::unique_ptr<ByteSource> bytes, const std::string& name,
                                            const char** format = nullptr);

// The compression format that the name of the file at path says it is in
// (".gz": "gzip", ".bz2", ".xz", ".zst", ".lzma"), or null.
const char* CompressionNamed(std::string_view path);

// The export at path as a source. A file whose name says it is compressed
// (.gz, .bz2, .xz, .zst, .lzma) but whose content is none of those formats (a
// damaged magic number, mostly) is counted as plain text all the same, and
// its notes say so. Throws EInOutError; "" names no file.
std::unique_ptr<ExportSource> OpenExport(const std::string& path);

// bytes named name (a file already opened, an archive's member
// "ARCHIVE:MEMBER") as a source by the same rules.
std::unique_ptr<ExportSource> OpenExport(std::unique_ptr<ByteSource> bytes, const std::string& name);

// The process's standard input, read the same way.
std::unique_ptr<ExportSource> OpenStandardInputExport();
