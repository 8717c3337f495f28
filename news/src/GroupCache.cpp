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
    file_ = NewsCache::FileFor(folder, server, group);
    if (!refresh) {
        std::string refusal;
        reader_ = NewsCache::Reader::Open(file_, server, group, &refusal);
        if (!refusal.empty())
            refusal_ = std::move(refusal);
        if (reader_ && ids && !reader_->Ids())
            reader_.reset();  // kept by a count of date lines: the Message-IDs are fetched now
        // Kept with them before, they are kept on.
        ids_ = ids || (reader_ && reader_->Ids());
    }
    writer_.emplace(folder, server, group, ids_);
}

std::vector<std::uint64_t> GroupCache::NumbersToCheck(std::uint64_t low) const
{
    std::vector<std::uint64_t> held;
    if (reader_) {
        for (const NewsCache::Record& checkpoint : reader_->Checkpoints()) {
            if (checkpoint.number >= low)
                held.push_back(checkpoint.number);
        }
    }
    if (held.size() <= 3)
        return held;
    return {held.front(), held[held.size() / 2], held.back()};
}

bool GroupCache::StillTheGroup(const GroupStatus& group, const AskDates& ask) const
{
    const std::vector<std::uint64_t> numbers = NumbersToCheck(group.low);
    if (numbers.empty())
        return true;  // all expired: nothing kept still counts
    const std::vector<std::optional<std::string>> dates = ask(numbers);
    bool anyHeld = false;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (!dates[i])
            continue;  // cancelled since, or the server does not say
        anyHeld = true;
        const auto kept = std::find_if(reader_->Checkpoints().begin(), reader_->Checkpoints().end(),
                                       [&](const NewsCache::Record& r) { return r.number == numbers[i]; });
        if (std::string_view(*dates[i]).substr(0, NewsCache::kMaxDateBytes) != kept->date)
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
    whole_ = reader_ && reader_->Through() >= group.high;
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
    added_ = true;
    if (writer_)
        writer_->Add(number, date, id);
}

void GroupCache::Commit(const GroupStatus& group)
{
    if (!writer_)
        return;
    // Rewritten, it would be the same, less the articles expired since, which
    // its reader leaves out anyway; a hierarchy counted again would sync
    // every group's file to the disk.
    if (whole_ && !added_) {
        writer_.reset();
        NewsCache::MarkUsed(file_);
        return;
    }
    writer_->Commit(group.high, group.low);
}
