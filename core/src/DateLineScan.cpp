#include "DateLineScan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DateLineFinder.h"
#include "LineSearch.h"
#include "ScanLayout.h"
#include "UsableCpus.h"

namespace {

// Copying from the page cache stops getting faster beyond a few cores.
constexpr unsigned kMaxThreads = 4;
// Ranges small enough that a thread slowed by other programs leaves some
// for the rest, large enough that starting one costs nothing, and long enough
// that reading a file from the disk keeps to long runs that the system reads
// ahead for: with smaller ranges, a file not in memory read slower than cat.
constexpr std::int64_t kMinRangeSize = std::int64_t{4} << 20;
constexpr std::int64_t kMaxRangeSize = std::int64_t{256} << 20;
constexpr std::int64_t kRangesPerThread = 2;

void ScanInOrder(ByteSource& source, DateLineAccumulator& accumulator, const ScanControl& control,
                 std::size_t blockSize)
{
    const std::unique_ptr<char[]> buffer(new char[blockSize]);
    DateLineFinder finder(accumulator);
    std::int64_t taken = 0;
    bool dataEnded = false;  // a Ctrl+Z has ended the data: what follows is read only to be checked
    for (;;) {
        if (control.stop.stop_requested())
            throw ScanCancelled();
        const std::size_t got = source.Read(buffer.get(), blockSize);
        if (got == 0)
            break;
        taken += static_cast<std::int64_t>(got);
        if (!dataEnded)
            dataEnded = finder.Feed(std::string_view(buffer.get(), got), accumulator);
        if (control.progress) {
            const ByteSource::ReadProgress progress = source.Progress();
            control.progress(progress.done >= 0 ? ScanProgress{progress.done, progress.total}
                                                : ScanProgress{taken, source.Size()});
        }
        if (dataEnded && !source.ChecksAtEnd())
            return;
    }
    if (!dataEnded)
        finder.Finish(accumulator);
}

struct RangePlan {
    std::int64_t rangeSize = 0;  // bytes per range; the last range reads on to the end of the file
    std::size_t ranges = 0;      // fewer than 2: the file is not worth splitting
    unsigned threads = 1;        // threads to scan with, the caller's included
};

RangePlan PlanRanges(std::int64_t size, const ScanLayout& layout)
{
    RangePlan plan;
    plan.threads = layout.threads != 0 ? layout.threads : std::min(UsableCpus(), kMaxThreads);
    if (size <= 0)
        return plan;
    std::int64_t rangeSize = layout.rangeSize;
    if (rangeSize <= 0) {
        if (plan.threads < 2)
            return plan;
        const auto block = static_cast<std::int64_t>(layout.blockSize);
        rangeSize = std::clamp(size / (plan.threads * kRangesPerThread), kMinRangeSize, kMaxRangeSize);
        rangeSize = (rangeSize + block - 1) / block * block;
    }
    plan.rangeSize = rangeSize;
    plan.ranges = static_cast<std::size_t>((size - 1) / rangeSize + 1);
    return plan;
}

// Reads a regular file in ranges on several threads, each range into a
// Fresh() accumulator of its own, and merges them in file order once every
// thread has ended.
class RangeScan {
public:
    RangeScan(ByteSource& source, const DateLineAccumulator& model, const ScanControl& control,
              const RangePlan& plan, std::size_t blockSize)
        : source_(source), model_(model), control_(control), plan_(plan), blockSize_(blockSize),
          outcomes_(plan.ranges), limit_(plan.ranges)
    {
    }

    void Run(DateLineAccumulator& into)
    {
        {
            std::vector<std::jthread> helpers;
            try {
                while (helpers.size() + 1 < plan_.threads && helpers.size() + 1 < plan_.ranges) {
                    std::shared_ptr<ByteSource> reader = source_.AnotherReader();
                    helpers.emplace_back([this, reader] { Work(reader ? *reader : source_); });
                }
            } catch (...) {
                // Fewer threads only make the scan slower.
            }
            Work(source_);
        }
        for (Outcome& outcome : outcomes_) {
            if (outcome.state == State::NotRead)
                throw ScanCancelled();  // the only way a range the data needs stays unread
            if (outcome.error)
                std::rethrow_exception(outcome.error);
            into.Merge(*outcome.result);
            if (outcome.state == State::DataEnded)
                return;
        }
    }

private:
    enum class State { NotRead, Read, DataEnded };

    struct Outcome {
        State state = State::NotRead;
        std::unique_ptr<DateLineAccumulator> result;
        std::exception_ptr error;  // set when a read of the range failed
    };

    // Whether range index still matters: no earlier range ended the data or
    // failed, and nobody asked the scan to stop.
    bool Wanted(std::size_t index) const noexcept
    {
        return index < limit_.load(std::memory_order_relaxed) && !control_.stop.stop_requested();
    }

    // Marks the ranges from index on as not needed.
    void LowerLimit(std::size_t index) noexcept
    {
        std::size_t current = limit_.load();
        while (index < current && !limit_.compare_exchange_weak(current, index)) {
        }
    }

    // reader: the source, or another reader of it for this thread alone.
    void Work(ByteSource& reader) noexcept
    {
        std::unique_ptr<char[]> buffer;
        for (std::size_t index = next_.fetch_add(1); Wanted(index); index = next_.fetch_add(1)) {
            Outcome& outcome = outcomes_[index];
            try {
                if (!buffer)
                    buffer.reset(new char[blockSize_]);
                outcome.result = model_.Fresh();
                outcome.state = ReadRange(reader, index, buffer.get(), *outcome.result);
            } catch (...) {
                outcome.error = std::current_exception();
                outcome.state = State::Read;
            }
            if (outcome.error || outcome.state == State::DataEnded)
                LowerLimit(index + 1);
        }
    }

    // Feeds the date lines that start in range index to into, in order; the
    // last of them may run on into the next range. NotRead when the range
    // stopped mattering while it was read.
    State ReadRange(ByteSource& source, std::size_t index, char* buffer, DateLineAccumulator& into)
    {
        const std::int64_t begin = static_cast<std::int64_t>(index) * plan_.rangeSize;
        const std::int64_t end = begin + plan_.rangeSize;
        // The last range reads until the source gives no more (a file: what it
        // held when opened, or less if it has shrunk since), as a reading in
        // order does.
        const bool last = index + 1 == plan_.ranges;

        bool atLineStart = true;
        if (begin > 0) {
            char before;
            if (source.ReadAt(&before, 1, begin - 1) == 0)
                return State::DataEnded;  // the file has shrunk since it was opened
            atLineStart = IsLineEnd(before);
        }
        DateLineFinder finder(into, atLineStart);
        for (std::int64_t at = begin; last || at < end;) {
            if (!Wanted(index))
                return State::NotRead;
            const std::size_t want = last || end - at >= static_cast<std::int64_t>(blockSize_)
                                         ? blockSize_
                                         : static_cast<std::size_t>(end - at);
            const std::size_t got = source.ReadAt(buffer, want, at);
            if (got == 0) {
                finder.Finish(into);
                return State::DataEnded;
            }
            at += static_cast<std::int64_t>(got);
            ReportProgress(got);
            if (finder.Feed(std::string_view(buffer, got), into))
                return State::DataEnded;
        }
        if (finder.Pending())
            finder.FinishWith(ReadFollowing(source, end), into);
        return State::Read;
    }

    // Up to a head's worth of the bytes from offset on, cut at the data's end.
    std::string ReadFollowing(ByteSource& source, std::int64_t offset)
    {
        std::string following(model_.HeadSize(), '\0');
        std::size_t got = 0;
        while (got < following.size()) {
            const std::size_t n =
                source.ReadAt(following.data() + got, following.size() - got, offset + static_cast<std::int64_t>(got));
            if (n == 0)
                break;
            // A reading in order reads nothing after the data's end.
            if (const void* ctrlZ = std::memchr(following.data() + got, kCtrlZ, n)) {
                got = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - following.data());
                break;
            }
            got += n;
        }
        following.resize(got);
        return following;
    }

    void ReportProgress(std::size_t got)
    {
        const std::int64_t done = taken_.fetch_add(static_cast<std::int64_t>(got), std::memory_order_relaxed) +
                                  static_cast<std::int64_t>(got);
        if (control_.progress)
            control_.progress(ScanProgress{done, source_.Size()});
    }

    ByteSource& source_;
    const DateLineAccumulator& model_;  // what each range's accumulator is made from
    const ScanControl& control_;
    const RangePlan plan_;
    const std::size_t blockSize_;
    std::vector<Outcome> outcomes_;            // one per range; each written by the one thread that reads it
    std::atomic<std::size_t> next_{0};         // the range the next idle thread takes
    std::atomic<std::size_t> limit_;           // ranges from here on are not needed
    std::atomic<std::int64_t> taken_{0};       // bytes all threads have read
};

}  // namespace

void ScanDateLines(ByteSource& source, DateLineAccumulator& accumulator, const ScanControl& control,
                   const ScanLayout& layout)
{
    const std::size_t blockSize = std::max<std::size_t>(layout.blockSize, 1);
    if (source.CanReadAt()) {
        ScanLayout chosen = layout;
        chosen.blockSize = blockSize;
        const RangePlan plan = PlanRanges(source.Size(), chosen);
        if (plan.ranges >= 2) {
            RangeScan(source, accumulator, control, plan, blockSize).Run(accumulator);
            return;
        }
    }
    ScanInOrder(source, accumulator, control, blockSize);
}

void ScanDateLines(ByteSource& source, DateLineAccumulator& accumulator, const ScanControl& control)
{
    ScanDateLines(source, accumulator, control, ScanLayout{});
}
