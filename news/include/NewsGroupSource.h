#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "DateSource.h"
#include "NewsAddress.h"
#include "NewsCredentials.h"

// How far a count of groups on a news server has come, for a person.
struct NewsProgress {
    std::int64_t groups = 0;      // to count: 1 for a group, a pattern's once listed (0 until then)
    std::int64_t groupsDone = 0;  // counted whole
    std::int64_t fetched = 0;     // articles fetched from the server so far, of all the groups
    bool ended = false;           // the count has ended, whole or not: nothing follows
};

// How a count reaches a news server.
struct NewsSettings {
    // Asked for a user name and password; without one, a server that wants
    // them fails the count (NewsError::Hint::CredentialsNeeded).
    NewsCredentialSource credentials;
    // The longest wait for the server, at each step.
    std::chrono::seconds timeout{60};
    // The low-speed limit: a server that, while the count waits for its
    // replies, sends fewer than lowSpeedBytes a second for lowSpeedTime on
    // end (nothing: as long as timeout) fails the count, so that one that
    // drips its replies cannot hold it for ever. 0 bytes: no limit. A slow
    // but live server sends far more; a pause for a password never counts.
    std::uint64_t lowSpeedBytes = 100;
    std::optional<std::chrono::seconds> lowSpeedTime;
    // A PEM file of certificate authorities trusted besides the system's
    // (TALLYWICK_CA_FILE); it adds trust and takes no check away. Empty: none.
    std::string extraCertificates;
    // Where the dates of counted groups are kept for the next count; empty:
    // nowhere.
    std::filesystem::path cacheFolder;
    // Fetch every article's date again, as if nothing were kept.
    bool refresh = false;
    // Told, from the thread that counts, what a count has to say besides its
    // figures: why the cache is not used (a folder or file that others may
    // write, said once a count); the count goes on without it. Empty: nothing
    // is told.
    std::function<void(const std::string& remark)> remark;
    // Told, from the thread that counts, how far it has come: as each group
    // begins and ends, every few hundred articles, and once when it ends.
    // Empty: nothing is told.
    std::function<void(const NewsProgress&)> progress;
};

// The programs' settings: credentials from ~/.netrc, extra authorities from
// TALLYWICK_CA_FILE, the cache in $XDG_CACHE_HOME/tallywick.
NewsSettings DefaultNewsSettings();

// A group on a news server as a source: one date line per article, "Date: "
// and the article's Date field as the server's overview gives it (unfolded,
// so a Date header folded over lines reads as one line), in article number
// order (AddDateField). Articles without a Date field give no line; the notes
// say how many there were.
//
// Nothing is sent until Scan, which connects, asks for the credentials when
// the server wants them (over TLS only), selects the group and fetches the
// Date fields (HDR Date, else OVER; XOVER, else XHDR Date from a server older
// than CAPABILITIES) in ranges, several commands at a time, compressed where
// the server offers it; the articles the cache holds are read from it and only
// those that arrived since are fetched. Each article read is kept in the cache
// once the whole group is read.
//
// Scan throws NewsError (naming the server) for every failure, and
// ScanCancelled once the scan's stop is requested, at any wait. Its progress
// counts articles: how many have been read, and how many the server says the
// group holds.
class NewsGroupSource final : public DateSource {
public:
    // How many articles the group gave.
    struct Tally {
        std::int64_t articles = 0;     // with a Date field or without
        std::int64_t withoutDate = 0;  // gave no date line
        std::int64_t fromCache = 0;    // read from the cache rather than the server
        std::int64_t copies = 0;       // counting posts: counted before in the count, by Message-ID
    };

    NewsGroupSource(NewsAddress address, NewsSettings settings);
    ~NewsGroupSource() override;
    NewsGroupSource(const NewsGroupSource&) = delete;
    NewsGroupSource& operator=(const NewsGroupSource&) = delete;

    SourceNotes Scan(DateLineAccumulator& accumulator, const ScanControl& control) override;

    // What the last Scan read.
    Tally Counted() const noexcept { return tally_; }

private:
    NewsAddress address_;
    NewsSettings settings_;
    Tally tally_;
};

// Removes the cache files that counts of this process have begun to write
// and not finished. Safe in a signal handler, and meant for one, so that a
// count stopped by Ctrl+C leaves none behind.
void RemoveUnfinishedCacheFiles() noexcept;
