#include "DateLineFinder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "LineSearch.h"

namespace {

bool IsBlankOrTab(char c) noexcept
{
    return c == ' ' || c == '\t';
}

constexpr std::string_view kPrefix = DateLineText::kPrefix;

// Whether text begins "Date:", or as much of it as text holds (compared once
// per date line, so without a call to memcmp).
bool StartsLikeDateLine(const char* text, std::size_t size) noexcept
{
    const std::size_t compared = std::min(size, kPrefix.size());
    for (std::size_t i = 0; i < compared; ++i) {
        if (text[i] != kPrefix[i])
            return false;
    }
    return true;
}

}  // namespace

DateLineFinder::DateLineFinder(const DateLineAccumulator& accumulator, bool atLineStart)
    : headSize_(accumulator.HeadSize()), unfold_(accumulator.Unfolds()), atLineStart_(atLineStart)
{
    text_.reserve(headSize_);
}

// The bytes of one block that hold data: up to the first Ctrl+Z once it has
// been seen. The search sees the Ctrl+Zs where it looks, but a date line takes
// bytes further on, so those are looked at before the line is.
class DateLineFinder::FedBlock {
public:
    explicit FedBlock(std::string_view bytes) noexcept
        : end_(bytes.data() + bytes.size()), checked_(bytes.data())
    {
    }

    const char* End() const noexcept { return end_; }

    // Whether a Ctrl+Z ends the data within the block: End() is at it.
    bool DataEnded() const noexcept { return ended_; }

    // Looks for a Ctrl+Z before last, where not already looked.
    void CheckUpTo(const char* last) noexcept
    {
        last = std::min(last, end_);
        if (last <= checked_)
            return;
        if (const void* ctrlZ = std::memchr(checked_, kCtrlZ, static_cast<std::size_t>(last - checked_))) {
            end_ = static_cast<const char*>(ctrlZ);
            ended_ = true;
        }
        checked_ = std::max(checked_, std::min(last, end_));
    }

    // Takes in what a search saw.
    void Searched(const LineStartSearch& search) noexcept
    {
        if (search.ctrlZ) {
            end_ = search.resume;
            ended_ = true;
        }
        checked_ = std::max(checked_, std::min(search.resume, end_));
    }

private:
    const char* end_;
    const char* checked_;  // no Ctrl+Z before here, or end_ is at it
    bool ended_ = false;
};

bool DateLineFinder::Feed(std::string_view bytes, DateLineAccumulator& into)
{
    if (bytes.empty())
        return false;
    FedBlock block(bytes);
    const char* p = bytes.data();
    bool lineStart = atLineStart_;
    if (capturing_) {
        // The date line that the last block cut short.
        block.CheckUpTo(p + headSize_);
        p = Continue(p, block.End(), into);
        if (capturing_)
            return EndBlock(block, into);
        // It stopped at the first byte of a line that does not continue the
        // date line, or inside a line when the head was full.
        lineStart = at_ != At::InLine;
    }
    block.CheckUpTo(p + 1);
    if (p != block.End()) {
        // The search looks at the byte before each place; the first byte's is
        // in the last block, so the first byte is looked at here.
        if (lineStart && *p == kPrefix[0])
            StartChecked(p, block, into);
        if (!capturing_)
            StartEach(p + 1, block, into);
    }
    return EndBlock(block, into);
}

void DateLineFinder::StartEach(const char* p, FedBlock& block, DateLineAccumulator& into)
{
    // Only a line that starts "D???:" (or a "D" that the block's end cuts
    // short) is looked at. A date line never spans a later hit: lines that
    // continue one begin with a blank or a tab.
    const char* hits[4 * kLineStartBatch];
    while (p < block.End()) {
        const LineStartSearch search = FindLineStarts(p, block.End(), hits, std::size(hits));
        block.Searched(search);
        for (std::size_t i = 0; i < search.found; ++i) {
            StartChecked(hits[i], block, into);
            if (capturing_ || hits[i] >= block.End())
                return;
        }
        // A full batch stops the search short: it goes on from there, to
        // the Ctrl+Z that a date line may have found on the way.
        p = search.resume;
    }
}

void DateLineFinder::StartChecked(const char* p, FedBlock& block, DateLineAccumulator& into)
{
    // The date line's bytes may run past where the search stopped.
    block.CheckUpTo(p + headSize_);
    if (p < block.End())
        Start(p, block.End(), into);
}

bool DateLineFinder::EndBlock(const FedBlock& block, DateLineAccumulator& into)
{
    if (block.DataEnded()) {
        Finish(into);
        return true;
    }
    if (!capturing_)
        atLineStart_ = IsLineEnd(block.End()[-1]);
    return false;
}

void DateLineFinder::Start(const char* p, const char* end, DateLineAccumulator& into)
{
    // Mostly the whole date line lies in the block: it is handed over from
    // there, without a copy.
    const std::size_t limit = std::min(headSize_, static_cast<std::size_t>(end - p));
    const char* lineEnd = FindLineEnd(p, p + limit);
    const auto lineSize = static_cast<std::size_t>(lineEnd - p);
    if (!StartsLikeDateLine(p, lineSize))
        return;
    const auto hand = [&] {
        // The bytes it has begin "Date:"; a line of fewer is none.
        if (lineSize >= kPrefix.size())
            into.Add(DateLineText{{p, lineSize}, lineSize});
    };
    if (lineSize == headSize_) {
        hand();
        return;
    }
    if (lineEnd != p + limit) {
        const char* next = lineEnd + 1;
        if (*lineEnd == kCR && next != end && *next == kLF)
            ++next;
        // A continuation line must begin within the head to add to it.
        const bool full = static_cast<std::size_t>(next - p) >= headSize_;
        if (!unfold_ || full || (next != end && !IsBlankOrTab(*next))) {
            hand();
            return;
        }
    }
    capturing_ = true;
    text_.clear();
    taken_ = 0;
    lineSize_ = 0;
    firstLineEnded_ = false;
    at_ = At::InLine;
    Continue(p, end, into);
}

const char* DateLineFinder::Continue(const char* p, const char* end, DateLineAccumulator& into)
{
    while (p != end) {
        if (taken_ == headSize_) {
            Complete(into);
            return p;
        }
        const char c = *p;
        if (at_ == At::InLine) {
            if (!IsLineEnd(c)) {
                const std::size_t room = headSize_ - taken_;
                const char* stop = FindLineEnd(p, p + std::min(room, static_cast<std::size_t>(end - p)));
                text_.append(p, stop);
                taken_ += static_cast<std::size_t>(stop - p);
                p = stop;
                continue;
            }
            if (!firstLineEnded_) {
                firstLineEnded_ = true;
                lineSize_ = text_.size();
            }
            if (!unfold_) {
                Complete(into);
                return p;
            }
            at_ = c == kCR ? At::AfterCr : At::LineStart;
            ++taken_;
            ++p;
            continue;
        }
        if (at_ == At::AfterCr && c == kLF) {
            at_ = At::LineStart;
            ++taken_;
            ++p;
            continue;
        }
        if (!IsBlankOrTab(c)) {
            Complete(into);
            return p;
        }
        at_ = At::InLine;
    }
    return p;
}

void DateLineFinder::Complete(DateLineAccumulator& into)
{
    capturing_ = false;
    const std::size_t lineSize = firstLineEnded_ ? lineSize_ : text_.size();
    if (lineSize >= kPrefix.size() && StartsLikeDateLine(text_.data(), lineSize))
        into.Add(DateLineText{text_, lineSize});
}

void DateLineFinder::Finish(DateLineAccumulator& into)
{
    if (capturing_)
        Complete(into);
    atLineStart_ = true;
}

void DateLineFinder::FinishWith(std::string_view following, DateLineAccumulator& into)
{
    if (capturing_)
        Continue(following.data(), following.data() + following.size(), into);
    Finish(into);
}
