#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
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
//
// A folder is one of these when it is a Maildir, when it holds a message,
// when it holds what only an MH or news spool folder holds (.mh_sequences, a
// removed message, .overview), or when it holds nothing at all: an MH folder
// or a spool's group whose messages have all gone looks like that. Any other
// folder (/etc, a folder that holds only MH folders) is not.

// Whether path names a folder (a symbolic link to one included).
bool IsFolder(const std::string& path);

// Thrown when a folder is not a folder of messages. what() names it as it was
// given, as EInOutError names a file.
class NotAMessageFolder : public std::runtime_error {
public:
    explicit NotAMessageFolder(const std::string& folder);
};

// The paths of folder's messages in the order they are read: by name, those
// named by numbers in numeric order and before any other; a Maildir's cur/
// and new/ taken together. Throws EInOutError when the folder cannot be read,
// NotAMessageFolder when it is not a folder of messages.
std::vector<std::string> MessageFiles(const std::string& folder);

// How a folder's messages are read. The defaults suit the programs; tests
// shrink them to put a boundary at every message and byte.
struct FolderReading {
    unsigned readers = 0;        // threads that read, the scanning one included; 0: chosen from the CPUs
    std::size_t batch = 0;       // consecutive messages a reader takes at a time; 0: the default
    std::size_t blockSize = 0;   // the most one read asks for; a message up to it is read at once; 0: the default
    bool ring = true;            // through io_uring where the system allows it; else with a system call each
};

// The folder's messages counted as one export of them: each message file in
// the order of MessageFiles, read as an export is (compressed ones
// decompressed and checked to their end), with a line end after one whose
// last line has none, so that the counts are those of the export of the same
// messages; the first Ctrl+Z ends the data. The folder is listed now; its
// messages are opened relative to the folders listed, on several threads at
// once, each reading a run of consecutive messages into buffers of its own
// (through io_uring, several at a time, where the system allows it) and
// looking for their date lines itself, and the runs' results are merged in
// order. Memory stays within those buffers and the list of names, whatever
// the messages hold. A message that disappears before it is read (a Maildir's
// message moved from new/ to cur/), or is no longer a regular file, is left
// out. A scan throws the EInOutError of a message that cannot be read, naming
// it; its progress counts messages. Throws EInOutError when the folder cannot
// be read, naming the folder (or its cur/ or new/), and NotAMessageFolder.
std::unique_ptr<DateSource> OpenMessageFolder(const std::string& folder, const FolderReading& reading = {});
