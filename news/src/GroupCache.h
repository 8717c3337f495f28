#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "NewsCache.h"
#include "NntpReply.h"

// One count's use of the cache for its group: which of the dates kept by an
// earlier count still stand for the group as its server numbers it now, from
// which article on the server must be asked, and the group's file written
// anew with every article read.
class GroupCache {
public:
    // An empty folder keeps nothing. With refresh, nothing kept is used, but
    // what is read is kept.
    GroupCache(const std::filesystem::path& folder, std::string_view server, std::string_view group, bool refresh);

    // Decides what the kept dates still give of the group, whose numbers the
    // server now gives as group: nothing when its numbers went back (the
    // group was renumbered); none below its low mark (expired since).
    void Fit(const GroupStatus& group);

    // The first article number the server must be asked for: the group's
    // low mark, or the first after those kept.
    std::uint64_t FetchFrom() const noexcept { return fetchFrom_; }

    // The next kept article that still counts, in number order; false once
    // there is none. date is valid until the next call. Fails with
    // std::runtime_error when the file cannot be read now.
    bool Next(std::uint64_t& number, std::string_view& date);

    // Keeps an article that the server gave, after those kept.
    void Keep(std::uint64_t number, std::string_view date);

    // Writes what was read as the group's file, complete through high.
    void Commit(std::uint64_t high);

private:
    std::optional<NewsCache::Reader> reader_;  // the records not yet read, while there are any
    std::optional<NewsCache::Writer> writer_;  // none without a folder
    std::uint64_t low_ = 1;                    // the group's low mark: records below it are not given
    std::uint64_t fetchFrom_ = 1;
    std::string date_;                         // the date of the record read last
};
