#include "MessageRing.h"

#include <fcntl.h>
#include <liburing.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

// The requests of one file's chain, in the order they run; each posts one
// completion, whatever becomes of the others.
enum Step : std::uint64_t { kOpen, kRead, kReadEnd, kClose, kSteps };

}  // namespace

struct MessageRing::State {
    struct Slot {
        std::unique_ptr<char[]> buffer;  // slotSize bytes
        int results[kSteps] = {};        // each step's result, as far as completions came in
        unsigned completions = 0;        // kSteps once the chain has ended
        char end = 0;                    // where the read that looks for the end puts its byte
    };

    io_uring ring {};
    bool ringMade = false;
    bool failed = false;         // a call on the ring itself failed: nothing more is waited for
    std::size_t slotSize = 0;
    std::vector<Slot> slots;     // file k started in slots[k % size], with the fixed file k % size
    std::uint64_t started = 0;   // files started
    std::uint64_t taken = 0;     // files taken; started - taken <= slots.size()

    ~State()
    {
        if (!ringMade)
            return;
        while (taken != started && !failed && WaitFor(taken))
            ++taken;
        if (taken != started) {
            // The kernel may still write into the buffers after the ring is
            // closed: they are left to it.
            for (Slot& slot : slots)
                static_cast<void>(slot.buffer.release());
        }
        io_uring_queue_exit(&ring);
    }

    // Waits until the chain of file k has ended. False when the ring failed.
    bool WaitFor(std::uint64_t k)
    {
        Slot& slot = slots[k % slots.size()];
        while (slot.completions < kSteps) {
            const int submitted = io_uring_submit_and_wait(&ring, 1);
            if (submitted < 0 && submitted != -EINTR) {
                failed = true;
                return false;
            }
            io_uring_cqe* completion = nullptr;
            unsigned head = 0;
            unsigned seen = 0;
            io_uring_for_each_cqe(&ring, head, completion)
            {
                Slot& done = slots[completion->user_data / kSteps];
                done.results[completion->user_data % kSteps] = completion->res;
                ++done.completions;
                ++seen;
            }
            io_uring_cq_advance(&ring, seen);
        }
        return true;
    }
};

MessageRing::MessageRing(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}

MessageRing::~MessageRing() = default;

std::unique_ptr<MessageRing> MessageRing::Make(unsigned depth, std::size_t slotSize)
{
    auto state = std::make_unique<State>();
    io_uring_params params {};
    if (io_uring_queue_init_params(depth * kSteps, &state->ring, &params) < 0)
        return nullptr;
    state->ringMade = true;
    // A chain whose read uses the file its open installed, reading on from
    // where the last read ended; a table of fixed files to install them in.
    if ((params.features & IORING_FEAT_LINKED_FILE) == 0 || (params.features & IORING_FEAT_RW_CUR_POS) == 0 ||
        io_uring_register_files_sparse(&state->ring, depth) < 0)
        return nullptr;
    io_uring_probe* probe = io_uring_get_probe_ring(&state->ring);
    const bool supported = probe && io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
                           io_uring_opcode_supported(probe, IORING_OP_READ) &&
                           io_uring_opcode_supported(probe, IORING_OP_CLOSE);
    io_uring_free_probe(probe);
    if (!supported)
        return nullptr;
    state->slotSize = slotSize;
    state->slots.resize(depth);
    for (State::Slot& slot : state->slots)
        slot.buffer.reset(new char[slotSize]);
    return std::unique_ptr<MessageRing>(new MessageRing(std::move(state)));
}

bool MessageRing::CanStart() const noexcept
{
    return !state_->failed && state_->started - state_->taken < state_->slots.size();
}

void MessageRing::Start(int folder, const char* name) noexcept
{
    State& s = *state_;
    const unsigned index = static_cast<unsigned>(s.started % s.slots.size());
    State::Slot& slot = s.slots[index];
    slot.completions = 0;
    const std::uint64_t tag = std::uint64_t{index} * kSteps;
    // Never blocks on a FIFO put in a message's place; a direct descriptor
    // is never inherited, so O_CLOEXEC (which it refuses) is not needed.
    io_uring_sqe* open = io_uring_get_sqe(&s.ring);
    io_uring_prep_openat_direct(open, folder, name, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0, index);
    open->flags |= IOSQE_IO_LINK;
    open->user_data = tag + kOpen;
    // The reads and the close run whatever the read before them gave (a short
    // read would end a plain link); when the open fails they are cancelled.
    io_uring_sqe* read = io_uring_get_sqe(&s.ring);
    io_uring_prep_read(read, static_cast<int>(index), slot.buffer.get(), static_cast<unsigned>(s.slotSize),
                       static_cast<std::uint64_t>(-1));
    read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    read->user_data = tag + kRead;
    io_uring_sqe* readEnd = io_uring_get_sqe(&s.ring);
    io_uring_prep_read(readEnd, static_cast<int>(index), &slot.end, 1, static_cast<std::uint64_t>(-1));
    readEnd->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    readEnd->user_data = tag + kReadEnd;
    io_uring_sqe* close = io_uring_get_sqe(&s.ring);
    io_uring_prep_close_direct(close, index);
    close->user_data = tag + kClose;
    ++s.started;
}

std::optional<MessageRing::Result> MessageRing::Take()
{
    State& s = *state_;
    if (s.failed || !s.WaitFor(s.taken))
        return std::nullopt;
    const State::Slot& slot = s.slots[s.taken % s.slots.size()];
    ++s.taken;
    Result result;
    if (slot.results[kOpen] < 0) {
        result.openError = -slot.results[kOpen];
        return result;
    }
    const int read = slot.results[kRead];
    const int readEnd = slot.results[kReadEnd];
    if (read < 0 || readEnd < 0) {
        result.readError = read < 0 ? -read : -readEnd;
        return result;
    }
    result.bytes = std::string_view(slot.buffer.get(), static_cast<std::size_t>(read));
    result.whole = readEnd == 0;
    return result;
}

bool MessageRing::Drain() noexcept
{
    State& s = *state_;
    if (s.failed)
        return false;
    // Chains end in any order: each is waited for.
    for (; s.taken < s.started; ++s.taken) {
        if (!s.WaitFor(s.taken))
            return false;
    }
    return true;
}
