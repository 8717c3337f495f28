#include "DateLineScan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DateLineFinder.h"
#include "LineSearch.h"
#include "PostCounter.h"
#include "PostFinder.h"
#include "PostIds.h"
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

// Reads the source in order, a block at a time, into feed (which returns
// true where a Ctrl+Z ends the data), and calls finish at the end of data
// that no Ctrl+Z ended.
template <class Feed, class Finish>
void ScanInOrder(ByteSource& source, const ScanControl& control, std::size_t blockSize, Feed feed, Finish finish)
{
    const std::unique_ptr<char[]> buffer(new char[blockSize]);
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
            dataEnded = feed(std::string_view(buffer.get(), got));
        if (control.progress) {
            const ByteSource::ReadProgress progress = source.Progress();
            control.progress(progress.done >= 0 ? ScanProgress{progress.done, progress.total}
                                                : ScanProgress{taken, source.Size()});
        }
        if (dataEnded && !source.ChecksAtEnd())
            return;
    }
    if (!dataEnded)
        finish();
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

enum class RangeState { NotRead, Read, DataEnded };

// The bytes of the file a range holds: [begin, end), or from begin to the end
// of the file for the last.
struct ScanRange {
    std::size_t index;
    std::int64_t begin;
    std::int64_t end;
    bool last;
};

// Reads a regular file in ranges on several threads, each range into a result
// of its own, and hands the results to the job in file order once every
// thread has ended. The job says what a range's result is and how it is read
// and taken:
//   Result Fresh();
//   RangeState Read(RangeScan& scan, ByteSource& reader, const ScanRange& range, char* buffer, Result& result);
//   void Take(Result& result, const ScanRange& range, ByteSource& source);
template <class Job>
class RangeScan {
public:
    using Result = typename Job::Result;
    using Range = ScanRange;

    RangeScan(ByteSource& source, Job& job, const ScanControl& control, const RangePlan& plan,
              std::size_t blockSize)
        : source_(source), job_(job), control_(control), plan_(plan), blockSize_(blockSize),
          outcomes_(plan.ranges), limit_(plan.ranges)
    {
    }

    void Run()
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
        for (std::size_t index = 0; index < outcomes_.size(); ++index) {
            Outcome& outcome = outcomes_[index];
            if (outcome.state == RangeState::NotRead)
                throw ScanCancelled();  // the only way a range the data needs stays unread
            if (outcome.error)
                std::rethrow_exception(outcome.error);
            job_.Take(*outcome.result, RangeOf(index), source_);
            if (outcome.state == RangeState::DataEnded)
                return;
        }
    }

    std::size_t BlockSize() const noexcept { return blockSize_; }

    // Whether range index still matters: no earlier range ended the data or
    // failed, and nobody asked the scan to stop.
    bool Wanted(std::size_t index) const noexcept
    {
        return index < limit_.load(std::memory_order_relaxed) && !control_.stop.stop_requested();
    }

    void ReportProgress(std::size_t got)
    {
        const std::int64_t done = taken_.fetch_add(static_cast<std::int64_t>(got), std::memory_order_relaxed) +
                                  static_cast<std::int64_t>(got);
        if (control_.progress)
            control_.progress(ScanProgress{done, source_.Size()});
    }

private:
    struct Outcome {
        RangeState state = RangeState::NotRead;
        std::optional<Result> result;
        std::exception_ptr error;  // set when a read of the range failed
    };

    Range RangeOf(std::size_t index) const noexcept
    {
        const std::int64_t begin = static_cast<std::int64_t>(index) * plan_.rangeSize;
        // The last range reads until the source gives no more (a file: what it
        // held when opened, or less if it has shrunk since), as a reading in
        // order does.
        return Range{index, begin, begin + plan_.rangeSize, index + 1 == plan_.ranges};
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
                outcome.result.emplace(job_.Fresh());
                outcome.state = job_.Read(*this, reader, RangeOf(index), buffer.get(), *outcome.result);
            } catch (...) {
                outcome.error = std::current_exception();
                outcome.state = RangeState::Read;
            }
            if (outcome.error || outcome.state == RangeState::DataEnded)
                LowerLimit(index + 1);
        }
    }

    ByteSource& source_;
    Job& job_;
    const ScanControl& control_;
    const RangePlan plan_;
    const std::size_t blockSize_;
    std::vector<Outcome> outcomes_;            // one per range; each written by the one thread that reads it
    std::atomic<std::size_t> next_{0};         // the range the next idle thread takes
    std::atomic<std::size_t> limit_;           // ranges from here on are not needed
    std::atomic<std::int64_t> taken_{0};       // bytes all threads have read
};

// The date lines of each range, into an accumulator of its own made from model.
class DateLineRanges {
public:
    using Scan = RangeScan<DateLineRanges>;
    using Result = std::unique_ptr<DateLineAccumulator>;

    DateLineRanges(const DateLineAccumulator& model, DateLineAccumulator& into) : model_(model), into_(into) {}

    std::unique_ptr<DateLineAccumulator> Fresh() const { return model_.Fresh(); }

    // Feeds the date lines that start in range to into, in order; the last of
    // them may run on into the next range. NotRead when the range stopped
    // mattering while it was read.
    RangeState Read(Scan& scan, ByteSource& source, const ScanRange& range, char* buffer,
                    std::unique_ptr<DateLineAccumulator>& result)
    {
        DateLineAccumulator& into = *result;
        bool atLineStart = true;
        if (range.begin > 0) {
            char before;
            if (source.ReadAt(&before, 1, range.begin - 1) == 0)
                return RangeState::DataEnded;  // the file has shrunk since it was opened
            atLineStart = IsLineEnd(before);
        }
        DateLineFinder finder(into, atLineStart);
        const std::size_t blockSize = scan.BlockSize();
        for (std::int64_t at = range.begin; range.last || at < range.end;) {
            if (!scan.Wanted(range.index))
                return RangeState::NotRead;
            const std::size_t want = range.last || range.end - at >= static_cast<std::int64_t>(blockSize)
                                         ? blockSize
                                         : static_cast<std::size_t>(range.end - at);
            const std::size_t got = source.ReadAt(buffer, want, at);
            if (got == 0) {
                finder.Finish(into);
                return RangeState::DataEnded;
            }
            at += static_cast<std::int64_t>(got);
            scan.ReportProgress(got);
            if (finder.Feed(std::string_view(buffer, got), into))
                return RangeState::DataEnded;
        }
        if (finder.Pending())
            finder.FinishWith(ReadFollowing(source, range.end), into);
        return RangeState::Read;
    }

    void Take(std::unique_ptr<DateLineAccumulator>& result, const ScanRange&, ByteSource&) { into_.Merge(*result); }

private:
    // Up to a head's worth of the bytes from offset on, cut at the data's end.
    std::string ReadFollowing(ByteSource& source, std::int64_t offset) const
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

    const DateLineAccumulator& model_;  // what each range's accumulator is made from
    DateLineAccumulator& into_;
};

// Counts every post a range finds, but those of before: copies within the
// range and of earlier ranges are told once the range is read (see
// PostRanges). Keeps the Message-IDs' hashes in a plain list, which costs a
// range no table to grow.
class RangePostCounter final : public PostSink {
public:
    RangePostCounter(DateLineAccumulator& into, const PostIds* before, std::vector<std::uint64_t>& ids) noexcept
        : into_(into), before_(before), ids_(ids)
    {
    }

    void Found(std::string_view date, std::string_view messageId) override
    {
        const std::uint64_t id = MessageIdHash(messageId);
        if (id != 0 && before_ && before_->Contains(id)) {
            ++notes.copies;
            return;
        }
        if (id != 0)
            ids_.push_back(id);
        if (date.empty())
            ++notes.withoutDate;
        into_.AddPost(date, id);
    }

    SourceNotes notes;

private:
    DateLineAccumulator& into_;
    const PostIds* before_;
    std::vector<std::uint64_t>& ids_;
};

// The posts of each range: those whose message starts in it, each range with
// an accumulator and a list of Message-IDs of its own, copies of posts
// counted before the scan (before) left out. Taken in order, a range that
// holds a copy of a post of its own or of an earlier range (rare: its list,
// sorted, holds a hash twice or one the earlier ranges' list holds) is read
// again, in order, to leave out exactly the copies a reading in order leaves
// out; the first in file order counts.
class PostRanges {
public:
    using Scan = RangeScan<PostRanges>;

    struct Result {
        std::unique_ptr<DateLineAccumulator> lines;
        std::vector<std::uint64_t> ids;  // of the posts counted, sorted once read
        bool copies = false;             // ids holds a hash twice
        SourceNotes notes;
    };

    // before: the posts counted before the scan, or null.
    PostRanges(const DateLineAccumulator& model, DateLineAccumulator& into, const PostIds* before,
               MessageLayout layout)
        : model_(model), into_(into), before_(before), layout_(layout)
    {
    }

    Result Fresh() const { return Result{model_.Fresh(), {}, false, {}}; }

    RangeState Read(Scan& scan, ByteSource& source, const ScanRange& range, char* buffer, Result& result)
    {
        // A post takes a kilobyte or more: room for them all, seldom moved.
        result.ids.reserve(static_cast<std::size_t>((range.end - range.begin) / 1024));
        RangePostCounter counter(*result.lines, before_, result.ids);
        const RangeState state = ReadPosts(
            source, range, buffer, scan.BlockSize(), counter, [&] { return scan.Wanted(range.index); },
            [&](std::size_t got) { scan.ReportProgress(got); });
        result.notes = counter.notes;
        SortHashes(result.ids);
        result.copies = std::adjacent_find(result.ids.begin(), result.ids.end()) != result.ids.end();
        return state;
    }

    void Take(Result& result, const ScanRange& range, ByteSource& source)
    {
        const bool copies = result.copies || std::any_of(counted_.begin(), counted_.end(), [&](const auto& earlier) {
                                return SharesAny(earlier, result.ids);
                            });
        if (!copies) {
            counted_.push_back(std::move(result.ids));
            into_.Merge(*result.lines);
            Add(result.notes);
            return;
        }
        PostIds seen;
        InsertCounted(seen);
        const std::unique_ptr<DateLineAccumulator> again = model_.Fresh();
        PostCounter counter(*again, before_, seen);
        const std::unique_ptr<char[]> buffer(new char[kAgainBlockSize]);
        ReadPosts(source, range, buffer.get(), kAgainBlockSize, counter, [] { return true; }, [](std::size_t) {});
        into_.Merge(*again);
        Add(counter.notes);
        std::vector<std::uint64_t> all;
        all.reserve(seen.Size());
        seen.ForEach([&](std::uint64_t id) { all.push_back(id); });
        std::sort(all.begin(), all.end());
        counted_.clear();
        counted_.push_back(std::move(all));
    }

    const SourceNotes& Notes() const noexcept { return notes_; }

    // Adds the Message-IDs' hashes of the posts of the ranges taken to ids.
    void InsertCounted(PostIds& ids) const
    {
        std::size_t size = ids.Size();
        for (const auto& range : counted_)
            size += range.size();
        ids.Reserve(size);
        for (const auto& range : counted_)
            ids.InsertSorted(range);
    }

private:
    static constexpr std::size_t kAgainBlockSize = ScanLayout::kDefaultBlockSize;

    // Whether the sorted lists a and b share a hash.
    static bool SharesAny(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) noexcept
    {
        auto i = a.begin();
        auto j = b.begin();
        while (i != a.end() && j != b.end()) {
            if (*i < *j)
                ++i;
            else if (*j < *i)
                ++j;
            else
                return true;
        }
        return false;
    }

    // Hands the messages that start in range to sink, reading on past its end
    // to the end of the last one's header. NotRead when wanted() says the
    // range stopped mattering.
    template <class Wanted, class Progress>
    RangeState ReadPosts(ByteSource& source, const ScanRange& range, char* buffer, std::size_t blockSize,
                         PostSink& sink, Wanted wanted, Progress progress) const
    {
        const std::int64_t firstFed = std::max<std::int64_t>(0, range.begin - PostFinder::kContextBefore);
        PostFinder finder(layout_, firstFed, range.begin, range.last ? INT64_MAX : range.end);
        std::int64_t at = firstFed;
        while (range.last || at < range.end) {
            if (!wanted())
                return RangeState::NotRead;
            const std::size_t want = range.last || range.end - at >= static_cast<std::int64_t>(blockSize)
                                         ? blockSize
                                         : static_cast<std::size_t>(range.end - at);
            const std::size_t got = source.ReadAt(buffer, want, at);
            if (got == 0) {
                // The file ends here, or has shrunk since it was opened.
                finder.Finish(sink);
                return RangeState::DataEnded;
            }
            const std::int64_t from = std::max(at, range.begin);
            at += static_cast<std::int64_t>(got);
            if (at > from)
                progress(static_cast<std::size_t>(at - from));
            if (finder.Feed(std::string_view(buffer, got), sink))
                return RangeState::DataEnded;
        }
        // A Ctrl+Z past the range's end ends the header there; the next range
        // finds that the data ends.
        while (finder.NeedsMore()) {
            const std::size_t got = source.ReadAt(buffer, blockSize, at);
            if (got == 0) {
                finder.Finish(sink);
                break;
            }
            at += static_cast<std::int64_t>(got);
            if (finder.Feed(std::string_view(buffer, got), sink))
                break;
        }
        return RangeState::Read;
    }

    void Add(const SourceNotes& notes) noexcept
    {
        notes_.withoutDate += notes.withoutDate;
        notes_.copies += notes.copies;
    }

    const DateLineAccumulator& model_;
    DateLineAccumulator& into_;
    const PostIds* before_;
    const MessageLayout layout_;
    std::vector<std::vector<std::uint64_t>> counted_;  // the hashes of the ranges taken, each range's sorted
    SourceNotes notes_;  // of the ranges taken
};

// How an export's messages are told apart, from its first bytes.
MessageLayout LayoutOf(ByteSource& source)
{
    char first[5];
    std::size_t got = 0;
    while (got < sizeof first) {
        const std::size_t n = source.ReadAt(first + got, sizeof first - got, static_cast<std::int64_t>(got));
        if (n == 0)
            break;
        got += n;
    }
    return std::string_view(first, got) == "From " ? MessageLayout::Mbox : MessageLayout::Export;
}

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
            DateLineRanges job(accumulator, accumulator);
            RangeScan<DateLineRanges>(source, job, control, plan, blockSize).Run();
            return;
        }
    }
    DateLineFinder finder(accumulator);
    ScanInOrder(
        source, control, blockSize, [&](std::string_view block) { return finder.Feed(block, accumulator); },
        [&] { finder.Finish(accumulator); });
}

void ScanDateLines(ByteSource& source, DateLineAccumulator& accumulator, const ScanControl& control)
{
    ScanDateLines(source, accumulator, control, ScanLayout{});
}

SourceNotes ScanPosts(ByteSource& source, DateLineAccumulator& accumulator, const ScanControl& control,
                      const ScanLayout& layout)
{
    PostIds scanOwn;
    PostIds& ids = control.posts ? *control.posts : scanOwn;
    const std::size_t blockSize = std::max<std::size_t>(layout.blockSize, 1);
    if (source.CanReadAt()) {
        ScanLayout chosen = layout;
        chosen.blockSize = blockSize;
        const RangePlan plan = PlanRanges(source.Size(), chosen);
        if (plan.ranges >= 2) {
            PostRanges job(accumulator, accumulator, control.posts, LayoutOf(source));
            RangeScan<PostRanges>(source, job, control, plan, blockSize).Run();
            if (control.posts)
                job.InsertCounted(*control.posts);
            return job.Notes();
        }
    }
    PostCounter counter(accumulator, nullptr, ids);
    PostFinder finder(MessageLayout::Unknown);
    ScanInOrder(
        source, control, blockSize, [&](std::string_view block) { return finder.Feed(block, counter); },
        [&] { finder.Finish(counter); });
    return counter.notes;
}

SourceNotes ScanPosts(ByteSource& source, DateLineAccumulator& accumulator, const ScanControl& control)
{
    return ScanPosts(source, accumulator, control, ScanLayout{});
}
