#include "GroupCount.h"

#include <stdexcept>
#include <utility>

#include "NewsCache.h"
#include "NntpSession.h"
#include "OverviewFetcher.h"
#include "PostIds.h"

GroupCount::GroupCount(NntpSession& session, OverviewFetcher& fetcher, const NewsSettings& settings,
                       std::string_view server, std::string_view group, PostIds* posts)
    : session_(session), fetcher_(fetcher), posts_(posts),
      cache_(settings.cacheFolder, server, group, settings.refresh, posts != nullptr)
{
}

void GroupCount::AskAhead(std::uint64_t low)
{
    std::vector<std::uint64_t> numbers = cache_.NumbersToCheck(low);
    if (!numbers.empty() && fetcher_.Ask(numbers))
        asked_ = std::move(numbers);
}

void GroupCount::Discard()
{
    if (!asked_.empty())
        fetcher_.Discard();
    asked_.clear();
}

NewsGroupSource::Tally GroupCount::Read(const GroupStatus& group, DateLineAccumulator& accumulator,
                                        const Progress& progress)
{
    // Progress is told every so many articles: often enough to move a bar
    // smoothly, seldom enough to cost nothing.
    constexpr std::int64_t kProgressEvery = 256;
    NewsGroupSource::Tally tally;
    // The dates asked ahead are the check's where the low mark is the one
    // foreseen (as it almost always is); else they are read and dropped.
    std::vector<std::uint64_t> asked = std::move(asked_);
    asked_.clear();
    cache_.Fit(group, [&](const std::vector<std::uint64_t>& numbers) {
        if (asked == numbers) {
            asked.clear();
            return fetcher_.Collect(numbers);
        }
        if (!asked.empty())
            fetcher_.Collect(std::exchange(asked, {}));
        return fetcher_.DatesOf(numbers);
    });
    if (!asked.empty())
        fetcher_.Collect(asked);
    fetcher_.Start(cache_.FetchFrom(), group, cache_.Ids());

    const auto add = [&](std::string_view date, std::uint64_t id) {
        ++tally.articles;
        if (posts_ && id != 0 && !posts_->Insert(id)) {
            ++tally.copies;  // crossposted, or the same message counted before from another source
        } else {
            if (date.empty())
                ++tally.withoutDate;
            // Counting posts, one without a Date field is handed on too, so
            // that a list of posts (--ids) holds its Message-ID.
            if (posts_)
                accumulator.AddPost(date, id);
            else if (!date.empty())
                AddDateField(accumulator, date);
        }
        if (tally.articles % kProgressEvery == 0 && progress)
            progress(tally);
    };
    std::uint64_t number = 0;
    std::string_view date;
    std::string_view messageId;
    std::uint64_t id = 0;
    try {
        while (cache_.Next(number, date, id)) {
            ++tally.fromCache;
            add(date, id);
        }
    } catch (const std::runtime_error&) {
        session_.Fail("the dates kept from an earlier count cannot be read; counting again fetches them anew");
    }
    while (fetcher_.Next(number, date, messageId)) {
        // Counted as the cache keeps it, so that the next count is this one's.
        date = date.substr(0, NewsCache::kMaxDateBytes);
        id = MessageIdHash(messageId);
        cache_.Keep(number, date, id);
        add(date, id);
    }
    cache_.Commit(group);
    if (progress)
        progress(tally);
    return tally;
}

ProgressTeller::~ProgressTeller()
{
    progress_.ended = true;
    try {
        Tell();
    } catch (...) {
        // Only a person is told; the count's own outcome stands.
    }
}

void ProgressTeller::Tell() const
{
    if (tell_)
        tell_(progress_);
}
