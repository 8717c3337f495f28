#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

// A result that one thread works out for another, which may give up waiting
// for it (its stop requested, or its time up) and go on without it. Held by
// both through a shared_ptr, since either may end first: the worker is never
// waited for once given up on, and what it makes then is left to it.
template <class Result>
class HandOff {
public:
    // For the worker: false once the waiter has given up, so that nothing
    // need be started for it.
    bool Wanted() const
    {
        const std::lock_guard lock(mutex_);
        return !abandoned_;
    }

    // For the worker: hands result over. False when the waiter has given up;
    // result is then still the worker's, to dispose of.
    bool Give(Result& result)
    {
        const std::lock_guard lock(mutex_);
        if (abandoned_)
            return false;
        result_.emplace(std::move(result));
        given_.notify_all();
        return true;
    }

    // For the waiter: the result once given, or nothing when stop is
    // requested first or, with a limit, the limit runs out; the worker's
    // result is then never taken.
    std::optional<Result> Wait(std::stop_token stop,
                               std::optional<std::chrono::steady_clock::duration> limit = std::nullopt)
    {
        std::unique_lock lock(mutex_);
        const auto given = [this] { return result_.has_value(); };
        const bool done = limit ? given_.wait_for(lock, stop, *limit, given) : given_.wait(lock, stop, given);
        if (!done) {
            abandoned_ = true;
            return std::nullopt;
        }
        return std::move(result_);
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable_any given_;
    std::optional<Result> result_;  // set once, by Give
    bool abandoned_ = false;        // the waiter gave up: the worker keeps what it makes
};
