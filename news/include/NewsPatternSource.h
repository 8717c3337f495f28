#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "DateSource.h"
#include "NewsAddress.h"
#include "NewsGroupSource.h"

// The groups of a news server that a wildmat matches (an address whose
// pattern is set: news://HOST/de.comp.*), as a source made of parts, one per
// group, each counted as NewsGroupSource counts one: the same cache, bounds
// and messages. All of them take one connection and one login.
//
// Nothing is sent until the scan, which asks for the groups that match (LIST
// ACTIVE with the wildmat; where the server refuses it, LIST ACTIVE, or LIST
// from a server older than RFC 3977, for every group), matches what comes
// back itself, and counts the groups in the order of their names, byte by
// byte, whatever order the server listed them in, so that two counts list
// their groups alike. Each group's GROUP command and the cache's check of
// its kept dates go out together, so that a group whose dates are all kept
// costs one round trip.
//
// A group that fails fails the scan with NewsError naming the server and the
// group ("news.example.com:119: de.comp.lang: ..."); so does a wildmat that
// matches no group, a list that names a group no group's name could be (a
// blank, a control, a wildmat's character: nothing of it is ever sent), and a
// list past the bounds below, which keep its memory and time within reach
// whatever the server sends.
class NewsPatternSource final : public DateSource {
public:
    // Lines of the list of groups, whether they match or not.
    static constexpr std::size_t kMaxListedGroups = 1000000;
    // Bytes of the list of groups: the largest servers list a few MiB.
    static constexpr std::size_t kMaxListBytes = std::size_t{16} << 20;

    NewsPatternSource(NewsAddress address, NewsSettings settings);

    // Every matching group's date lines into accumulator, the groups one
    // after another.
    SourceNotes Scan(DateLineAccumulator& accumulator, const ScanControl& control) override;

    // Each matching group as a part, named by name (the address as given)
    // with the group in the place of the pattern (GroupAddressText).
    void ScanParts(PartSink& sink, const std::string& name, const ScanControl& control) override;

private:
    NewsAddress address_;
    NewsSettings settings_;
};
