/*
 * Counts all the groups of a server that match a pattern, over one session. The listing is read to
 * its end, filtered and sorted before the first group is selected, since the session then serves
 * the groups one after another. Each group becomes a part of the sink, from BeginPart to EndPart,
 * and is read by a GroupCount of its own, while the session, the fetcher, the set of posts and the
 * progress are shared by them all. Scan is the same walk with a sink that adds the parts up.
 */
#include "NewsPatternSource.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "Ascii.h"
#include "GroupCount.h"
#include "PostIds.h"
#include "NewsError.h"
#include "NntpSession.h"
#include "OverviewFetcher.h"
#include "Wildmat.h"

namespace {

// The groups a listing gave that match the pattern, their names held one
// after another in one string: a list of many groups takes little more than
// their names.
class GroupList {
public:
    struct Group {
        std::string_view name;
        std::uint64_t low;  // the low mark the list gave: foresees GROUP's
    };

    void Add(std::string_view name, std::uint64_t low)
    {
        // The offset is the length of names_ before the append, so the entry must be made first:
        // after "a.b", the next name starts at 3.
        entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), low});
        names_.append(name);
    }

    // In the order of their names, each once.
    void Sort()
    {
        const auto name = [this](const Entry& entry) { return Name(entry); };
        std::sort(entries_.begin(), entries_.end(),
                  [&](const Entry& a, const Entry& b) { return name(a) < name(b); });
        // Removes only neighbours that are equal, so it relies on the sort above. Where a name was
        // listed twice with different low marks, either may be the one that stays.
        entries_.erase(std::unique(entries_.begin(), entries_.end(),
                                   [&](const Entry& a, const Entry& b) { return name(a) == name(b); }),
                       entries_.end());
    }

    std::size_t Size() const noexcept { return entries_.size(); }
    Group operator[](std::size_t i) const { return {Name(entries_[i]), entries_[i].low}; }

private:
    // Names take at most NewsPatternSource::kMaxListBytes.
    struct Entry {
        std::uint32_t at;
        std::uint32_t size;
        std::uint64_t low;
    };

    // Entries hold offsets rather than views because names_ may move its text as it grows or when
    // the list is moved. For the same reason a view returned here must not be kept across an Add.
    std::string_view Name(const Entry& entry) const { return std::string_view(names_).substr(entry.at, entry.size); }

    std::string names_;
    std::vector<Entry> entries_;
};

// The low mark of a list's line ("group high low status"), or 1 where the
// line gives none that reads: it only foresees what GROUP will say.
std::uint64_t ListedLow(std::string_view fields)
{
    // Drops the name and the high mark: "misc.test 90 12 y" becomes "90 12 y", then "12 y", and
    // the cut below leaves "12". A line with too few fields ends up empty and gives 1.
    for (int field = 0; field < 2; ++field) {
        const std::size_t blank = fields.find(' ');
        fields = blank == std::string_view::npos ? std::string_view() : fields.substr(blank + 1);
    }
    fields = fields.substr(0, fields.find(' '));
    // Eighteen digits fit in 64 bits, so the sum below cannot overflow.
    if (fields.empty() || fields.size() > 18 || !std::all_of(fields.begin(), fields.end(), IsDigit))
        return 1;
    std::uint64_t low = 0;
    for (const char digit : fields)
        low = low * 10 + static_cast<std::uint64_t>(digit - '0');
    // A listed 0 becomes 1, the same as a line that cannot be read.
    return std::max<std::uint64_t>(low, 1);
}

GroupList ListGroups(NntpSession& session, const Wildmat& pattern)
{
    session.StartListing(pattern.Text());
    GroupList groups;
    std::size_t lines = 0;
    std::size_t bytes = 0;
    for (auto line = Unstuffed(session.ReadLine()); line; line = Unstuffed(session.ReadLine())) {
        // Both bounds count every line received, matching or not, so they limit the whole reply
        // and not just what is kept.
        if (++lines > NewsPatternSource::kMaxListedGroups)
            session.Fail("lists more than " + std::to_string(NewsPatternSource::kMaxListedGroups) + " groups");
        // The 2 stands for the line's CR and LF.
        bytes += line->size() + 2;
        if (bytes > NewsPatternSource::kMaxListBytes)
            session.Fail("sent a list of groups longer than " +
                         std::to_string(NewsPatternSource::kMaxListBytes >> 20) + " MiB");
        const std::string_view name = line->substr(0, line->find(' '));
        // The server was given the pattern too, but its answer is filtered again here, so a group
        // it lists beyond the pattern is passed over.
        if (!pattern.Matches(name))
            continue;
        if (!IsGroupName(name))
            session.Fail("lists a group whose name no group has: " + Shown(*line));
        groups.Add(name, ListedLow(*line));
    }
    groups.Sort();
    return groups;
}

// Hands every group's date lines to one accumulator.
class SumSink final : public PartSink {
public:
    explicit SumSink(DateLineAccumulator& accumulator) noexcept : accumulator_(accumulator) {}

    // Every part gets the same accumulator, so the groups' dates run together into one count and
    // the name is not needed.
    DateLineAccumulator& BeginPart(const std::string&) override { return accumulator_; }
    void EndPart(const SourceNotes& notes) override
    {
        notes_.withoutDate += notes.withoutDate;
        notes_.copies += notes.copies;
    }

    const SourceNotes& Notes() const noexcept { return notes_; }

private:
    DateLineAccumulator& accumulator_;
    SourceNotes notes_;
};

}  // namespace

NewsPatternSource::NewsPatternSource(NewsAddress address, NewsSettings settings)
    : address_(std::move(address)), settings_(std::move(settings))
{
}

SourceNotes NewsPatternSource::Scan(DateLineAccumulator& accumulator, const ScanControl& control)
{
    SumSink sink(accumulator);
    ScanParts(sink, {}, control);
    return sink.Notes();
}

void NewsPatternSource::ScanParts(PartSink& sink, const std::string& name, const ScanControl& control)
{
    ProgressTeller teller(settings_.progress);
    NntpSession session(address_, settings_, control.stop);
    session.Open();
    const Wildmat pattern(address_.group);
    const GroupList groups = ListGroups(session, pattern);
    if (groups.Size() == 0)
        session.Fail("has no group that matches " + Shown(address_.group));
    teller.Progress().groups = static_cast<std::int64_t>(groups.Size());
    teller.Tell();
    session.CompressWhereOffered();
    OverviewFetcher fetcher(session);
    // Counting posts, the articles counted so far in the count: a crosspost
    // counts in the first group that has it.
    PostIds ownPosts;
    // Null when articles are counted. A set passed in by the caller is preferred, so that posts
    // already in it from elsewhere are taken into account too.
    PostIds* posts = control.what != Counted::Posts ? nullptr : control.posts ? control.posts : &ownPosts;
    // Said once a count: a folder that others may write is the same for
    // every group.
    std::set<std::string> told;
    for (std::size_t i = 0; i < groups.Size(); ++i) {
        const std::string group(groups[i].name);
        DateLineAccumulator& accumulator = sink.BeginPart(GroupAddressText(name, group));
        NewsGroupSource::Tally tally;
        try {
            GroupCount count(session, fetcher, settings_, address_.Server(), group, posts);
            if (count.Refusal() && settings_.remark && told.insert(*count.Refusal()).second)
                settings_.remark(*count.Refusal());
            std::optional<GroupStatus> status;
            while (!status) {
                session.SendGroup(group);
                // Asked before the reply to GROUP is read, which saves waiting a round trip. The
                // listed low mark stands in for the one that reply will give.
                count.AskAhead(groups[i].low);
                status = session.ReadGroupReply(group, true);
                if (!status) {
                    // No status means the server wants a login first. What was asked ahead has to
                    // be discarded before authenticating, as its replies come before those to any
                    // later command; the loop then sends GROUP again.
                    count.Discard();
                    session.AuthenticateOnDemand();
                }
            }
            // Each group's tally starts from zero while the progress runs over all groups: with
            // 500 fetched before, and 120 articles so far of which 20 came from the cache, it
            // shows 600.
            const std::int64_t before = teller.Progress().fetched;
            tally = count.Read(*status, accumulator, [&](const NewsGroupSource::Tally& sofar) {
                teller.Progress().fetched = before + sofar.articles - sofar.fromCache;
                teller.Tell();
            });
        } catch (const NewsError& error) {
            // One session serves many groups, so the error is given the name of the group it arose
            // in.
            throw error.OfGroup(Shown(group));
        }
        ++teller.Progress().groupsDone;
        teller.Tell();
        SourceNotes notes;
        notes.withoutDate = tally.withoutDate;
        notes.copies = tally.copies;
        sink.EndPart(notes);
    }
    session.Close();
}
