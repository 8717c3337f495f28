#pragma once

#include <functional>
#include <memory>
#include <string>

#include "DateSource.h"
#include "NewsAddress.h"

// Opening what a person names to be counted, by one set of rules for both
// programs: a group on a news server, standard input, a folder of messages,
// or a file (compressed or not, an export or a zip or tar archive).

// Opens a group on a news server. The programs reach servers differently (the
// counter with ~/.netrc and its options, the window with what the person typed
// and a dialog for a password), so each gives its own. Nothing is sent before
// the source is scanned.
using GroupOpener = std::function<std::unique_ptr<DateSource>(const NewsAddress&)>;

// What "-" and "" name, which differs between the programs.
struct NamingRules {
    // The counter's: "-" is standard input, and "" names no file ("File not
    // found.").
    static NamingRules Counter() { return {true, false}; }
    // The window's: every name is a path, and "" (nothing chosen yet) is the
    // standard input a windowed program does not have: it opens, and its first
    // read fails with IoCode::InvalidHandle.
    static NamingRules Window() { return {false, true}; }

    bool dashIsStandardInput = true;
    bool emptyIsAbsentInput = false;
};

enum class NamedKind {
    NewsGroup,      // news://, nntp://, nntps:// or snews://, in any case
    StandardInput,  // by the rules
    Folder,         // a folder of messages, or a link to one: a Maildir, an MH or news spool folder
    File,           // anything else, which need not exist: opening it says what is wrong
};

NamedKind KindOfName(const std::string& name, const NamingRules& rules);

// Opens what name names, by KindOfName: a group through openGroup, a file or
// standard input as its content makes it (OpenFileSource: an archive, or an
// export decompressed where it is compressed), a folder as the export of its
// messages (OpenMessageFolder). Throws
// BadNewsAddress for an address that names no group, EInOutError for a file
// or folder that cannot be opened, and std::logic_error for a group when
// openGroup is empty.
std::unique_ptr<DateSource> OpenNamed(const std::string& name, const GroupOpener& openGroup,
                                      const NamingRules& rules = NamingRules::Counter());
