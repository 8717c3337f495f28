#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

// Reads small files whole through io_uring, many to a system call: the kernel
// opens each relative to its folder, reads it into a buffer of its own, reads
// once more to see its end, and closes it, as one chain. On this program's
// machines a system call costs more than the work of most, and a message of a
// folder takes four. Files are taken in the order they were started.
class MessageRing {
public:
    // What reading one file came to.
    struct Result {
        int openError = 0;      // the errno of opening it, or 0
        int readError = 0;      // the errno of reading it, or 0
        bool whole = false;     // bytes are the whole file: it ended within the buffer
        std::string_view bytes; // what was read; valid until the next Start
    };

    // A ring for up to depth files at a time, each read into slotSize bytes.
    // Null where the system refuses io_uring (a container's filter, a kernel
    // without it, or too old for what is used here): the caller reads the
    // files with plain system calls then.
    static std::unique_ptr<MessageRing> Make(unsigned depth, std::size_t slotSize);

    // Waits for every file started and not taken.
    ~MessageRing();
    MessageRing(const MessageRing&) = delete;
    MessageRing& operator=(const MessageRing&) = delete;

    // Whether another file may be started before one is taken.
    bool CanStart() const noexcept;

    // Starts reading name in the folder open on folder; name must stay as it
    // is until the file is taken. Only when CanStart().
    void Start(int folder, const char* name) noexcept;

    // The oldest file started and not yet taken, once it has been read.
    // Nothing when the ring itself failed: it must not be used any more, and
    // that file and those started after it are to be read otherwise.
    std::optional<Result> Take();

    // Takes every file started, throwing away what they gave. False when the
    // ring itself failed.
    bool Drain() noexcept;

private:
    struct State;
    explicit MessageRing(std::unique_ptr<State> state) noexcept;

    std::unique_ptr<State> state_;
};
