/*
 * Sorts a name into one of four kinds and opens the source that fits it; the tests run in a fixed
 * order, and the first that holds decides.
 */
#include "OpenSource.h"

#include <stdexcept>

#include "ArchiveSource.h"
#include "FileSource.h"
#include "MessageFolder.h"

NamedKind KindOfName(const std::string& name, const NamingRules& rules)
{
    // Tested before the disk is asked, so an address is not looked up as a path.
    if (IsNewsAddress(name))
        return NamedKind::NewsGroup;
    if ((rules.dashIsStandardInput && name == "-") || (rules.emptyIsAbsentInput && name.empty()))
        return NamedKind::StandardInput;
    return IsFolder(name) ? NamedKind::Folder : NamedKind::File;
}

std::unique_ptr<DateSource> OpenNamed(const std::string& name, const GroupOpener& openGroup, const NamingRules& rules)
{
    switch (KindOfName(name, rules)) {
    case NamedKind::NewsGroup:
        if (!openGroup)
            throw std::logic_error("This program does not count groups on news servers");
        return openGroup(ParseNewsAddress(name));
    case NamedKind::StandardInput:
        // With dashIsStandardInput alone, the name here is "-"; an empty one comes through
        // emptyIsAbsentInput.
        if (name.empty())
            return std::make_unique<ExportSource>(FileSource::Unusable());
        return OpenStandardInputSource();
    case NamedKind::Folder:
        return OpenMessageFolder(name);
    case NamedKind::File:
        break;
    }
    return OpenFileSource(name);
}
