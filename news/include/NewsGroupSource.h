#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>

#include "ByteSource.h"
#include "DateLineScan.h"
#include "NewsAddress.h"
#include "NewsCredentials.h"

// How a count reaches a news server.
struct NewsSettings {
    // Asked for a user name and password; without one, a server that wants
    // them fails the count (NewsError::Kind::CredentialsNeeded).
    NewsCredentialSource credentials;
    // The longest wait for the server, at each step.
    std::chrono::seconds timeout{60};
    // A PEM file of certificate authorities trusted besides the system's
    // (TALLYWICK_CA_FILE); it adds trust and takes no check away. Empty: none.
    std::string extraCertificates;
    // Where the dates of counted groups are kept for the next count; empty:
    // nowhere.
    std::filesystem::path cacheFolder;
    // Fetch every article's date again, as if nothing were kept.
    bool refresh = false;
};

// The programs' settings: credentials from ~/.netrc, extra authorities from
// TALLYWICK_CA_FILE, the cache in $XDG_CACHE_HOME/tallywick.
NewsSettings DefaultNewsSettings();

// A group on a news server, read as an export that holds one date line per
// article: "Date: " and the article's Date field as the server's overview
// gives it (unfolded, so a Date header folded over lines reads as one line),
// in article number order. Articles without a Date field give no line. CR, LF
// and Ctrl+Z in a field read as blanks: each article counts once, and no
// field ends the data.
//
// Nothing is sent until the first Read, which connects, asks for the
// credentials when the server wants them (over TLS only), selects the group
// and fetches the Date fields (HDR Date, else OVER; XOVER, else XHDR Date
// from a server older than CAPABILITIES) in ranges, several commands at a
// time, compressed where the server offers it; the articles the cache holds are read from it
// and only those that arrived since are fetched. Each article read is kept in
// the cache once the whole group is read.
//
// Read throws NewsError (naming the server) for every failure, and
// ScanCancelled once the stop token given at opening is triggered, at any
// wait. Reading can go on with no further ReadAt: CanReadAt() is false.
class NewsGroupSource final : public ByteSource {
public:
    // How many articles the group gave.
    struct Tally {
        std::int64_t articles = 0;     // with a Date field or without
        std::int64_t withoutDate = 0;  // gave no date line
        std::int64_t fromCache = 0;    // read from the cache rather than the server
    };

    NewsGroupSource(NewsAddress address, NewsSettings settings, std::stop_token stop);
    ~NewsGroupSource() override;
    NewsGroupSource(const NewsGroupSource&) = delete;
    NewsGroupSource& operator=(const NewsGroupSource&) = delete;

    std::size_t Read(char* buffer, std::size_t size) override;

    // Articles, not bytes: how many have been read, and how many the server
    // says the group holds (-1 before connecting). Safe from any thread.
    ReadProgress Progress() const override;

    Tally Counted() const noexcept { return tally_; }

private:
    class Session;

    std::unique_ptr<Session> session_;
    bool started_ = false;     // connected and the group selected
    bool ended_ = false;       // every article read
    std::string pending_;      // the date line being handed over
    std::size_t pendingAt_ = 0;  // how much of pending_ has been
    Tally tally_;
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> total_{-1};
};

// Feeds one date line per article of the group (as NewsGroupSource gives
// them) to accumulator, as ScanDateLines feeds those of a file: the counts,
// DaysTally and the clock's counts all take a group so. control's progress
// counts articles; its stop ends the count with ScanCancelled at any wait.
// Throws NewsError. Returns what the group gave.
NewsGroupSource::Tally ScanNewsGroup(const NewsAddress& address, const NewsSettings& settings,
                                     DateLineAccumulator& accumulator, const ScanControl& control = {});
