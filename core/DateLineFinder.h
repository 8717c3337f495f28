#pragma once

#include <cstddef>
#include <cstring>
#include <iterator>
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

    // atLineStart tells whether the first byte fed starts a line: true at the
    // start of the stream, and for a later stretch whether the byte before it
    // is a CR or LF.
    explicit DateLineFinder(bool atLineStart = true) noexcept : atLineStart_(atLineStart) {}

    // Scans one block, calling onDateLine(std::string_view head) for every date
    // line whose head is complete within what has been fed so far.
    template <class OnDateLine>
    void Feed(std::string_view block, OnDateLine&& onDateLine);

    // Ends the stream: a line still open at the end is complete.
    template <class OnDateLine>
    void Finish(OnDateLine&& onDateLine);

    // Whether the last block cut short the head of a possible date line.
    bool Pending() const noexcept { return collecting_; }

    // Ends a stretch of the stream: completes a head that the stretch cut short
    // with the bytes that follow it (following, at most kHeadSize of them, cut
    // at the end of the data), without looking for lines that start in them.
    template <class OnDateLine>
    void FinishWith(std::string_view following, OnDateLine&& onDateLine);

private:
    template <class OnDateLine>
    static void Emit(std::string_view head, OnDateLine& onDateLine)
    {
        if (head.size() >= kPrefix.size() && std::memcmp(head.data(), kPrefix.data(), kPrefix.size()) == 0)
            onDateLine(head);
    }

    // Hands over the head of the line that starts at data[start], or keeps
    // what there is of it when the block cuts it short; returns false then.
    template <class OnDateLine>
    bool TakeHead(const char* data, std::size_t size, std::size_t start, OnDateLine& onDateLine);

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

    // Only a line that starts "D???:" (or a "D" that the block's end cuts
    // short) is looked at. The search checks the byte before each, which for
    // the block's first byte is firstStartsLine.
    if (from == 0) {
        from = 1;
        if (firstStartsLine && data[0] == kPrefix[0] && !TakeHead(data, size, 0, onDateLine))
            return;
    }
    const char* hits[4 * kLineStartBatch];
    while (from < size) {
        const char* resume;
        const std::size_t found =
            FindLineStarts(data + from, data + size, kPrefix, hits, std::size(hits), &resume);
        for (std::size_t i = 0; i < found; ++i) {
            if (!TakeHead(data, size, static_cast<std::size_t>(hits[i] - data), onDateLine))
                return;
        }
        from = static_cast<std::size_t>(resume - data);
    }
}

template <class OnDateLine>
bool DateLineFinder::TakeHead(const char* data, std::size_t size, std::size_t start, OnDateLine& onDateLine)
{
    const std::size_t available = size - start;
    const std::size_t limit = available < kHeadSize ? available : kHeadSize;
    const char* begin = data + start;
    const std::size_t length = static_cast<std::size_t>(FindLineEnd(begin, begin + limit) - begin);
    if (length < limit || limit == kHeadSize) {
        Emit(std::string_view(begin, length), onDateLine);
        return true;
    }
    if (!CouldBeDateLine(begin, length))
        return true;
    // The block ends inside the head: no later line start is in it.
    pending_.assign(begin, length);
    collecting_ = true;
    return false;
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

template <class OnDateLine>
void DateLineFinder::FinishWith(std::string_view following, OnDateLine&& onDateLine)
{
    if (collecting_) {
        for (std::size_t i = 0; i < following.size() && pending_.size() < kHeadSize && !IsLineEnd(following[i]); ++i)
            pending_.push_back(following[i]);
    }
    Finish(onDateLine);
}

// Calls onDateLine(head) for every date line of the reader's data, in order,
// reading the reader to its end, block by block on this thread. ScanDateLines
// (DateLineScan.h) gives the same heads and reads a regular file on every
// core. Throws what the reader throws, and CountCancelled when progress asks
// it to stop.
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
