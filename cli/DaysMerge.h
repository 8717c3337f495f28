#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// A CSV that --merge will not take: what() names it as it was given and says
// what is wrong ("b.csv: line 7: rows out of order").
class UnmergeableCsv : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What tallywick-count --days, with the same options, would write for the
// files that the CSVs named were written from, taken in the order given: the
// figures of each period summed over the CSVs and its quiet periods listed
// anew from the sums; by source, the CSVs' sources one after another. "-"
// reads standard input; a compressed CSV is read as it is. A CSV of posts is
// read with the list of its posts beside it (NAME.ids, PostIdsFile.h), and
// a post that an earlier CSV counted is taken off the rows it added to, as
// one run counts a post found in several files once, in the first.
//
// Every CSV must be one that tallywick-count --days wrote, as it stands and
// whole, and counted as the first was (period, zone, columns): anything else
// would give figures that no count gives. Throws UnmergeableCsv for one that
// is not, or for a CSV of posts without its list or with one not its own,
// and EInOutError for one that cannot be read; nothing is returned then.
std::string MergeDaysCsvs(const std::vector<std::string>& names);
