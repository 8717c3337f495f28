#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

// Thrown when held output cannot be kept: its temporary file cannot be made
// or written.
class OutputNotHeld : public std::runtime_error {
public:
    OutputNotHeld() : std::runtime_error("Write error") {}
};

// Output held back until a run knows it is whole, so that a run that fails
// part way prints nothing: in memory up to a limit, then in an unnamed
// temporary file in $TMPDIR (or /tmp), which goes when it is closed, so that
// memory stays bounded however much there is. Movable, not copyable.
class HeldOutput {
public:
    explicit HeldOutput(std::size_t memoryLimit);
    ~HeldOutput();
    HeldOutput(HeldOutput&& other) noexcept;
    HeldOutput& operator=(HeldOutput&& other) noexcept;

    // Throws OutputNotHeld.
    void Append(std::string_view text);

    // Appends all of this to into and leaves this empty. Throws OutputNotHeld.
    void MoveTo(HeldOutput& into);

    // Writes all of it to out. Returns whether every byte was written; throws
    // OutputNotHeld when the temporary file cannot be read back.
    bool WriteTo(std::FILE* out);

    bool Empty() const noexcept { return memory_.empty() && !file_; }

private:
    // Hands every byte held to write, in order.
    template <typename Write>
    void ForEachBlock(Write write);

    std::size_t memoryLimit_;
    std::string memory_;          // what is held, or its last part once file_ is open
    std::FILE* file_ = nullptr;   // the temporary file with what came before memory_, once memory was full
};
