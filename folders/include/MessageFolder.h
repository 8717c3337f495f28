#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DateSource.h"

// Folders that mail and news programs keep one message per file in:
// - a Maildir: a folder with cur/ and new/; its messages are the files in
//   those two (never tmp/, where messages are still being written);
// - an MH folder or a news spool folder: its messages are the files named by
//   a number.
// Dot files (.mh_sequences, .overview), subfolders, MH's removed messages
// (",12") and anything that is not a regular file are not messages.

// Whether path names a folder (a symbolic link to one included).
bool IsFolder(const std::string& path);

// The paths of folder's messages in the order they are read: by name, those
// named by numbers in numeric order and before any other; a Maildir's cur/
// and new/ taken together. Throws EInOutError when the folder cannot be read.
std::vector<std::string> MessageFiles(const std::string& folder);

// The folder's messages read as one export of them: each message file in
// the order of MessageFiles, read as an export is (compressed ones
// decompressed), with a line end after one whose last line has none, so that
// the counts are those of the export of the same messages. Message files are
// opened and read ahead on several threads, a few at a time and those of
// more than a few hundred KiB in order, so that memory stays within a few
// MiB whatever the folder holds. A message that disappears before it is read
// (a Maildir's message moved from new/ to cur/) is left out. A scan throws
// the EInOutError of a message that cannot be read; its progress counts the
// bytes of the message files as listed. Throws EInOutError when the folder
// cannot be read.
std::unique_ptr<ExportSource> OpenMessageFolder(const std::string& folder);
