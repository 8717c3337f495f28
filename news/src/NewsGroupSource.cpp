/*
 * Counts the articles, or the posts, of one news group over a session of its own. A scan opens the
 * session, selects the group, and then lets a GroupCount read it through the fetcher into the
 * caller's accumulator, reporting progress as it goes. The tally that comes back supplies the
 * notes the scan returns.
 */
#include "NewsGroupSource.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "GroupCount.h"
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
    // Cleared first, because a scan that throws before Read returns would otherwise leave the
    // previous scan's tally here.
    tally_ = {};
    ProgressTeller teller(settings_.progress);
    teller.Progress().groups = 1;
    NntpSession session(address_, settings_, control.stop);
    session.Open();
    const GroupStatus group = session.SelectGroup(address_.group);
    session.CompressWhereOffered();
    OverviewFetcher fetcher(session);
    // Counting posts, the articles counted so far in the count: a group is
    // read on one thread, so those of this one go straight in.
    PostIds ownPosts;
    PostIds* posts = control.what != Counted::Posts ? nullptr : control.posts ? control.posts : &ownPosts;
    GroupCount count(session, fetcher, settings_, address_.Server(), address_.group, posts);
    if (count.Refusal() && settings_.remark)
        settings_.remark(*count.Refusal());

    const auto total = static_cast<std::int64_t>(group.count);
    const auto tell = [&](const Tally& tally) {
        // The server's count may be lower than what is read, so the total grows with the tally:
        // with 100 announced and 120 read, it reports 120 of 120.
        if (control.progress)
            control.progress({tally.articles, std::max(total, tally.articles), ScanProgress::Unit::Articles});
        // Articles taken from the cache count as done above but not as fetched here.
        teller.Progress().fetched = tally.articles - tally.fromCache;
        teller.Tell();
    };
    tell({});
    tally_ = count.Read(group, accumulator, tell);
    teller.Progress().groupsDone = 1;
    session.Close();
    SourceNotes notes;
    notes.withoutDate = tally_.withoutDate;
    notes.copies = tally_.copies;
    return notes;
}
