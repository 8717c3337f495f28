#include "NewsCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Records = std::vector<std::pair<std::uint64_t, std::string>>;

constexpr const char* kServer = "news.example.com:563";
constexpr const char* kGroup = "comp.lang.c";

void Write(const fs::path& folder, const Records& records, std::uint64_t through)
{
    NewsCache::Writer writer(folder, kServer, kGroup);
    for (const auto& [number, date] : records)
        writer.Add(number, date);
    writer.Commit(through);
}

std::optional<Records> Read(const fs::path& folder, std::uint64_t* through = nullptr)
{
    auto reader = NewsCache::Reader::Open(NewsCache::FileFor(folder, kServer, kGroup), kServer, kGroup);
    if (!reader)
        return std::nullopt;
    if (through)
        *through = reader->Through();
    Records records;
    std::uint64_t number;
    std::string date;
    while (reader->Next(number, date))
        records.emplace_back(number, date);
    return records;
}

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(NewsCache, KeepsNumbersAndDates)
{
    TempDir temp;
    const fs::path folder = temp.path() / "a" / "b";
    const Records records{{1, "Fri, 06 Apr 2001 10:00:00 +0100"}, {2, ""}, {300, std::string(5000, 'x')},
                          {9223372036854775807u, "Date\tand\x1A odd bytes"}};
    Write(folder, records, 9223372036854775807u);
    std::uint64_t through = 0;
    const auto got = Read(folder, &through);
    ASSERT_TRUE(got);
    EXPECT_EQ(through, 9223372036854775807u);
    ASSERT_EQ(got->size(), 4u);
    EXPECT_EQ((*got)[0], records[0]);
    EXPECT_EQ((*got)[1], records[1]);
    EXPECT_EQ((*got)[2].second, std::string(NewsCache::kMaxDateBytes, 'x'));  // kept cut short
    EXPECT_EQ((*got)[3], records[3]);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(NewsCache, NamesNeverLeaveTheFolder)
{
    TempDir temp;
    for (const char* group : {"../../etc/passwd", "/etc/passwd", "a/../../b", "..", ".", ""}) {
        for (const char* server : {"../x:119", "/:119", "h:119"}) {
            const fs::path file = NewsCache::FileFor(temp.path(), server, group);
            EXPECT_EQ(file.parent_path(), temp.path()) << group;
            EXPECT_EQ(file.filename().string().find('/'), std::string::npos);
        }
    }
    EXPECT_NE(NewsCache::FileFor(temp.path(), "h:119", "a"), NewsCache::FileFor(temp.path(), "h:119", "b"));
    EXPECT_NE(NewsCache::FileFor(temp.path(), "h:119", "a"), NewsCache::FileFor(temp.path(), "h:563", "a"));
    EXPECT_EQ(NewsCache::FileFor(temp.path(), "H:119", "a"), NewsCache::FileFor(temp.path(), "h:119", "a"));
}

TEST(NewsCache, AFileThatDoesNotCheckOutIsNotUsed)
{
    TempDir temp;
    Write(temp.path(), {{1, "a"}, {2, "b"}}, 5);
    const fs::path file = NewsCache::FileFor(temp.path(), kServer, kGroup);
    const std::string good = Contents(file);
    ASSERT_TRUE(Read(temp.path()));

    // Every byte changed, and the file cut short anywhere, is noticed.
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x40);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
        EXPECT_FALSE(Read(temp.path())) << "byte " << at;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << good.substr(0, at);
        EXPECT_FALSE(Read(temp.path())) << "cut at " << at;
    }
    // Another group's file, copied over this one's name.
    {
        NewsCache::Writer other(temp.path(), kServer, "comp.lang.d");
        other.Add(1, "a");
        other.Commit(1);
    }
    fs::copy_file(NewsCache::FileFor(temp.path(), kServer, "comp.lang.d"), file,
                  fs::copy_options::overwrite_existing);
    EXPECT_FALSE(Read(temp.path()));
}

TEST(NewsCache, AWriterThatDoesNotCommitLeavesTheOldFile)
{
    TempDir temp;
    Write(temp.path(), {{1, "old"}}, 1);
    {
        NewsCache::Writer writer(temp.path(), kServer, kGroup);
        writer.Add(1, "new");
        writer.Add(2, "new");
    }
    EXPECT_EQ(Read(temp.path()), (Records{{1, "old"}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

TEST(NewsCache, AFolderThatCannotBeMadeKeepsNothing)
{
    TempDir temp;
    const std::string blocker = temp.Write("file", "not a folder");
    Write(fs::path(blocker) / "cache", {{1, "a"}}, 1);
    EXPECT_FALSE(Read(fs::path(blocker) / "cache"));
}

TEST(NewsCache, DefaultFolder)
{
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    ::setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    EXPECT_EQ(NewsCache::DefaultFolder(), fs::path("/somewhere/cache/tallywick/news"));
    ::setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored, as the standard says
    ::setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(NewsCache::DefaultFolder(), fs::path("/home/ann/.cache/tallywick/news"));
    ::setenv("HOME", home.c_str(), 1);
    if (xdg)
        ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
