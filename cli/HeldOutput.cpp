/*
 * Gathers text in memory and, once it outgrows a limit, moves it to a temporary file that has no
 * name and vanishes when closed. The file holds the older text and memory_ the newest, so reading
 * back takes the file first and memory_ last. A temporary file that cannot be made, written or
 * read back throws OutputNotHeld.
 */
#include "HeldOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

constexpr std::size_t kCopyBlock = 256 * 1024;

// A new temporary file that no name leads to, or null.
std::FILE* UnnamedFile()
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp";
    int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without O_TMPFILE: a named file, its name removed at once.
        std::string path = std::string(folder) + "/tallywick-XXXXXX";
        fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        ::unlink(path.c_str());
    }
    std::FILE* file = ::fdopen(fd, "w+b");
    // On success the stream owns fd and fclose closes it; on failure fd is still ours to close.
    if (!file)
        ::close(fd);
    return file;
}

}  // namespace

HeldOutput::HeldOutput(std::size_t memoryLimit) : memoryLimit_(memoryLimit) {}

HeldOutput::~HeldOutput()
{
    if (file_)
        std::fclose(file_);
}

HeldOutput::HeldOutput(HeldOutput&& other) noexcept
    : memoryLimit_(other.memoryLimit_), memory_(std::move(other.memory_)), file_(std::exchange(other.file_, nullptr))
{
}

HeldOutput& HeldOutput::operator=(HeldOutput&& other) noexcept
{
    if (this != &other) {
        if (file_)
            std::fclose(file_);
        memoryLimit_ = other.memoryLimit_;
        memory_ = std::move(other.memory_);
        file_ = std::exchange(other.file_, nullptr);
    }
    return *this;
}

void HeldOutput::Append(std::string_view text)
{
    memory_ += text;
    // With a limit of 10 and 8 bytes held, appending 5 makes 13, and all 13 go to the file;
    // exactly 10 would stay.
    if (memory_.size() <= memoryLimit_)
        return;
    if (!file_ && !(file_ = UnnamedFile()))
        throw OutputNotHeld();
    if (std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size())
        throw OutputNotHeld();
    memory_.clear();
}

template <typename Write>
void HeldOutput::ForEachBlock(Write write)
{
    if (file_) {
        // The stream was last written to, so it must be flushed or repositioned before it is read.
        if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
            throw OutputNotHeld();
        std::string block(kCopyBlock, '\0');
        for (;;) {
            const std::size_t got = std::fread(block.data(), 1, block.size(), file_);
            if (got > 0)
                write(std::string_view(block.data(), got));
            if (got < block.size())
                break;
        }
        if (std::ferror(file_))
            throw OutputNotHeld();
    }
    write(std::string_view(memory_));
}

void HeldOutput::MoveTo(HeldOutput& into)
{
    if (!file_) {
        into.Append(memory_);
    } else {
        ForEachBlock([&into](std::string_view block) { into.Append(block); });
        // Nulling file_ keeps the destructor from closing it again and lets a later Append start a
        // new file.
        std::fclose(std::exchange(file_, nullptr));
    }
    memory_.clear();
}

bool HeldOutput::WriteTo(std::FILE* out)
{
    bool written = true;
    ForEachBlock([&](std::string_view block) {
        // After a failed write the remaining blocks are read but not written, so out never gets
        // text with a gap.
        written = written && std::fwrite(block.data(), 1, block.size(), out) == block.size();
    });
    return written;
}
