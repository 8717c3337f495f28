#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "LineBytes.h"
#include "ScanProgress.h"
#include "TextLineReader.h"

// Finds the lines that begin with "Date:" in a stream of blocks, without
// building whole lines: for each it hands over the line's head, its first
// kHeadSize bytes or the whole line when shorter, which is all that a count
// ever looks at. The blocks may split the stream anywhere.
//
// A line starts at the start of the stream or right after a CR or LF; the LF of
// a CR LF pair also "starts" a line there, but that line begins with LF and so
// is never a date line, which is why no state beyond the previous byte is kept.
class DateLineFinder {
public:
    static constexpr std::size_t kHeadSize = 25;
    static constexpr std::string_view kPrefix = "Date:";

    // Scans one block, calling onDateLine(std::string_view head) for every date
    // line whose head is complete within what has been fed so far.
    template <class OnDateLine>
    void Feed(std::string_view block, OnDateLine&& onDateLine);

    // Ends the stream: a line still open at the end is complete.
    template <class OnDateLine>
    void Finish(OnDateLine&& onDateLine);

private:
    template <class OnDateLine>
    static void Emit(std::string_view head, OnDateLine& onDateLine)
    {
        if (head.size() >= kPrefix.size() && std::memcmp(head.data(), kPrefix.data(), kPrefix.size()) == 0)
            onDateLine(head);
    }

    static bool CouldBeDateLine(const char* begin, std::size_t size) noexcept
    {
        return std::memcmp(begin, kPrefix.data(), size < kPrefix.size() ? size : kPrefix.size()) == 0;
    }

    std::string pending_;      // the head so far of a possible date line that the last block cut short
    bool collecting_ = false;  // pending_ is in use: the next bytes fed continue that line
    bool atLineStart_ = true;  // the next byte fed starts a line (meaningless while collecting_)
};

template <class OnDateLine>
void DateLineFinder::Feed(std::string_view block, OnDateLine&& onDateLine)
{
    const char* const data = block.data();
    const std::size_t size = block.size();
    if (size == 0)
        return;

    std::size_t from = 0;
    bool firstStartsLine = atLineStart_;
    if (collecting_) {
        while (from < size && pending_.size() < kHeadSize && !IsLineEnd(data[from]))
            pending_.push_back(data[from++]);
        if (from == size && pending_.size() < kHeadSize)
            return;
        collecting_ = false;
        Emit(pending_, onDateLine);
        firstStartsLine = false;
    }
    atLineStart_ = IsLineEnd(data[size - 1]);

    // "D" is rare enough in news text that memchr over it, checking the byte
    // before each hit, beats walking the lines.
    while (from < size) {
        const void* hit = std::memchr(data + from, kPrefix[0], size - from);
        if (!hit)
            return;
        const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        from = start + 1;
        if (start == 0 ? !firstStartsLine : !IsLineEnd(data[start - 1]))
            continue;
        const std::size_t available = size - start;
        const std::size_t limit = available < kHeadSize ? available : kHeadSize;
        const char* begin = data + start;
        const std::size_t length = static_cast<std::size_t>(FindLineEnd(begin, begin + limit) - begin);
        if (length < limit || limit == kHeadSize) {
            Emit(std::string_view(begin, length), onDateLine);
        } else if (CouldBeDateLine(begin, length)) {
            // The block ends inside the head: no later line start is in it.
            pending_.assign(begin, length);
            collecting_ = true;
            return;
        }
    }
}

template <class OnDateLine>
void DateLineFinder::Finish(OnDateLine&& onDateLine)
{
    if (collecting_)
        Emit(pending_, onDateLine);
    pending_.clear();
    collecting_ = false;
    atLineStart_ = true;
}

// Calls onDateLine(head) for every date line of the reader's data, in order,
// reading the reader to its end. Throws what the reader throws, and
// CountCancelled when progress asks it to stop.
template <class OnDateLine>
void ForEachDateLine(TextLineReader& reader, OnDateLine&& onDateLine, ScanProgress* progress = nullptr)
{
    DateLineFinder finder;
    for (std::string_view block = reader.ReadBlock(); !block.empty(); block = reader.ReadBlock()) {
        finder.Feed(block, onDateLine);
        if (progress) {
            progress->bytesDone.store(reader.BytesRead(), std::memory_order_relaxed);
            if (progress->cancelRequested.load(std::memory_order_relaxed))
                throw CountCancelled();
        }
    }
    finder.Finish(onDateLine);
}
