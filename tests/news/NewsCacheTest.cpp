/*
 * Exercises a cache on disk that keeps article numbers and dates for one server and group. Most
 * tests make a round trip: a Writer takes records through Add, Commit puts the finished file in
 * place, and a Reader opened for the same server and group hands them back through Next. The
 * others check when a file or folder must be refused: damage, another group's content, or
 * permissions and owners that let someone else change it. The rest cover unfinished files, the
 * bound on the folder's size and the default location. Each test but the last works in a temporary
 * folder of its own.
 */
#include "NewsCache.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Records = std::vector<std::pair<std::uint64_t, std::string>>;

constexpr const char* kServer = "news.example.com:563";
constexpr const char* kGroup = "comp.lang.c";

// Stores records as one finished file. The 1 given to Commit is the low number, which a reader
// returns from Low(); through comes back from Through().
void Write(const fs::path& folder, const Records& records, std::uint64_t through)
{
    NewsCache::Writer writer(folder, kServer, kGroup);
    for (const auto& [number, date] : records)
        writer.Add(number, date);
    writer.Commit(through, 1);
}

// Returns nullopt when the file is refused, which is not the same as a file that opens and holds
// no records.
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
    // Next fills both variables before it returns true, so number needs no starting value.
    while (reader->Next(number, date))
        records.emplace_back(number, date);
    return records;
}

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // The empty braces make a default iterator, which marks the end of the stream. A file that
    // cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(NewsCache, KeepsNumbersAndDates)
{
    TempDir temp;
    // Neither level exists yet, so the writer has to make both.
    const fs::path folder = temp.path() / "a" / "b";
    // Chosen for the edges of the format: an empty date, one of 5000 bytes, the largest signed
    // 64-bit number, and a date with a tab and a control byte in it.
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
    // The record after the shortened one must be whole, which shows that the cut did not shift
    // what follows.
    EXPECT_EQ((*got)[3], records[3]);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(NewsCache, KeepsMessageIdHashesWhereAsked)
{
    // Kept by a count of posts, every record keeps its hash (0: none); kept
    // by a count of date lines, none, and the reader says so.
    TempDir temp;
    // The first hash has its top and bottom bits set, so a loss of either half or a signed
    // conversion would show.
    const std::vector<std::uint64_t> ids = {0x8000000000000001u, 0, 42};
    for (const bool keepIds : {true, false}) {
        SCOPED_TRACE(keepIds ? "with ids" : "without");
        {
            // The block ends the writer before the file is read. The second pass writes to the
            // same name and so replaces the file of the first.
            NewsCache::Writer writer(temp.path(), kServer, kGroup, keepIds);
            for (std::size_t i = 0; i < ids.size(); ++i)
                writer.Add(i + 1, "Fri, 06 Apr 2001 10:00:00 +0100", ids[i]);
            writer.Commit(3, 1);
        }
        auto reader = NewsCache::Reader::Open(NewsCache::FileFor(temp.path(), kServer, kGroup), kServer, kGroup);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->Ids(), keepIds);
        std::vector<std::uint64_t> got;
        std::uint64_t number = 0;
        std::string date;
        // Starts at 1 so that a Next which left id alone would be noticed: without hashes it must
        // be set to 0.
        std::uint64_t id = 1;
        while (reader->Next(number, date, id)) {
            EXPECT_EQ(date, "Fri, 06 Apr 2001 10:00:00 +0100");
            got.push_back(id);
        }
        EXPECT_EQ(got, keepIds ? ids : std::vector<std::uint64_t>(3, 0));
    }
}

TEST(NewsCache, NamesNeverLeaveTheFolder)
{
    TempDir temp;
    for (const char* group : {"../../etc/passwd", "/etc/passwd", "a/../../b", "..", ".", ""}) {
        for (const char* server : {"../x:119", "/:119", "h:119"}) {
            const fs::path file = NewsCache::FileFor(temp.path(), server, group);
            // Whatever the names hold, the file must sit directly in the folder: slashes and dots
            // from a server or group may not act as path steps.
            EXPECT_EQ(file.parent_path(), temp.path()) << group;
            EXPECT_EQ(file.filename().string().find('/'), std::string::npos);
        }
    }
    EXPECT_NE(NewsCache::FileFor(temp.path(), "h:119", "a"), NewsCache::FileFor(temp.path(), "h:119", "b"));
    EXPECT_NE(NewsCache::FileFor(temp.path(), "h:119", "a"), NewsCache::FileFor(temp.path(), "h:563", "a"));
    // Case does not matter in the host, so "H" and "h" share a file, while another group or port
    // gets one of its own.
    EXPECT_EQ(NewsCache::FileFor(temp.path(), "H:119", "a"), NewsCache::FileFor(temp.path(), "h:119", "a"));
}

TEST(NewsCache, AFileThatDoesNotCheckOutIsNotUsed)
{
    TempDir temp;
    Write(temp.path(), {{1, "a"}, {2, "b"}}, 5);
    const fs::path file = NewsCache::FileFor(temp.path(), kServer, kGroup);
    const std::string good = Contents(file);
    // The untouched file must be readable first, or the refusals below would prove nothing.
    ASSERT_TRUE(Read(temp.path()));

    // Every byte changed, and the file cut short anywhere, is noticed.
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        // XOR with 0x40 flips one bit, so the byte differs whatever its value was.
        bad[at] = static_cast<char>(bad[at] ^ 0x40);
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // file before Read opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
        EXPECT_FALSE(Read(temp.path())) << "byte " << at;
        // Position 0 leaves an empty file, and the last position a file one byte short.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << good.substr(0, at);
        EXPECT_FALSE(Read(temp.path())) << "cut at " << at;
    }
    // Another group's file, copied over this one's name.
    {
        // This file is sound in itself. It must be refused only because it was written for
        // comp.lang.d and is opened as comp.lang.c.
        NewsCache::Writer other(temp.path(), kServer, "comp.lang.d");
        other.Add(1, "a");
        other.Commit(1, 1);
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
    // One entry left means that the abandoned writer's own file is gone as well, not just that the
    // old one survived.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

TEST(NewsCache, AFolderThatCannotBeMadeKeepsNothing)
{
    TempDir temp;
    // A regular file stands where a folder would be needed, so making one fails even for root.
    // Writing must then pass without an exception, and reading must find nothing.
    const std::string blocker = temp.Write("file", "not a folder");
    Write(fs::path(blocker) / "cache", {{1, "a"}}, 1);
    EXPECT_FALSE(Read(fs::path(blocker) / "cache"));
}

TEST(NewsCache, KeepsCheckpointsSpreadFromFirstToLast)
{
    TempDir temp;
    // The widest stretch allowed below is a quarter of the count but at least one record: 250 for
    // 1000, 2 for 8 and 9, and 1 for 1 and 2.
    for (const std::uint64_t count : {1u, 2u, 8u, 9u, 1000u}) {
        Records records;
        // Numbers go up in threes and the date names the position, so a checkpoint can be checked
        // alone: number 15 must carry "date 5".
        for (std::uint64_t n = 1; n <= count; ++n)
            records.emplace_back(n * 3, "date " + std::to_string(n));
        {
            NewsCache::Writer writer(temp.path(), kServer, kGroup);
            for (const auto& [number, date] : records)
                writer.Add(number, date);
            // The range is wider than the records on both sides: it starts at 2, below the first
            // number 3, and for 1000 records ends at 3005, past the last number 3000.
            writer.Commit(count * 3 + 5, 2);
        }
        auto reader = NewsCache::Reader::Open(NewsCache::FileFor(temp.path(), kServer, kGroup), kServer, kGroup);
        ASSERT_TRUE(reader) << count;
        EXPECT_EQ(reader->Low(), 2u);
        const std::vector<NewsCache::Record>& checkpoints = reader->Checkpoints();
        ASSERT_FALSE(checkpoints.empty());
        EXPECT_LE(checkpoints.size(), NewsCache::kCheckpoints + 1);
        EXPECT_EQ(checkpoints.front(), (NewsCache::Record{records.front().first, records.front().second}));
        EXPECT_EQ(checkpoints.back(), (NewsCache::Record{records.back().first, records.back().second}));
        for (const NewsCache::Record& checkpoint : checkpoints)
            EXPECT_EQ(checkpoint.date, "date " + std::to_string(checkpoint.number / 3));
        // Spread: no stretch between two of them holds more than a quarter of the records.
        for (std::size_t i = 1; i < checkpoints.size(); ++i)
            EXPECT_LE((checkpoints[i].number - checkpoints[i - 1].number) / 3, std::max<std::uint64_t>(1, count / 4));
    }
}

// What someone else may have put where the cache is read is never read, and
// never waited on.
TEST(NewsCache, FilesThatAreNotTheUsersAloneAreNotUsed)
{
    TempDir temp;
    const fs::path file = NewsCache::FileFor(temp.path(), kServer, kGroup);
    const auto good = [&] {
        fs::remove(file);
        Write(temp.path(), {{1, "a"}}, 1);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // Each entry first makes its file, then is opened below. Opening a FIFO for reading normally
    // blocks until someone writes, so a reader that did not guard against it would hang here. The
    // lambdas hold references to the locals above and must run within this test.
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo((temp.path() / "fifo").c_str(), 0600), 0);
             fs::create_symlink(temp.path() / "fifo", file);
         }},
        {"a link to a good file",
         [&] {
             // The content stays good and is only moved, so the link itself is the one reason left
             // for refusal.
             good();
             fs::rename(file, temp.path() / "elsewhere");
             fs::create_symlink(temp.path() / "elsewhere", file);
         }},
        {"writable by the group", [&] { good(); fs::permissions(file, fs::perms::group_write, fs::perm_options::add); }},
        {"writable by others", [&] { good(); fs::permissions(file, fs::perms::others_write, fs::perm_options::add); }},
        {"another user's", [&] { good(); ASSERT_EQ(::chown(file.c_str(), ::getuid() + 1, static_cast<gid_t>(-1)), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a link takes away the link and not its target, so the targets are removed by
        // name. A leftover "fifo" would make the next mkfifo fail; a path that does not exist is
        // no error here.
        fs::remove(file);
        fs::remove(temp.path() / "fifo");
        fs::remove(temp.path() / "elsewhere");
        if (std::string_view(c.name) == "another user's" && ::geteuid() != 0) {
            continue;  // only root can give a file away
        }
        c.make();
        std::string refusal;
        EXPECT_FALSE(NewsCache::Reader::Open(file, kServer, kGroup, &refusal));
        // The reason must name the file, so that a user can tell which one was passed over.
        EXPECT_NE(refusal.find(file.string()), std::string::npos) << refusal;
    }
    good();
    std::string refusal;
    EXPECT_TRUE(NewsCache::Reader::Open(file, kServer, kGroup, &refusal));
    // A file that is used leaves the reason untouched.
    EXPECT_EQ(refusal, "");
}

TEST(NewsCache, FoldersThatAreNotTheUsersAloneAreNotUsed)
{
    TempDir temp;
    const fs::path above = temp.path() / "tallywick";
    const fs::path folder = above / "news";
    // Makes the missing folder above as well, and both must be open to the owner alone.
    ASSERT_TRUE(NewsCache::MakeFolder(folder));
    EXPECT_EQ(NewsCache::WhyNotUsable(folder), std::nullopt);
    EXPECT_EQ(fs::status(above).permissions() & fs::perms::all, fs::perms::owner_all);

    struct Case {
        const char* name;
        fs::path path;
        fs::perms perms;
        bool usable;
    };
    // The sticky bit helps only on the folder above: there it stops others from renaming or
    // deleting what is not theirs, yet in the folder itself they could still add files. Reading by
    // others changes nothing, so it is allowed.
    const Case cases[] = {
        {"the folder writable by others", folder, fs::perms::all, false},
        {"the folder writable by the group", folder, fs::perms::owner_all | fs::perms::group_all, false},
        {"the folder sticky and writable by others", folder, fs::perms::all | fs::perms::sticky_bit, false},
        {"the folder above writable by others", above, fs::perms::all, false},
        {"the folder above sticky and writable by others", above, fs::perms::all | fs::perms::sticky_bit, true},
        {"readable by others", folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(c.path, c.perms);
        const auto why = NewsCache::WhyNotUsable(folder);
        EXPECT_EQ(!why, c.usable);
        if (why) {
            // The message names the folder at fault, which for two of the cases is the one above
            // and not the one asked about.
            EXPECT_NE(why->find(c.path.string() + " may be changed by others"), std::string::npos) << *why;
        }
        // Put back after every case, so that each has just one thing wrong.
        fs::permissions(c.path, fs::perms::owner_all);
    }
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), ::getuid() + 1, static_cast<gid_t>(-1)), 0);
        const auto why = NewsCache::WhyNotUsable(folder);
        ASSERT_TRUE(why);
        EXPECT_NE(why->find(folder.string() + " belongs to another user"), std::string::npos) << *why;
    }
}

// A file left half-written by a count that died counts toward the folder's
// bound, and goes first where it is the oldest.
TEST(NewsCache, LeftoversCountTowardTheBound)
{
    TempDir temp;
    Write(temp.path(), {{1, "a"}}, 1);
    const fs::path old = NewsCache::FileFor(temp.path(), kServer, kGroup);
    const fs::path leftover = old.string() + ".AbCdEf";
    {
        std::ofstream(leftover, std::ios::binary) << "x";
    }
    // The leftover alone reaches the bound, so with any other file beside it the folder is over.
    // The size is set before the times, since resizing changes the time of last writing.
    fs::resize_file(leftover, NewsCache::kMaxFolderBytes);  // sparse: no disk taken
    const auto now = fs::file_time_type::clock::now();
    // The ages fix the order of removal: the file of two hours ago goes first, the folder is still
    // over the bound, then the leftover of one hour ago goes. The file just written remains.
    fs::last_write_time(old, now - std::chrono::hours(2));
    fs::last_write_time(leftover, now - std::chrono::hours(1));
    NewsCache::Writer other(temp.path(), kServer, "comp.lang.d");
    other.Add(1, "b");
    other.Commit(1, 1);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(NewsCache::FileFor(temp.path(), kServer, "comp.lang.d")));
}

// What a signal handler calls: the file being written goes, the finished ones stay.
TEST(NewsCache, RemoveUnfinishedRemovesOnlyTheFilesBeingWritten)
{
    TempDir temp;
    Write(temp.path(), {{1, "a"}}, 1);
    NewsCache::Writer writer(temp.path(), kServer, "comp.lang.d");
    writer.Add(1, "b");
    // One finished file and the one still being written.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2);
    // Called without the writer, as a signal handler has no object at hand. The writer is still
    // alive and is destroyed later, when its file is already gone.
    NewsCache::RemoveUnfinished();
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(Read(temp.path()));
}

TEST(NewsCache, DefaultFolder)
{
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // Copied because setenv may invalidate the pointer. After that xdg serves only to tell whether
    // the variable was set, never for its text.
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
