#include "GroupCache.h"

#include <algorithm>

GroupCache::GroupCache(const std::filesystem::path& folder, std::string_view server, std::string_view group,
                       bool refresh, bool ids)
    : ids_(ids)
{
    if (folder.empty() || !NewsCache::MakeFolder(folder))
        return;
    refusal_ = NewsCache::WhyNotUsable(folder);
    if (refusal_)
        return;
    if (!refresh) {
        std::string refusal;
        reader_ = NewsCache::Reader::Open(NewsCache::FileFor(folder, server, group), server, group, &refusal);
        if (!refusal.empty())
            refusal_ = std::move(refusal);
        if (reader_ && ids && !reader_->Ids())
            reader_.reset();  // kept by a count of date lines: the Message-IDs are fetched now
        // Kept with them before, they are kept on.
        ids_ = ids || (reader_ && reader_->Ids());
    }
    writer_.emplace(folder, server, group, ids_);
}

bool GroupCache::StillTheGroup(const GroupStatus& group, const AskDates& ask) const
{
    std::vector<const NewsCache::Record*> held;
    for (const NewsCache::Record& checkpoint : reader_->Checkpoints()) {
        if (checkpoint.number >= group.low)
            held.push_back(&checkpoint);
    }
    if (held.empty())
        return true;  // all expired: nothing kept still counts
    // The first, one between and the last.
    std::vector<const NewsCache::Record*> checked{held.front()};
    if (held.size() > 2)
        checked.push_back(held[held.size() / 2]);
    if (held.size() > 1)
        checked.push_back(held.back());
    std::vector<std::uint64_t> numbers;
    for (const NewsCache::Record* checkpoint : checked)
        numbers.push_back(checkpoint->number);
    const std::vector<std::optional<std::string>> dates = ask(numbers);
    bool anyHeld = false;
    for (std::size_t i = 0; i < checked.size(); ++i) {
        if (!dates[i])
            continue;  // cancelled since, or the server does not say
        anyHeld = true;
        if (std::string_view(*dates[i]).substr(0, NewsCache::kMaxDateBytes) != checked[i]->date)
            return false;
    }
    return anyHeld;
}

void GroupCache::Fit(const GroupStatus& group, const AskDates& ask)
{
    // A group whose numbers went back was renumbered or made anew: what was
    // kept is of no use.
    if (reader_ && (reader_->Through() > group.high || group.low < reader_->Low() || !StillTheGroup(group, ask)))
        reader_.reset();
    low_ = group.low;
    fetchFrom_ = std::max(group.low, reader_ ? reader_->Through() + 1 : 0);
}

bool GroupCache::Next(std::uint64_t& number, std::string_view& date, std::uint64_t& id)
{
    if (!reader_)
        return false;
    while (reader_->Next(number, date_, id)) {
        if (number < low_)
            continue;  // expired on the server since
        writer_->Add(number, date_, id);
        date = date_;
        return true;
    }
    reader_.reset();
    return false;
}

void GroupCache::Keep(std::uint64_t number, std::string_view date, std::uint64_t id)
{
    if (writer_)
        writer_->Add(number, date, id);
}

void GroupCache::Commit(const GroupStatus& group)
{
    if (writer_)
        writer_->Commit(group.high, group.low);
}
