#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DateSource.h"
#include "NewsAddress.h"

// What the options say about reaching a news server.
struct NewsOptions {
    bool refresh = false;                            // --refresh
    std::optional<std::chrono::seconds> timeout;    // --timeout
    std::optional<std::uint64_t> speedLimit;        // --speed-limit, in bytes a second
    std::optional<std::chrono::seconds> speedTime;  // --speed-time
};

// What differs between the two programs built from the counter's command:
// tallywick-count, which leaves the network and TLS libraries out, and
// tallywick-count-news, which has them.
struct CounterParts {
    // Opens a group on a news server. Empty in the program without the news
    // code, which hands a count of a group over to the other instead.
    std::function<std::unique_ptr<DateSource>(const NewsAddress&, const NewsOptions&)> openGroup;

    // Runs the program that counts groups in this one's place, with the same
    // arguments, once they are checked; called only where openGroup is
    // empty. Returns only when it cannot, with the exit status of the failure,
    // told.
    std::function<int()> handOver;

    // The message for a failure this program words in its own way (a news
    // server's, which may say where credentials come from), or nothing for
    // the usual what().
    std::function<std::optional<std::string>(const std::exception&)> wordFailure;
};

// The counter's command line, from the arguments to the exit status: checks
// every argument, opens each operand (OpenNamed), counts, writes the figures
// to standard output and what it has to tell to standard error, and flushes
// both. The exit status: 0 with a count printed; 1 when a source cannot be
// read or the output cannot be written; 2 for a usage error.
int RunCounter(int argc, char** argv, const CounterParts& parts);

// Writes "tallywick-count: " and message, as an error box words it, to
// standard error. Returns the exit status of a failure.
int CounterFailure(const std::string& message);
