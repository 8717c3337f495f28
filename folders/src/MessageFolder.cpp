#include "MessageFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "Ascii.h"
#include "EInOutError.h"
#include "ExportFile.h"
#include "FileSource.h"
#include "UsableCpus.h"

namespace {

// Messages larger than this are read in order by the reader itself, a block
// at a time, rather than ahead, whole, by a helper.
constexpr std::size_t kMaxReadAhead = 256 * 1024;
// Messages read ahead and not yet handed over, per helper.
constexpr std::size_t kAheadPerHelper = 4;
constexpr unsigned kMaxHelpers = 4;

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

struct Listed {
    std::string name;
    std::string path;
    std::int64_t size;
};

// The regular files of folder whose names pass keep, with their sizes.
void ListFiles(const std::string& folder, bool numbersOnly, std::vector<Listed>& into)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        throw EInOutError(IoCodeFromErrno(errno, folder));
    const int fd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            ::closedir(dir);
            if (error != 0)
                throw EInOutError(IoCodeFromErrno(error, folder));
            return;
        }
        const std::string_view name = entry->d_name;
        if (name.empty() || name.front() == '.' || (numbersOnly && !IsNumber(name)))
            continue;
        struct stat status {};
        if (::fstatat(fd, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
            continue;
        into.push_back({std::string(name), folder + "/" + std::string(name), status.st_size});
    }
}

std::vector<Listed> ListMessages(const std::string& folder)
{
    std::vector<Listed> messages;
    if (IsFolder(folder + "/cur") && IsFolder(folder + "/new")) {
        ListFiles(folder + "/cur", false, messages);
        ListFiles(folder + "/new", false, messages);
    } else {
        ListFiles(folder, true, messages);
    }
    std::sort(messages.begin(), messages.end(),
              [](const Listed& a, const Listed& b) { return NameBefore(a.name, b.name); });
    return messages;
}

// Reads the messages in order, the small ones read ahead by helpers.
class FolderSource final : public ByteSource {
public:
    explicit FolderSource(std::vector<Listed> messages) : messages_(std::move(messages))
    {
        for (const Listed& message : messages_)
            total_ += message.size;
        const unsigned helpers = std::clamp(UsableCpus(), 1u, kMaxHelpers);
        ahead_.resize(std::min<std::size_t>(helpers * kAheadPerHelper, std::max<std::size_t>(messages_.size(), 1)));
        for (unsigned i = 0; i < helpers && i < messages_.size(); ++i)
            helpers_.emplace_back([this] { Help(); });
    }

    ~FolderSource() override
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& helper : helpers_)
            helper.join();
    }

    FolderSource(const FolderSource&) = delete;
    FolderSource& operator=(const FolderSource&) = delete;

    std::size_t Read(char* buffer, std::size_t size) override
    {
        while (current_ < messages_.size() || pendingLineEnd_) {
            if (pendingLineEnd_) {
                pendingLineEnd_ = false;
                buffer[0] = '\n';
                return 1;
            }
            if (!opened_)
                TakeCurrent();
            std::size_t got = 0;
            if (large_) {
                got = large_->Read(buffer, size);
            } else {
                got = std::min(size, whole_.size() - taken_);
                std::memcpy(buffer, whole_.data() + taken_, got);
                taken_ += got;
            }
            if (got > 0) {
                lastByte_ = buffer[got - 1];
                return got;
            }
            // The message has ended.
            pendingLineEnd_ = sawAny_ && lastByte_ != '\n' && lastByte_ != '\r';
            done_ += messages_[current_].size;
            ++current_;
            opened_ = false;
            large_.reset();
            whole_.clear();
            sawAny_ = false;
            lastByte_ = '\n';
        }
        return 0;
    }

    ReadProgress Progress() const override { return {done_.load(), total_}; }

private:
    enum class State { Waiting, Read, Gone, Large, Failed };

    struct Ahead {
        std::size_t index = SIZE_MAX;  // the message this slot holds
        State state = State::Waiting;
        std::string bytes;
        std::exception_ptr error;
    };

    // Hands the current message over from its slot, or opens a large one.
    void TakeCurrent()
    {
        Ahead* slot = &ahead_[current_ % ahead_.size()];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return slot->index == current_ && slot->state != State::Waiting; });
        }
        const State state = slot->state;
        std::exception_ptr error = slot->error;
        whole_.swap(slot->bytes);
        {
            const std::lock_guard lock(mutex_);
            slot->index = SIZE_MAX;
            slot->error = nullptr;
            ++released_;
        }
        changed_.notify_all();
        opened_ = true;
        taken_ = 0;
        if (state == State::Failed)
            std::rethrow_exception(error);
        if (state == State::Large) {
            whole_.clear();
            try {
                large_ = OpenExportBytes(messages_[current_].path);
            } catch (const EInOutError& failure) {
                if (failure.code() != IoCode::FileNotFound)
                    throw;
            }
        }
        sawAny_ = !whole_.empty() || large_ != nullptr;
    }

    // A helper: reads the next message not yet taken, whole, into its slot.
    void Help()
    {
        std::string block(kMaxReadAhead + 1, '\0');
        for (;;) {
            std::size_t index;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return stopping_ || next_ >= messages_.size() || next_ < released_ + ahead_.size();
                });
                if (stopping_ || next_ >= messages_.size())
                    return;
                index = next_++;
                ahead_[index % ahead_.size()].index = index;
                ahead_[index % ahead_.size()].state = State::Waiting;
            }
            Ahead result;
            result.state = State::Read;
            try {
                const std::unique_ptr<ByteSource> source = OpenExportBytes(messages_[index].path);
                std::size_t got = 0;
                while (got < block.size()) {
                    const std::size_t n = source->Read(block.data() + got, block.size() - got);
                    if (n == 0)
                        break;
                    got += n;
                }
                if (got > kMaxReadAhead)
                    result.state = State::Large;
                else
                    result.bytes.assign(block.data(), got);
            } catch (const EInOutError& failure) {
                result.state = failure.code() == IoCode::FileNotFound ? State::Gone : State::Failed;
                result.error = std::current_exception();
            } catch (...) {
                result.state = State::Failed;
                result.error = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                Ahead& slot = ahead_[index % ahead_.size()];
                slot.state = result.state;
                slot.bytes = std::move(result.bytes);
                slot.error = result.state == State::Failed ? result.error : nullptr;
            }
            changed_.notify_all();
        }
    }

    const std::vector<Listed> messages_;
    std::int64_t total_ = 0;                 // bytes of all messages as listed
    std::atomic<std::int64_t> done_{0};      // bytes of the messages handed over in full

    // The reader's side.
    std::size_t current_ = 0;                // the message being handed over
    bool opened_ = false;                    // current_ has been taken from its slot
    std::unique_ptr<ByteSource> large_;      // current_, when too large to be read ahead
    std::string whole_;                      // current_, read ahead
    std::size_t taken_ = 0;                  // bytes of whole_ handed over
    bool sawAny_ = false;                    // current_ holds a byte
    char lastByte_ = '\n';                   // the last byte handed over
    bool pendingLineEnd_ = false;            // a line end is owed after the last message

    // Shared with the helpers, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Ahead> ahead_;               // message i in slot i % size, between taking and handing over
    std::size_t next_ = 0;                   // the next message a helper takes
    std::size_t released_ = 0;               // messages handed over: slots up to released_ + size are free
    bool stopping_ = false;
    std::vector<std::thread> helpers_;       // last: they stop before the rest goes
};

}  // namespace

bool IsFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<std::string> MessageFiles(const std::string& folder)
{
    std::vector<std::string> paths;
    for (Listed& message : ListMessages(folder))
        paths.push_back(std::move(message.path));
    return paths;
}

std::unique_ptr<ExportSource> OpenMessageFolder(const std::string& folder)
{
    return std::make_unique<ExportSource>(std::make_unique<FolderSource>(ListMessages(folder)));
}
