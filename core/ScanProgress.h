#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

// Lets another thread watch a count and stop it. The count publishes how far it
// has read after every block and checks for a request to stop there.
struct ScanProgress {
    std::atomic<std::uint64_t> bytesDone{0};  // bytes of the stream the count has taken so far
    std::atomic<bool> cancelRequested{false};  // set by anyone; the count then throws CountCancelled
};

// Thrown by a count whose ScanProgress asked it to stop; no count is returned.
class CountCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The count was cancelled"; }
};
