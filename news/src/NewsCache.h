#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What a count of a group keeps for the next one: each article's number and
// Date field, in a file of its own per server and group, so that counting
// the group again fetches only the articles that arrived since.
//
// A file is named by a hash of the server and the group, never by their text,
// so that no name from a server or an address can lead outside the folder;
// it holds both, and one that names another group is not used. A file is
// written under another name and renamed when complete, so a crash leaves the
// old file or the new one, never half of one. One that is damaged, of
// another version or not the group's is not used, and is replaced when the
// count ends.
//
// Bounds: a file holds the first kMaxFileBytes of its group's dates (a
// group beyond that fetches the rest every time), and when the folder holds
// more than kMaxFolderBytes, the files used longest ago are removed.
namespace NewsCache {

inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kMaxFolderBytes = std::uint64_t{1} << 30;
// A Date field longer than this is kept cut short: no count looks so far.
inline constexpr std::size_t kMaxDateBytes = 1024;

// $XDG_CACHE_HOME/tallywick/news, or ~/.cache/tallywick/news when
// XDG_CACHE_HOME is unset or not an absolute path; empty when there is no home.
std::filesystem::path DefaultFolder();

// The file of one group of one server (NewsAddress::Server()) in folder.
std::filesystem::path FileFor(const std::filesystem::path& folder, std::string_view server, std::string_view group);

// Reads one group's file. Open checks all of it first, so that Next never
// gives a record of a file that turns out damaged.
class Reader {
public:
    // Nothing when there is no usable file for this server and group.
    static std::optional<Reader> Open(const std::filesystem::path& file, std::string_view server,
                                      std::string_view group);
    Reader(Reader&& other) noexcept;
    Reader& operator=(Reader&& other) noexcept;
    ~Reader();

    // Every article number up to Through() that the server had when the
    // file was written has a record; numbers above it were never fetched.
    std::uint64_t Through() const noexcept { return through_; }
    std::uint64_t Records() const noexcept { return records_; }

    // The next record in increasing number order; false after the last.
    // Throws std::runtime_error when the file cannot be read now.
    bool Next(std::uint64_t& number, std::string& date);

private:
    Reader(std::FILE* file, std::uint64_t records, std::uint64_t through) noexcept;

    std::FILE* file_;           // positioned at the next record
    std::uint64_t records_;     // records in the file
    std::uint64_t left_;        // records not yet read
    std::uint64_t through_;
    std::uint64_t previous_ = 0;  // the number of the record read last
};

// Writes one group's file anew: records in increasing number order, then
// Commit. A writer destroyed without Commit leaves the old file as it was.
// Nothing it does throws: a cache that cannot be written is simply not.
class Writer {
public:
    Writer(const std::filesystem::path& folder, std::string_view server, std::string_view group);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();

    // Adds an article; once the file is full, it keeps no more and Commit
    // records it as complete up to the last article it kept.
    void Add(std::uint64_t number, std::string_view date);

    // Writes the end of the file, saying that it is complete up to through
    // (when not full), syncs it, renames it over the group's file and keeps
    // the folder within its bound.
    void Commit(std::uint64_t through);

private:
    void Put(const void* data, std::size_t size);
    void Fail() noexcept;

    std::filesystem::path folder_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;       // null once writing failed or ended
    std::uint32_t crc_ = 0;           // of everything written so far
    std::uint64_t bytes_ = 0;         // written so far
    std::uint64_t records_ = 0;
    std::uint64_t last_ = 0;          // the number of the last record kept
    bool full_ = false;
};

}  // namespace NewsCache
