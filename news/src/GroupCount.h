#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DateLineAccumulator.h"
#include "GroupCache.h"
#include "NewsGroupSource.h"
#include "NntpReply.h"

class NntpSession;
class OverviewFetcher;
class PostIds;

// One group's articles on a session that has selected it: those that an
// earlier count kept and that still stand, from the cache, then those that
// arrived since, from the server; each is handed over as a date line (or,
// counting posts, as a post with its Message-ID's hash) and kept for the
// next count.
class GroupCount {
public:
    // Told every so many articles, and once the group has been read.
    using Progress = std::function<void(const NewsGroupSource::Tally&)>;

    // The session and the fetcher must outlive the count. Nothing is sent.
    // posts: counting posts, the Message-IDs counted so far in the count,
    // which an article whose Message-ID is there is a copy of, and which
    // take those of the articles counted; null counting date lines.
    GroupCount(NntpSession& session, OverviewFetcher& fetcher, const NewsSettings& settings, std::string_view server,
               std::string_view group, PostIds* posts = nullptr);

    // Why the cache is not used for this group, for a person (GroupCache::Refusal).
    const std::optional<std::string>& Refusal() const noexcept { return cache_.Refusal(); }

    // Asks the server, ahead of the group's reply, for the articles that the
    // cache will have checked should the group's low mark be low (as its
    // listing gave it), so that GROUP and the check take one round trip.
    // Call after the GROUP command is sent; Discard where it fails.
    void AskAhead(std::uint64_t low);
    void Discard();

    // Reads the group, whose numbers the server gave as group, into
    // accumulator; returns what it read. Throws NewsError (naming the server)
    // and ScanCancelled.
    NewsGroupSource::Tally Read(const GroupStatus& group, DateLineAccumulator& accumulator, const Progress& progress);

private:
    NntpSession& session_;
    OverviewFetcher& fetcher_;
    PostIds* posts_;
    GroupCache cache_;
    std::vector<std::uint64_t> asked_;  // sent by AskAhead, replies not yet read
};

// What a count tells NewsSettings::progress, kept as it goes; the count's end
// is told when the teller goes, however the count ended.
class ProgressTeller {
public:
    explicit ProgressTeller(const std::function<void(const NewsProgress&)>& tell) : tell_(tell) {}
    ~ProgressTeller();
    ProgressTeller(const ProgressTeller&) = delete;
    ProgressTeller& operator=(const ProgressTeller&) = delete;

    NewsProgress& Progress() noexcept { return progress_; }
    void Tell() const;

private:
    const std::function<void(const NewsProgress&)>& tell_;
    NewsProgress progress_;
};
