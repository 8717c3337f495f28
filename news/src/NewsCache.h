#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a count of a group keeps for the next one: each article's number and
// Date field, and where the count fetched them, the hash of its Message-ID
// (MessageIdHash), in a file of its own per server and group, so that
// counting the group again fetches only the articles that arrived since.
//
// A file is named by a hash of the server and the group, never by their text,
// so that no name from a server or an address can lead outside the folder;
// it holds both, and one that names another group is not used. A file is
// written under another name and renamed when complete, so a crash leaves the
// old file or the new one, never half of one. One that is damaged, of
// another version or not the group's is not used, and is replaced when the
// count ends. A file that is not a regular file is never opened, so no
// FIFO planted there blocks a count.
//
// Anyone who may write the folder or a file in it could make a count say
// what they like: a folder or a file that another user owns or that others
// may write is not used (WhyNotUsable, Reader::Open).
//
// Bounds: a file holds the first kMaxFileBytes of its group's dates (a
// group beyond that fetches the rest every time), and when the folder holds
// more than kMaxFolderBytes (files being written or left by counts that
// died included), the files used longest ago are removed.
namespace NewsCache {

inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kMaxFolderBytes = std::uint64_t{1} << 30;
// A Date field longer than this is kept cut short: no count looks so far.
inline constexpr std::size_t kMaxDateBytes = 1024;
// Articles whose dates a file keeps apart, spread over its records, so that
// a later count can ask the server whether they are still the same.
inline constexpr std::size_t kCheckpoints = 8;

// $XDG_CACHE_HOME/tallywick/news, or ~/.cache/tallywick/news when
// XDG_CACHE_HOME is unset or not an absolute path; empty when there is no home.
std::filesystem::path DefaultFolder();

// Makes folder and the folders above it that are missing, for the user
// alone. False when it cannot.
bool MakeFolder(const std::filesystem::path& folder);

// Nothing when folder may hold the cache: it and the folder above it (the
// program's own, which it makes too) are the user's and no one else may
// write them. Else why not, for a person.
std::optional<std::string> WhyNotUsable(const std::filesystem::path& folder);

// The file of one group of one server (NewsAddress::Server()) in folder.
std::filesystem::path FileFor(const std::filesystem::path& folder, std::string_view server, std::string_view group);

// An article's number and Date field.
struct Record {
    std::uint64_t number = 0;
    std::string date;

    bool operator==(const Record&) const = default;
};

// Reads one group's file. Open checks all of it first, so that Next never
// gives a record of a file that turns out damaged.
class Reader {
public:
    // Nothing when there is no usable file for this server and group; where
    // a file is there but is not the user's alone (another user's, one that
    // others may write, not a regular file), refusal says why, for a person.
    static std::optional<Reader> Open(const std::filesystem::path& file, std::string_view server,
                                      std::string_view group, std::string* refusal = nullptr);
    Reader(Reader&& other) noexcept;
    Reader& operator=(Reader&& other) noexcept;
    ~Reader();

    // Every article number up to Through() that the server had when the
    // file was written has a record; numbers above it were never fetched.
    std::uint64_t Through() const noexcept { return through_; }
    std::uint64_t Records() const noexcept { return records_; }
    // The group's low mark when the file was written.
    std::uint64_t Low() const noexcept { return low_; }
    // A few of the records, in number order, spread over them from the
    // first to the last, which is always among them.
    const std::vector<Record>& Checkpoints() const noexcept { return checkpoints_; }
    // Whether the records keep their articles' Message-ID hashes.
    bool Ids() const noexcept { return ids_; }

    // The next record in increasing number order; false after the last. id
    // takes its Message-ID's hash (0 for none, or where Ids() is false).
    // Throws std::runtime_error when the file cannot be read now.
    bool Next(std::uint64_t& number, std::string& date);
    bool Next(std::uint64_t& number, std::string& date, std::uint64_t& id);

private:
    Reader(std::FILE* file, std::uint64_t records, std::uint64_t through, std::uint64_t low,
           std::vector<Record> checkpoints, bool ids) noexcept;

    std::FILE* file_;           // positioned at the next record
    std::uint64_t records_;     // records in the file
    std::uint64_t left_;        // records not yet read
    std::uint64_t through_;
    std::uint64_t low_;
    std::vector<Record> checkpoints_;
    bool ids_;
    std::uint64_t previous_ = 0;  // the number of the record read last
};

// Writes one group's file anew: records in increasing number order, then
// Commit. A writer destroyed without Commit leaves the old file as it was,
// and removes its own. Nothing it does throws: a cache that cannot be
// written is simply not.
class Writer {
public:
    // Makes folder where it is missing; one that is there must be usable
    // (WhyNotUsable). With ids, each record keeps its Message-ID's hash.
    Writer(const std::filesystem::path& folder, std::string_view server, std::string_view group, bool ids = false);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();

    // Adds an article; once the file is full, it keeps no more and Commit
    // records it as complete up to the last article it kept.
    void Add(std::uint64_t number, std::string_view date, std::uint64_t id = 0);

    // Writes the end of the file, saying that it is complete up to through
    // (when not full) and that the group's low mark was low, syncs it,
    // renames it over the group's file and keeps the folder within its
    // bound.
    void Commit(std::uint64_t through, std::uint64_t low);

private:
    void Put(const void* data, std::size_t size);
    void PutRecord(std::uint64_t step, std::string_view date);
    void PutId(std::uint64_t id);
    void Fail() noexcept;

    std::filesystem::path folder_;
    std::filesystem::path target_;
    int slot_ = -1;                   // where the file being written is named for RemoveUnfinished; -1: none
    std::FILE* file_ = nullptr;       // null once writing failed or ended
    std::uint32_t crc_ = 0;           // of everything written so far
    std::uint64_t bytes_ = 0;         // written so far
    std::uint64_t records_ = 0;
    std::uint64_t last_ = 0;          // the number of the last record kept
    std::string lastDate_;            // and its date
    std::vector<Record> checkpoints_; // every stride_-th record kept, from the first
    std::uint64_t stride_ = 1;
    bool full_ = false;
    bool ids_ = false;
};

// Marks file, a group's, as used now, for the folder's bound, which removes
// the files used longest ago first: a count that had nothing to add to it
// leaves it as it was rather than write it anew.
void MarkUsed(const std::filesystem::path& file) noexcept;

// Removes the files that writers of this process have not finished. Safe in
// a signal handler, and so meant for one: a count stopped by a signal leaves
// no half-written file behind.
void RemoveUnfinished() noexcept;

}  // namespace NewsCache
