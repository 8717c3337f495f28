#include "GroupCache.h"

#include <algorithm>

GroupCache::GroupCache(const std::filesystem::path& folder, std::string_view server, std::string_view group,
                       bool refresh)
{
    if (folder.empty())
        return;
    if (!refresh)
        reader_ = NewsCache::Reader::Open(NewsCache::FileFor(folder, server, group), server, group);
    writer_.emplace(folder, server, group);
}

void GroupCache::Fit(const GroupStatus& group)
{
    // A group whose numbers went back was renumbered: what was kept is of no use.
    if (reader_ && reader_->Through() > group.high)
        reader_.reset();
    low_ = group.low;
    fetchFrom_ = std::max(group.low, reader_ ? reader_->Through() + 1 : 0);
}

bool GroupCache::Next(std::uint64_t& number, std::string_view& date)
{
    if (!reader_)
        return false;
    while (reader_->Next(number, date_)) {
        if (number < low_)
            continue;  // expired on the server since
        writer_->Add(number, date_);
        date = date_;
        return true;
    }
    reader_.reset();
    return false;
}

void GroupCache::Keep(std::uint64_t number, std::string_view date)
{
    if (writer_)
        writer_->Add(number, date);
}

void GroupCache::Commit(std::uint64_t high)
{
    if (writer_)
        writer_->Commit(high);
}
