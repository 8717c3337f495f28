#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "DateSource.h"

// Zip and tar archives as the export of their members. A member counts as
// the same bytes would as a file of its own, named one after another in the
// archive's order: decompressed where it is gzip, bzip2, xz or zstd, its data
// ended by its own first Ctrl+Z. A source's parts are its members, named
// "ARCHIVE:MEMBER" with the member's name as the archive writes it: only a
// name, never a path, so "../x" or "/etc/x" is shown as it stands.
//
// Only a member that holds a file's bytes counts: folders, links (hard links
// included, whose bytes a tar holds once), devices and the like do not. An
// archive inside an archive is not opened: its bytes are read as an export's.
//
// Every check a format has is made, and a failure is the failure of the whole
// (EInOutError, never a partial count): IoCode::DamagedArchive for a broken
// structure, a cut-short archive or member, a member whose data does not
// match its CRC-32 or size, or zip members that overlap (a zip bomb's trick);
// IoCode::UnreadableMember for an encrypted zip member or one compressed by a
// method other than stored, deflate, bzip2, xz or zstd. A member's own
// compression fails as a compressed file's does, naming the member. Nothing
// is written to disk, and memory stays within a few MiB besides a compressed
// format's window (kDecoderMemoryLimit at most) and, for a zip, the list of
// its members that its central directory holds.

// Opens the file at path as its content makes it: a zip (told by a local
// header at its start, or its end record at its end), a tar (a header block
// whose checksum fits, or with ustar's magic), also inside gzip, bzip2, xz or
// zstd, or else an export (OpenExport). A file whose name says zip or tar (.zip, .tar, .tgz,
// .tar.gz, ...) but which holds no such archive is counted as an export, and
// its notes say so where it is plain text. Reads no more than a file's first
// bytes before a scan. Throws EInOutError.
std::unique_ptr<DateSource> OpenFileSource(const std::string& path);

// Standard input by the same rules, "-" its name; a tar is read as it
// streams in, a zip refused with IoCode::ZipNotSeekable.
std::unique_ptr<DateSource> OpenStandardInputSource();

// Whether block, the first 512 bytes of a stream, is a tar header: its
// checksum fits (ustar, GNU and old tars alike).
bool IsTarHeader(std::string_view block) noexcept;
