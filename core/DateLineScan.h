#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "ByteSource.h"
#include "DateLineFinder.h"
#include "LineBytes.h"
#include "ScanProgress.h"
#include "TextLineReader.h"

// How ScanDateLines splits a file. The defaults suit the programs; tests shrink
// the ranges to put a range boundary at every byte.
struct DateScanLayout {
    std::int64_t rangeSize = 0;  // bytes per range; 0 lets the scan choose from the file's size
    unsigned threads = 0;        // threads that scan, the caller's included; 0: one per core, four at most
};

// Runs an accumulator over the head of every date line of the reader's data
// (see DateLineFinder), reading the reader to its end. An accumulator has
//     void operator()(std::string_view head);  // the next date line of its stretch of the data
//     void Merge(Accumulator&& later);          // takes in the stretch that follows its own
// and is copyable; empty is one that has seen nothing.
//
// A regular file that nothing has been read from yet is split into ranges that
// several threads read at once, each range into its own copy of empty, and the
// copies are merged in file order, so that the result is the one a single
// accumulator fed every head in file order would give. Other streams (standard
// input, a pipe, a source without ByteSource::CanReadAt) are read in order
// through the reader. Either way the first Ctrl+Z in the stream ends the data.
//
// Throws EInOutError when a read of the data fails, the first such failure in
// file order (one past the first Ctrl+Z may go unnoticed, as in a reading in
// order), and CountCancelled when progress asks to stop; no result is returned
// then. With progress, bytesDone counts the bytes taken by all threads together.
template <class Accumulator>
Accumulator ScanDateLines(TextLineReader& reader, const Accumulator& empty, ScanProgress* progress = nullptr,
                          const DateScanLayout& layout = {});

namespace date_scan_detail {

struct RangePlan {
    std::int64_t rangeSize = 0;  // bytes per range; the last range reads on to the end of the file
    std::size_t ranges = 0;      // fewer than 2: the file is not worth splitting
    unsigned threads = 1;        // threads to scan with, the caller's included
};

RangePlan PlanRanges(std::int64_t size, std::size_t blockSize, const DateScanLayout& layout);

// What the threads of one scan share.
struct Control {
    Control(ByteSource& s, const RangePlan& p, std::size_t b, ScanProgress* pr)
        : source(s), plan(p), blockSize(b), progress(pr), limit(p.ranges)
    {
    }

    // Marks the ranges from index on as useless.
    void LowerLimit(std::size_t index) noexcept
    {
        std::size_t current = limit.load();
        while (index < current && !limit.compare_exchange_weak(current, index)) {
        }
    }

    ByteSource& source;
    const RangePlan plan;
    const std::size_t blockSize;
    ScanProgress* const progress;
    std::atomic<std::size_t> next{0};           // the range the next idle thread takes
    std::atomic<std::size_t> limit;             // ranges from here on are not taken, and given up when running
    std::atomic<bool> cancelled{false};         // a thread saw the request to stop
    std::atomic<std::uint64_t> bytesTaken{0};   // bytes of their ranges that the threads have read
};

// Thrown inside a range that has become useless: the data ended, or a read
// failed, in an earlier range, or the count was cancelled.
struct RangeGivenUp {};

inline void CheckRangeWanted(Control& control, std::size_t index)
{
    if (control.progress && control.progress->cancelRequested.load(std::memory_order_relaxed)) {
        control.cancelled = true;
        control.LowerLimit(0);
    }
    if (index >= control.limit.load(std::memory_order_relaxed))
        throw RangeGivenUp();
}

// The bytes of buffer before its first Ctrl+Z, and whether there was one.
inline std::size_t CutAtCtrlZ(const char* buffer, std::size_t size, bool& found) noexcept
{
    const void* ctrlZ = std::memchr(buffer, kCtrlZ, size);
    found = ctrlZ != nullptr;
    return found ? static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - buffer) : size;
}

// Feeds the date lines that start in range index to onDateLine, in order; the
// head of the range's last line may run into the next range. Returns whether
// the data ended inside the range, at a Ctrl+Z or the end of the file.
template <class OnDateLine>
bool ScanRange(Control& control, std::size_t index, char* buffer, OnDateLine& onDateLine)
{
    ByteSource& source = control.source;
    const std::int64_t begin = static_cast<std::int64_t>(index) * control.plan.rangeSize;
    const std::int64_t end = begin + control.plan.rangeSize;
    // The last range reads until the file ends, so a file that grew since it
    // was opened is read as far as a reading in order would read it.
    const bool last = index + 1 == control.plan.ranges;

    bool atLineStart = true;
    if (begin > 0) {
        char before;
        if (source.ReadAt(&before, 1, begin - 1) == 0)
            return true;  // the file has shrunk since it was opened
        atLineStart = IsLineEnd(before);
    }
    DateLineFinder finder(atLineStart);
    for (std::int64_t at = begin; last || at < end;) {
        CheckRangeWanted(control, index);
        const std::size_t want =
            last || end - at >= static_cast<std::int64_t>(control.blockSize) ? control.blockSize
                                                                             : static_cast<std::size_t>(end - at);
        const std::size_t got = source.ReadAt(buffer, want, at);
        if (got == 0) {
            finder.Finish(onDateLine);
            return true;
        }
        at += static_cast<std::int64_t>(got);
        control.bytesTaken.fetch_add(got, std::memory_order_relaxed);
        if (control.progress)
            control.progress->bytesDone.fetch_add(got, std::memory_order_relaxed);
        bool ended;
        const std::size_t kept = CutAtCtrlZ(buffer, got, ended);
        finder.Feed(std::string_view(buffer, kept), onDateLine);
        if (ended) {
            finder.Finish(onDateLine);
            return true;
        }
    }
    if (finder.Pending()) {
        char following[DateLineFinder::kHeadSize];
        std::size_t got = 0;
        while (got < sizeof following) {
            const std::size_t n = source.ReadAt(following + got, sizeof following - got, end + static_cast<std::int64_t>(got));
            if (n == 0)
                break;
            got += n;
            // A reading in order reads nothing after the data's end.
            if (std::memchr(following + got - n, kCtrlZ, n))
                break;
        }
        bool ended;
        finder.FinishWith(std::string_view(following, CutAtCtrlZ(following, got, ended)), onDateLine);
    }
    return false;
}

// Merges the ranges' accumulators in file order as they come in, whatever the
// order in which the threads finish them.
template <class Accumulator>
class OrderedMerge {
public:
    struct Outcome {
        std::optional<Accumulator> result;  // empty when the range failed
        std::exception_ptr error;           // set when the range failed
        bool dataEnded = false;             // the data ended inside the range
    };

    explicit OrderedMerge(Control& control) : control_(control) {}

    void HandIn(std::size_t index, Outcome&& outcome) noexcept
    {
        const std::lock_guard lock(mutex_);
        if (complete_)
            return;
        try {
            waiting_.emplace(index, std::move(outcome));
            for (auto next = waiting_.find(merged_); next != waiting_.end(); next = waiting_.find(merged_)) {
                Outcome turn = std::move(next->second);
                waiting_.erase(next);
                ++merged_;
                if (turn.error) {
                    failure_ = turn.error;
                    complete_ = true;
                } else {
                    if (total_)
                        total_->Merge(std::move(*turn.result));
                    else
                        total_ = std::move(turn.result);
                    complete_ = turn.dataEnded || merged_ == control_.plan.ranges;
                }
                if (complete_)
                    break;
            }
        } catch (...) {
            failure_ = std::current_exception();
            complete_ = true;
        }
        if (complete_) {
            waiting_.clear();
            control_.LowerLimit(0);
        }
    }

    // Once every thread has ended: the whole result, or the failure.
    Accumulator Take()
    {
        if (failure_)
            std::rethrow_exception(failure_);
        if (!complete_ || !total_)
            throw std::logic_error("a range scan ended before its last range");
        return std::move(*total_);
    }

private:
    Control& control_;
    std::mutex mutex_;
    std::map<std::size_t, Outcome> waiting_;  // finished ranges whose turn has not come yet
    std::optional<Accumulator> total_;        // the ranges before merged_, merged
    std::size_t merged_ = 0;                  // how many ranges are merged into total_ (or failed)
    bool complete_ = false;                   // total_ or failure_ is final: later ranges do not matter
    std::exception_ptr failure_;              // the first failure in file order
};

template <class Accumulator>
Accumulator ScanInRanges(ByteSource& source, const RangePlan& plan, std::size_t blockSize, const Accumulator& empty,
                         ScanProgress* progress, std::uint64_t& bytesTaken)
{
    Control control(source, plan, blockSize, progress);
    OrderedMerge<Accumulator> merge(control);
    if (progress)
        progress->bytesDone.store(0, std::memory_order_relaxed);

    const auto work = [&]() noexcept {
        std::unique_ptr<char[]> buffer;
        for (;;) {
            const std::size_t index = control.next.fetch_add(1);
            if (index >= control.limit.load())
                return;
            typename OrderedMerge<Accumulator>::Outcome outcome;
            try {
                if (!buffer)
                    buffer.reset(new char[blockSize]);
                Accumulator accumulator = empty;
                outcome.dataEnded = ScanRange(control, index, buffer.get(), accumulator);
                outcome.result.emplace(std::move(accumulator));
            } catch (const RangeGivenUp&) {
                continue;
            } catch (...) {
                outcome.error = std::current_exception();
            }
            if (outcome.error || outcome.dataEnded)
                control.LowerLimit(index + 1);
            merge.HandIn(index, std::move(outcome));
        }
    };

    {
        std::vector<std::jthread> helpers;
        try {
            while (helpers.size() + 1 < plan.threads && helpers.size() + 1 < plan.ranges)
                helpers.emplace_back(work);
        } catch (...) {
            // Fewer threads only make the scan slower.
        }
        work();
    }
    if (control.cancelled)
        throw CountCancelled();
    bytesTaken = control.bytesTaken;
    return merge.Take();
}

}  // namespace date_scan_detail

template <class Accumulator>
Accumulator ScanDateLines(TextLineReader& reader, const Accumulator& empty, ScanProgress* progress,
                          const DateScanLayout& layout)
{
    if (ByteSource* source = reader.UntouchedSourceForRanges()) {
        const auto plan = date_scan_detail::PlanRanges(source->Size(), reader.BlockSize(), layout);
        if (plan.ranges >= 2) {
            std::uint64_t bytesTaken = 0;
            Accumulator result =
                date_scan_detail::ScanInRanges(*source, plan, reader.BlockSize(), empty, progress, bytesTaken);
            reader.EndAfterRangeScan(static_cast<std::size_t>(bytesTaken));
            return result;
        }
    }
    Accumulator accumulator = empty;
    ForEachDateLine(reader, accumulator, progress);
    return accumulator;
}
