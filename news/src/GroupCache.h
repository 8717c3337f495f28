#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NewsCache.h"
#include "NntpReply.h"

// One count's use of the cache for its group: which of the dates kept by an
// earlier count still stand for the group as its server numbers it now, from
// which article on the server must be asked, and the group's file written
// anew with every article read.
class GroupCache {
public:
    // The Date fields of a few articles as the server gives them now, in the
    // order asked; nothing for one it does not have.
    using AskDates = std::function<std::vector<std::optional<std::string>>(const std::vector<std::uint64_t>&)>;

    // Makes folder where it is missing. An empty folder keeps nothing, and so
    // does one that is not the user's alone (Refusal). With refresh, nothing
    // kept is used, but what is read is kept. With ids (a count of posts),
    // a file that keeps no Message-IDs is not used either.
    GroupCache(const std::filesystem::path& folder, std::string_view server, std::string_view group, bool refresh,
               bool ids = false);

    // Whether the articles are kept with their Message-IDs' hashes: asked
    // for, or kept so before. The articles fetched must then come with them.
    bool Ids() const noexcept { return ids_; }

    // Why nothing is kept or read for this count although there is a folder
    // for it, for a person: a folder or file that another user owns or that
    // others may write.
    const std::optional<std::string>& Refusal() const noexcept { return refusal_; }

    // The articles whose dates Fit asks the server for where the group's low
    // mark is low: a few of those kept apart as checkpoints (the first, one
    // between and the last that are not below it); none where nothing is
    // kept. Known before the group is selected, so that they can be asked
    // for in the same round trip.
    std::vector<std::uint64_t> NumbersToCheck(std::uint64_t low) const;

    // Decides what the kept dates still give of the group, whose numbers the
    // server now gives as group: nothing when it is not the group they were
    // kept for (its numbers went back, its low mark too, or the articles kept
    // apart as checkpoints have other dates now, asked of the server by ask,
    // or are gone, all of them); none below its low mark (expired since).
    void Fit(const GroupStatus& group, const AskDates& ask);

    // The first article number the server must be asked for: the group's
    // low mark, or the first after those kept.
    std::uint64_t FetchFrom() const noexcept { return fetchFrom_; }

    // The next kept article that still counts, in number order; false once
    // there is none. date is valid until the next call; id is its
    // Message-ID's hash (0: none, or not kept). Fails with
    // std::runtime_error when the file cannot be read now.
    bool Next(std::uint64_t& number, std::string_view& date, std::uint64_t& id);

    // Keeps an article that the server gave, after those kept.
    void Keep(std::uint64_t number, std::string_view date, std::uint64_t id = 0);

    // Writes what was read as the group's file, complete through its high
    // mark; where the file already held all of it, and nothing was added,
    // leaves the file as it was.
    void Commit(const GroupStatus& group);

private:
    // Whether the checkpoints the server still holds have the dates kept.
    bool StillTheGroup(const GroupStatus& group, const AskDates& ask) const;

    std::optional<std::string> refusal_;
    std::optional<NewsCache::Reader> reader_;  // the records not yet read, while there are any
    std::optional<NewsCache::Writer> writer_;  // none without a folder
    std::uint64_t low_ = 1;                    // the group's low mark: records below it are not given
    std::uint64_t fetchFrom_ = 1;
    bool ids_ = false;
    std::string date_;                         // the date of the record read last
    std::filesystem::path file_;               // the group's; empty without a folder
    bool whole_ = false;                       // the file kept holds the group through its high mark
    bool added_ = false;                       // an article came from the server
};
