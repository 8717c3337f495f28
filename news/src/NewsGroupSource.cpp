#include "NewsGroupSource.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "GroupCache.h"
#include "NewsCache.h"
#include "NntpSession.h"
#include "OverviewFetcher.h"
#include "PostIds.h"

NewsSettings DefaultNewsSettings()
{
    NewsSettings settings;
    settings.credentials = NetrcCredentials();
    if (const char* extra = std::getenv("TALLYWICK_CA_FILE"))
        settings.extraCertificates = extra;
    settings.cacheFolder = NewsCache::DefaultFolder();
    return settings;
}

void RemoveUnfinishedCacheFiles() noexcept
{
    NewsCache::RemoveUnfinished();
}

NewsGroupSource::NewsGroupSource(NewsAddress address, NewsSettings settings)
    : address_(std::move(address)), settings_(std::move(settings))
{
}

NewsGroupSource::~NewsGroupSource() = default;

SourceNotes NewsGroupSource::Scan(DateLineAccumulator& accumulator, const ScanControl& control)
{
    // Progress is told every so many articles: often enough to move a bar
    // smoothly, seldom enough to cost nothing.
    constexpr std::int64_t kProgressEvery = 256;
    tally_ = {};
    NntpSession session(address_, settings_, control.stop);
    session.Open();
    const GroupStatus group = session.SelectGroup();
    session.CompressWhereOffered();
    OverviewFetcher fetcher(session);
    const bool posts = control.what == Counted::Posts;
    GroupCache cache(settings_.cacheFolder, address_.Server(), address_.group, settings_.refresh, posts);
    if (cache.Refusal() && settings_.remark)
        settings_.remark(*cache.Refusal());
    cache.Fit(group, [&](const std::vector<std::uint64_t>& numbers) { return fetcher.DatesOf(numbers); });
    fetcher.Start(cache.FetchFrom(), group, cache.Ids());

    const auto total = static_cast<std::int64_t>(group.count);
    const auto tell = [&] {
        if (control.progress)
            control.progress({tally_.articles, std::max(total, tally_.articles), ScanProgress::Unit::Articles});
    };
    // Counting posts, the articles counted so far in this count: a group is
    // read on one thread, so those of this group go straight in.
    PostIds ownPosts;
    PostIds& counted = control.posts ? *control.posts : ownPosts;
    std::int64_t copies = 0;
    const auto add = [&](std::string_view date, std::uint64_t id) {
        ++tally_.articles;
        if (posts && id != 0 && !counted.Insert(id))
            ++copies;  // crossposted, or the same message counted before from another source
        else if (date.empty())
            ++tally_.withoutDate;
        else if (posts)
            accumulator.AddPost(date, id);
        else
            AddDateField(accumulator, date);
        if (tally_.articles % kProgressEvery == 0)
            tell();
    };
    tell();
    std::uint64_t number = 0;
    std::string_view date;
    std::string_view messageId;
    std::uint64_t id = 0;
    try {
        while (cache.Next(number, date, id)) {
            ++tally_.fromCache;
            add(date, id);
        }
    } catch (const std::runtime_error&) {
        session.Fail("the dates kept from an earlier count cannot be read; counting again fetches them anew");
    }
    while (fetcher.Next(number, date, messageId)) {
        // Counted as the cache keeps it, so that the next count is this one's.
        date = date.substr(0, NewsCache::kMaxDateBytes);
        id = MessageIdHash(messageId);
        cache.Keep(number, date, id);
        add(date, id);
    }
    cache.Commit(group);
    session.Close();
    tell();
    SourceNotes notes;
    notes.withoutDate = tally_.withoutDate;
    notes.copies = copies;
    return notes;
}
