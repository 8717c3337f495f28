#include "MessageFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "Ascii.h"
#include "Compression.h"
#include "DateLineFinder.h"
#include "EInOutError.h"
#include "FileSource.h"
#include "LineSearch.h"
#include "MessageRing.h"
#include "PostCounter.h"
#include "PostFinder.h"
#include "PostIds.h"
#include "PrintableText.h"
#include "UsableCpus.h"

namespace {

// A message up to this size is read with one read; a larger one a block at a
// time. Either way a reader holds one such buffer, whatever the folder holds.
constexpr std::size_t kBlockSize = 256 * 1024;
// Consecutive messages a reader takes at a time: enough that taking a batch
// and merging its result cost little beside opening and reading its messages.
constexpr std::size_t kBatch = 64;
// Readers per CPU without io_uring: a message that is not in memory keeps its
// reader waiting for the disk, and the others go on meanwhile. Through
// io_uring a reader has kRingDepth messages on their way at once.
constexpr unsigned kReadersPerCpu = 2;
constexpr unsigned kMaxReaders = 8;
constexpr unsigned kRingDepth = 16;
// Most messages fit whole; a larger one is read again with plain calls.
constexpr std::size_t kRingSlotSize = 64 * 1024;
// Batches a reader may run ahead of the merge, so that one slow message
// holds up no more than this many results.
constexpr std::size_t kBatchesAheadPerReader = 4;
// Bytes getdents64 is given per call: a folder of 100,000 messages is listed
// in a few dozen calls.
constexpr std::size_t kListingBuffer = 256 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return fd_; }

private:
    int fd_;  // -1: none
};

bool IsNumber(std::string_view name) noexcept
{
    return !name.empty() && std::all_of(name.begin(), name.end(), IsDigit);
}

// The run of digits, or of other bytes, that text begins with.
std::string_view Run(std::string_view text) noexcept
{
    const bool digits = IsDigit(text.front());
    std::size_t size = 1;
    while (size < text.size() && IsDigit(text[size]) == digits)
        ++size;
    return text.substr(0, size);
}

// Names in the order of their numbers: runs of digits compare as the numbers
// they write, however many digits (so that a Maildir's "999999999.M1" comes
// before its "1000000000.M2", and MH's 9 before 10), before any other byte;
// other runs byte by byte; names equal so far, byte by byte.
bool NameBefore(std::string_view a, std::string_view b) noexcept
{
    const std::string_view wholeA = a;
    const std::string_view wholeB = b;
    while (!a.empty() && !b.empty()) {
        const std::string_view runA = Run(a);
        const std::string_view runB = Run(b);
        const bool digitsA = IsDigit(runA.front());
        if (digitsA != IsDigit(runB.front()))
            return digitsA;
        if (digitsA) {
            const std::string_view numberA = runA.substr(std::min(runA.find_first_not_of('0'), runA.size()));
            const std::string_view numberB = runB.substr(std::min(runB.find_first_not_of('0'), runB.size()));
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (numberA != numberB)
                return numberA < numberB;
        } else if (runA != runB) {
            // Compare up to the shorter run's end; a run that ends first comes first.
            return runA < runB;
        }
        a.remove_prefix(runA.size());
        b.remove_prefix(runB.size());
    }
    if (a.empty() != b.empty())
        return a.empty();
    return wholeA < wholeB;  // "011" and "11"
}

// What only an MH or news spool folder holds besides its messages: MH's list
// of sequences and its removed messages, a spool's overview.
bool MarksMessageFolder(std::string_view name) noexcept
{
    return name == ".mh_sequences" || name == ".overview" || (name.size() > 1 && name[0] == ',' && IsNumber(name.substr(1)));
}

// The folders listed and the names of their messages, in the order read.
struct Listing {
    struct Folder {
        Descriptor fd;     // open on the folder, which its messages are opened relative to
        std::string name;  // as given ("Maildir/cur"), for errors
    };
    struct Message {
        std::size_t name;  // where its name starts in names, ended by a NUL
        std::uint32_t size;
        std::uint32_t folder;  // index in folders
    };

    std::vector<Folder> folders;
    std::string names;
    std::vector<Message> messages;

    const char* Name(const Message& message) const noexcept { return names.data() + message.name; }
    std::string_view NameView(const Message& message) const noexcept { return {Name(message), message.size}; }
    std::string Path(const Message& message) const { return folders[message.folder].name + "/" + Name(message); }
};

Descriptor OpenFolder(int at, const std::string& path, const std::string& name)
{
    const int fd = ::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw EInOutError(IoCodeFromErrno(errno, name), name);
    return Descriptor(fd);
}

// Whether name, an entry of the folder open on fd of type type (as the
// listing gives it), is a regular file, or a symbolic link to one.
bool IsRegularFile(int fd, const char* name, unsigned char type)
{
    if (type == DT_REG)
        return true;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return false;
    struct stat status {};
    return ::fstatat(fd, name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

// What the listing of one folder found besides its messages.
struct Found {
    bool anything = false;  // an entry besides . and ..
    bool marker = false;    // an entry that MarksMessageFolder
};

// Adds the messages of the folder listing.folders[index] to listing: every
// regular file not named with a dot at its start, or with numbersOnly those
// named by a number.
Found ListFolder(Listing& listing, std::uint32_t index, bool numbersOnly)
{
    const int fd = listing.folders[index].fd.get();
    const std::string& folderName = listing.folders[index].name;
    const std::unique_ptr<char[]> buffer(new char[kListingBuffer]);
    Found found;
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer.get(), kListingBuffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError(IoCodeFromErrno(errno, folderName), folderName);
        }
        if (got == 0)
            return found;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + at);
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            found.anything = true;
            if (name.front() == '.' || (numbersOnly && !IsNumber(name))) {
                found.marker = found.marker || MarksMessageFolder(name);
                continue;
            }
            if (!IsRegularFile(fd, entry->d_name, entry->d_type))
                continue;
            if (name.size() > UINT32_MAX)
                continue;  // no system allows such a name
            listing.messages.push_back({listing.names.size(), static_cast<std::uint32_t>(name.size()), index});
            listing.names.append(name);
            listing.names.push_back('\0');
        }
    }
}

Listing ListMessages(const std::string& folder)
{
    Listing listing;
    listing.folders.push_back({OpenFolder(AT_FDCWD, folder, folder), folder});
    const int top = listing.folders[0].fd.get();
    struct stat status {};
    const auto isFolder = [&](const char* name) {
        return ::fstatat(top, name, &status, 0) == 0 && S_ISDIR(status.st_mode);
    };
    if (isFolder("cur") && isFolder("new")) {
        for (const char* sub : {"cur", "new"}) {
            const std::string name = folder + "/" + sub;
            listing.folders.push_back({OpenFolder(top, sub, name), name});
            ListFolder(listing, static_cast<std::uint32_t>(listing.folders.size() - 1), false);
        }
    } else {
        const Found found = ListFolder(listing, 0, true);
        if (listing.messages.empty() && found.anything && !found.marker)
            throw NotAMessageFolder(folder);
    }
    std::sort(listing.messages.begin(), listing.messages.end(),
              [&](const Listing::Message& a, const Listing::Message& b) {
                  return NameBefore(listing.NameView(a), listing.NameView(b));
              });
    listing.names.shrink_to_fit();
    listing.messages.shrink_to_fit();
    return listing;
}

// Reads up to size bytes from fd into buffer, as many as there are: fewer
// only where the file ends. Throws the EInOutError of a failed read.
std::size_t ReadUpTo(int fd, char* buffer, std::size_t size, const Listing& listing, const Listing::Message& message)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::string path = listing.Path(message);
            throw EInOutError(IoCodeFromErrno(errno, path), path);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// A message file open for the decompressor: read from its start to the size
// it had when it was opened.
class MessageFile final : public ByteSource {
public:
    MessageFile(Descriptor fd, std::int64_t size, std::string path) noexcept
        : fd_(std::move(fd)), size_(size), path_(std::move(path))
    {
    }

    std::size_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t got = ReadAt(buffer, size, offset_);
        offset_ += static_cast<std::int64_t>(got);
        return got;
    }

    std::int64_t Size() const override { return size_; }
    ReadProgress Progress() const override { return {offset_, size_}; }
    bool CanReadAt() const override { return true; }

    std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) override
    {
        if (offset >= size_)
            return 0;
        size = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), size_ - offset));
        for (;;) {
            const ssize_t n = ::pread(fd_.get(), buffer, size, offset);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                throw EInOutError(IoCodeFromErrno(errno, path_), path_);
        }
    }

private:
    Descriptor fd_;
    std::int64_t size_;         // what it held when opened: nothing past it is read
    std::int64_t offset_ = 0;   // where Read goes on
    std::string path_;          // what its errors name
};

// The result of one batch of messages.
struct Outcome {
    enum class State : std::uint8_t {
        Running,    // a reader has it
        Read,       // result holds its date lines
        DataEnded,  // result holds its date lines, and the data ended in it (a Ctrl+Z)
        Failed,     // error says why: a message could not be read, or the scan was asked to stop
    };
    State state = State::Running;
    std::unique_ptr<DateLineAccumulator> result;
    std::exception_ptr error;
    // Counting posts: the Message-IDs of those counted, and what was not counted.
    PostIds ids;
    SourceNotes notes;
};

// Where a batch's messages go, one after another: to a finder of date lines
// (as one export of them), or of posts (a message per file).
class BatchFeed {
public:
    virtual ~BatchFeed() = default;
    // A message begins.
    virtual void Begin() = 0;
    // Its next bytes; true when a Ctrl+Z has ended the data.
    virtual bool Feed(std::string_view bytes) = 0;
    // The data has ended.
    virtual void Finish() = 0;
    // The batch has ended, before the data has: a date line it cut short
    // takes the bytes that follow, up to size of them (Following).
    virtual std::size_t WantsFollowing() const = 0;
    virtual void FinishWith(std::string_view following) = 0;
};

class DateLineFeed final : public BatchFeed {
public:
    explicit DateLineFeed(DateLineAccumulator& into) : into_(into), finder_(into) {}
    void Begin() override {}
    bool Feed(std::string_view bytes) override { return finder_.Feed(bytes, into_); }
    void Finish() override { finder_.Finish(into_); }
    std::size_t WantsFollowing() const override { return finder_.Pending() ? into_.HeadSize() : 0; }
    void FinishWith(std::string_view following) override { finder_.FinishWith(following, into_); }

private:
    DateLineAccumulator& into_;
    DateLineFinder finder_;
};

class PostFeed final : public BatchFeed {
public:
    PostFeed(DateLineAccumulator& into, const PostIds* before, PostIds& own, SourceNotes& notes)
        : counter_(into, before, own), notes_(notes)
    {
    }
    ~PostFeed() override
    {
        notes_.withoutDate += counter_.notes.withoutDate;
        notes_.copies += counter_.notes.copies;
    }
    void Begin() override { finder_.StartMessage(counter_); }
    bool Feed(std::string_view bytes) override { return finder_.Feed(bytes, counter_); }
    void Finish() override { finder_.Finish(counter_); }
    std::size_t WantsFollowing() const override { return 0; }
    void FinishWith(std::string_view) override { finder_.Finish(counter_); }

private:
    PostCounter counter_;
    PostFinder finder_{MessageLayout::PerFile};
    SourceNotes& notes_;
};

// One scan of a listed folder: readers take batches of consecutive messages,
// each reads its batch into an accumulator of its own, and the results are
// merged in the order of the batches as they come in.
class FolderScan {
public:
    FolderScan(const Listing& listing, const FolderReading& reading, DateLineAccumulator& into,
               const ScanControl& control)
        : listing_(listing), into_(into), control_(control), posts_(control.what == Counted::Posts),
          before_(control.posts),
          batchSize_(reading.batch != 0 ? reading.batch : kBatch),
          blockSize_(reading.blockSize != 0 ? reading.blockSize : kBlockSize),
          batches_((listing.messages.size() + batchSize_ - 1) / batchSize_)
    {
        if (reading.ring)
            ring_ = MessageRing::Make(kRingDepth, RingSlotSize());
        unsigned readers = reading.readers;
        if (readers == 0)
            readers = std::min(UsableCpus() * (ring_ ? 1 : kReadersPerCpu), kMaxReaders);
        readers_ = static_cast<unsigned>(std::clamp<std::size_t>(batches_, 1, readers));
        outcomes_.resize(std::max<std::size_t>(1, readers_ * kBatchesAheadPerReader));
    }

    // What the scan tells of the folder: counting posts, those without a
    // Date field and the copies.
    const SourceNotes& Notes() const noexcept { return notes_; }

    void Run()
    {
        if (batches_ == 0) {
            // A folder without messages is an export without bytes.
            if (control_.stop.stop_requested())
                throw ScanCancelled();
            DateLineFinder(into_).Finish(into_);
            return;
        }
        {
            std::vector<std::jthread> helpers;
            try {
                while (helpers.size() + 1 < readers_)
                    helpers.emplace_back([this] {
                        std::unique_ptr<MessageRing> ring;
                        if (ring_) {
                            try {
                                ring = MessageRing::Make(kRingDepth, RingSlotSize());
                            } catch (...) {
                                // Plain reads only make the scan slower.
                            }
                        }
                        Work(ring);
                    });
            } catch (...) {
                // Fewer readers only make the scan slower.
            }
            Work(ring_);
        }
        if (failure_)
            std::rethrow_exception(failure_);
        if (!dataEnded_ && merged_ < batches_)
            throw ScanCancelled();  // the only way a batch the data needs stays unread
        if (before_)
            before_->InsertAll(scanIds_);
    }

private:
    using State = Outcome::State;

    // Takes batches and reads them until none is left or the scan has ended;
    // through ring where there is one.
    void Work(std::unique_ptr<MessageRing>& ring) noexcept
    {
        std::unique_ptr<char[]> buffer;
        for (;;) {
            std::size_t batch;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return ended_ || next_ >= batches_ || next_ < merged_ + outcomes_.size(); });
                if (ended_ || next_ >= batches_)
                    return;
                batch = next_++;
            }
            Outcome outcome;
            try {
                if (!buffer)
                    buffer.reset(new char[FirstRead()]);
                outcome.result = into_.Fresh();
                const std::unique_ptr<BatchFeed> feed = MakeFeed(*outcome.result, before_, outcome.ids, outcome.notes);
                outcome.state = ReadBatch(batch, buffer.get(), *feed, ring);
            } catch (...) {
                outcome.state = State::Failed;
                outcome.error = std::current_exception();
            }
            if (outcome.state != State::Read)
                LowerLimit(batch + 1);
            std::int64_t merged;
            {
                const std::lock_guard lock(mutex_);
                outcomes_[batch % outcomes_.size()] = std::move(outcome);
                MergeReady();
                merged = mergedMessages_;
            }
            changed_.notify_all();
            if (control_.progress) {
                try {
                    control_.progress(ScanProgress{merged, static_cast<std::int64_t>(listing_.messages.size()),
                                                   ScanProgress::Unit::Messages});
                } catch (...) {
                    const std::lock_guard lock(mutex_);
                    if (!ended_) {
                        failure_ = std::current_exception();
                        ended_ = true;
                    }
                }
            }
        }
    }

    // Merges the results that have come in, in order. Under mutex_.
    void MergeReady() noexcept
    {
        while (!ended_ && merged_ < batches_) {
            Outcome& outcome = outcomes_[merged_ % outcomes_.size()];
            if (outcome.state == State::Running)
                return;
            if (outcome.state == State::Failed) {
                failure_ = outcome.error;
                ended_ = true;
                return;
            }
            try {
                if (posts_ && scanIds_.SharesAny(outcome.ids)) {
                    // A copy of a post of an earlier batch: read again, in order, so
                    // that exactly the copies a reading in order leaves out are left out.
                    outcome = CountAgain(merged_);
                } else if (posts_) {
                    scanIds_.InsertAll(outcome.ids);
                }
                into_.Merge(*outcome.result);
                notes_.withoutDate += outcome.notes.withoutDate;
                notes_.copies += outcome.notes.copies;
            } catch (...) {
                failure_ = std::current_exception();
                ended_ = true;
                return;
            }
            const bool ended = outcome.state == State::DataEnded;
            outcome = Outcome();
            ++merged_;
            mergedMessages_ = static_cast<std::int64_t>(std::min(merged_ * batchSize_, listing_.messages.size()));
            if (ended) {
                dataEnded_ = true;
                ended_ = true;
            }
        }
    }

    std::size_t FirstRead() const noexcept { return std::max(blockSize_, kCompressionMagicSize); }
    std::size_t RingSlotSize() const noexcept { return std::min(kRingSlotSize, FirstRead()); }

    // Whether batch still matters: no earlier batch ended the data or failed.
    bool Wanted(std::size_t batch) const noexcept { return batch < limit_.load(std::memory_order_relaxed); }

    // Marks the batches from batch on as not needed.
    void LowerLimit(std::size_t batch) noexcept
    {
        std::size_t current = limit_.load();
        while (batch < current && !limit_.compare_exchange_weak(current, batch)) {
        }
    }

    // The finder a batch's messages go to, counting into into; counting
    // posts, copies of before's and own's left out, own taking those counted.
    std::unique_ptr<BatchFeed> MakeFeed(DateLineAccumulator& into, const PostIds* before, PostIds& own,
                                        SourceNotes& notes) const
    {
        if (posts_)
            return std::make_unique<PostFeed>(into, before, own, notes);
        return std::make_unique<DateLineFeed>(into);
    }

    // Batch read again, with plain calls, its copies of posts before it left
    // out. Under mutex_, once the batches before it are merged.
    Outcome CountAgain(std::size_t batch)
    {
        Outcome again;
        again.result = into_.Fresh();
        const std::unique_ptr<char[]> buffer(new char[FirstRead()]);
        std::unique_ptr<MessageRing> noRing;
        {
            const std::unique_ptr<BatchFeed> feed = MakeFeed(*again.result, before_, scanIds_, again.notes);
            again.state = ReadBatch(batch, buffer.get(), *feed, noRing);
        }
        return again;
    }

    // Feeds the date lines of batch's messages to feed, in order. Throws
    // ScanCancelled when the batch stopped mattering while it was read, which
    // is only ever merged when the scan was asked to stop.
    State ReadBatch(std::size_t batch, char* buffer, BatchFeed& finder, std::unique_ptr<MessageRing>& ring)
    {
        const std::size_t begin = batch * batchSize_;
        const std::size_t end = std::min(begin + batchSize_, listing_.messages.size());
        // Messages started and not taken are waited for however the batch
        // ends, so that the ring's buffers are free for the next.
        struct Drained {
            std::unique_ptr<MessageRing>& ring;
            ~Drained()
            {
                if (ring && !ring->Drain())
                    ring.reset();
            }
        } drained{ring};
        std::size_t started = begin;
        for (std::size_t index = begin; index < end; ++index) {
            if (control_.stop.stop_requested() || !Wanted(batch))
                throw ScanCancelled();
            const Listing::Message& message = listing_.messages[index];
            std::optional<MessageRing::Result> result;
            if (ring) {
                for (; started < end && ring->CanStart(); ++started) {
                    const Listing::Message& next = listing_.messages[started];
                    ring->Start(listing_.folders[next.folder].fd.get(), listing_.Name(next));
                }
                result = ring->Take();
                if (!result)
                    ring.reset();  // this message and those after it are read plainly
            }
            if (result ? ReadRingResult(message, *result, buffer, finder) : ReadMessage(message, buffer, finder))
                return State::DataEnded;
        }
        if (end == listing_.messages.size())
            finder.Finish();
        else if (const std::size_t wanted = finder.WantsFollowing())
            finder.FinishWith(Following(end, wanted));
        else
            finder.FinishWith({});
        return State::Read;
    }

    // Opens message, with its size in size; no descriptor when it has gone
    // or is no longer a regular file.
    Descriptor Open(const Listing::Message& message, std::int64_t& size) const
    {
        const int folder = listing_.folders[message.folder].fd.get();
        Descriptor fd(::openat(folder, listing_.Name(message), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (fd.get() < 0) {
            if (errno == ENOENT)
                return fd;
            const std::string path = listing_.Path(message);
            throw EInOutError(IoCodeFromErrno(errno, path), path);
        }
        struct stat status {};
        if (::fstat(fd.get(), &status) != 0) {
            const std::string path = listing_.Path(message);
            throw EInOutError(IoCodeFromErrno(errno, path), path);
        }
        if (!S_ISREG(status.st_mode))
            return Descriptor();
        size = status.st_size;
        return fd;
    }

    // Feeds message's bytes to finder, then a line end if its last line has
    // none. Returns whether the data ended in it (a Ctrl+Z).
    bool ReadMessage(const Listing::Message& message, char* buffer, BatchFeed& finder)
    {
        std::int64_t size = 0;
        Descriptor fd = Open(message, size);
        if (fd.get() < 0 || size == 0)
            return false;
        // The first read takes enough to tell a compressed message, however small the blocks.
        std::size_t got = ReadUpTo(fd.get(), buffer, static_cast<std::size_t>(std::min<std::int64_t>(size, FirstRead())),
                                   listing_, message);
        if (got == 0)
            return false;
        if (DetectCompression(std::string_view(buffer, std::min(got, kCompressionMagicSize))) != Compression::None) {
            const std::string path = listing_.Path(message);
            const std::unique_ptr<ByteSource> bytes =
                Decompressed(std::make_unique<MessageFile>(std::move(fd), size, path), path);
            return ReadStream(*bytes, buffer, finder);
        }
        finder.Begin();
        std::int64_t taken = 0;
        for (;;) {
            if (finder.Feed(std::string_view(buffer, got)))
                return true;
            taken += static_cast<std::int64_t>(got);
            const char last = buffer[got - 1];
            if (taken < size) {
                if (control_.stop.stop_requested())
                    throw ScanCancelled();
                got = ReadUpTo(fd.get(), buffer, static_cast<std::size_t>(std::min<std::int64_t>(size - taken, blockSize_)),
                               listing_, message);
                if (got > 0)
                    continue;
            }
            if (!IsLineEnd(last))
                finder.Feed("\n");
            return false;
        }
    }

    // ReadMessage for a message that the ring has read: what it read where
    // that is the whole message, plainly read again where it is not (a large
    // or compressed one, one that is not a regular file any more, a failure,
    // which a plain read names).
    bool ReadRingResult(const Listing::Message& message, const MessageRing::Result& result, char* buffer,
                        BatchFeed& finder)
    {
        if (result.openError == ENOENT)
            return false;
        const std::string_view bytes = result.bytes;
        if (result.openError != 0 || result.readError != 0 || !result.whole ||
            DetectCompression(bytes.substr(0, kCompressionMagicSize)) != Compression::None)
            return ReadMessage(message, buffer, finder);
        if (bytes.empty())
            return false;
        finder.Begin();
        if (finder.Feed(bytes))
            return true;
        if (!IsLineEnd(bytes.back()))
            finder.Feed("\n");
        return false;
    }

    // ReadMessage for a compressed message: read to its end, so that damage
    // anywhere fails the scan, even past a Ctrl+Z.
    bool ReadStream(ByteSource& bytes, char* buffer, BatchFeed& finder) const
    {
        bool dataEnded = false;
        bool begun = false;
        char last = '\n';
        for (;;) {
            if (control_.stop.stop_requested())
                throw ScanCancelled();
            const std::size_t got = bytes.Read(buffer, blockSize_);
            if (got == 0)
                break;
            if (!begun) {
                // An empty message is none, as an empty file is.
                finder.Begin();
                begun = true;
            }
            if (!dataEnded) {
                dataEnded = finder.Feed(std::string_view(buffer, got));
                last = buffer[got - 1];
            }
        }
        if (!dataEnded && !IsLineEnd(last))
            finder.Feed("\n");
        return dataEnded;
    }

    // Up to size of the bytes of the data that follow the messages before
    // index, cut at the data's end, for a date line that a batch's end cut
    // short. A message that cannot be read gives no more: its batch fails.
    std::string Following(std::size_t index, std::size_t size) const
    {
        std::string following;
        for (; index < listing_.messages.size() && following.size() < size; ++index) {
            const Listing::Message& message = listing_.messages[index];
            try {
                std::int64_t fileSize = 0;
                Descriptor fd = Open(message, fileSize);
                if (fd.get() < 0 || fileSize == 0)
                    continue;
                const std::string path = listing_.Path(message);
                const std::unique_ptr<ByteSource> bytes =
                    Decompressed(std::make_unique<MessageFile>(std::move(fd), fileSize, path), path);
                const std::size_t start = following.size();
                following.resize(size);
                std::size_t got = start;
                while (got < size) {
                    const std::size_t n = bytes->Read(following.data() + got, size - got);
                    if (n == 0)
                        break;
                    got += n;
                }
                following.resize(got);
                if (const std::size_t ctrlZ = following.find(kCtrlZ, start); ctrlZ != std::string::npos) {
                    following.resize(ctrlZ);
                    return following;
                }
                if (got < size && got > start && !IsLineEnd(following.back()))
                    following.push_back('\n');
            } catch (...) {
                return following;
            }
        }
        following.resize(std::min(following.size(), size));
        return following;
    }

    const Listing& listing_;
    DateLineAccumulator& into_;
    const ScanControl& control_;
    const bool posts_;                          // counting posts, not date lines
    PostIds* const before_;                     // posts: those counted before the scan, unchanged while it runs
    const std::size_t batchSize_;
    const std::size_t blockSize_;
    const std::size_t batches_;
    unsigned readers_ = 1;
    std::unique_ptr<MessageRing> ring_;         // the scanning thread's, where the system allows one
    std::atomic<std::size_t> limit_{SIZE_MAX};  // batches from here on are not needed

    std::mutex mutex_;
    std::condition_variable changed_;
    // Under mutex_:
    std::vector<Outcome> outcomes_;       // batch b in outcomes_[b % size] from its taking to its merging
    std::size_t next_ = 0;                // the batch the next idle reader takes
    std::size_t merged_ = 0;              // batches merged into into_, in order
    std::int64_t mergedMessages_ = 0;     // the messages of those batches
    bool ended_ = false;                  // nothing more is merged: the data ended, a batch failed, or progress threw
    bool dataEnded_ = false;              // a merged batch ended the data
    std::exception_ptr failure_;          // what the scan throws, once every reader has stopped
    PostIds scanIds_;                     // posts: those of the batches merged
    SourceNotes notes_;                   // posts: of the batches merged
};

class MessageFolderSource final : public DateSource {
public:
    MessageFolderSource(Listing listing, const FolderReading& reading)
        : listing_(std::move(listing)), reading_(reading)
    {
    }

    SourceNotes Scan(DateLineAccumulator& accumulator, const ScanControl& control) override
    {
        FolderScan scan(listing_, reading_, accumulator, control);
        scan.Run();
        return scan.Notes();
    }

private:
    const Listing listing_;
    const FolderReading reading_;
};

}  // namespace

NotAMessageFolder::NotAMessageFolder(const std::string& folder)
    : std::runtime_error(PrintableText(folder) +
                         ": The folder holds no messages; it is not a Maildir, MH or news spool folder")
{
}

bool IsFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<std::string> MessageFiles(const std::string& folder)
{
    const Listing listing = ListMessages(folder);
    std::vector<std::string> paths;
    paths.reserve(listing.messages.size());
    for (const Listing::Message& message : listing.messages)
        paths.push_back(listing.Path(message));
    return paths;
}

std::unique_ptr<DateSource> OpenMessageFolder(const std::string& folder, const FolderReading& reading)
{
    FolderReading chosen = reading;
    // For comparing the two ways, and a way out should io_uring misbehave.
    if (const char* ring = std::getenv("TALLYWICK_IO_URING"); ring && std::string_view(ring) == "0")
        chosen.ring = false;
    return std::make_unique<MessageFolderSource>(ListMessages(folder), chosen);
}
