#include "DateLineFinder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "LineBytes.h"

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

bool DateLineFinder::Feed(std::string_view block, DateLineAccumulator& into)
{
    const char* p = block.data();
    const char* end = p + block.size();
    if (p == end)
        return false;
    // A date line takes up to headSize_ bytes from where it starts; the data
    // may end among them. The search finds the first Ctrl+Z where it looks;
    // elsewhere the bytes a date line would take are looked at first.
    bool ended = false;
    const char* checked = p;  // no Ctrl+Z before here, or end is at it
    const auto checkUpTo = [&](const char* last) {
        last = std::min(last, end);
        if (last <= checked)
            return;
        if (const void* ctrlZ = std::memchr(checked, kCtrlZ, static_cast<std::size_t>(last - checked))) {
            end = static_cast<const char*>(ctrlZ);
            ended = true;
        }
        checked = std::max(checked, std::min(last, end));
    };
    const auto finish = [&] {
        if (ended)
            Finish(into);
        else
            atLineStart_ = IsLineEnd(end[-1]);
        return ended;
    };

    bool lineStart = atLineStart_;
    if (capturing_) {
        checkUpTo(p + headSize_);
        p = Continue(p, end, into);
        if (capturing_)
            return ended ? (Finish(into), true) : false;
        // It stopped at the first byte of a line that does not continue the
        // date line, or inside a line when the head was full.
        lineStart = at_ != At::InLine;
    }
    checkUpTo(p + 1);
    if (p == end)
        return finish();
    if (lineStart && *p == kPrefix[0]) {
        checkUpTo(p + headSize_);
        Start(p, end, into);
        if (capturing_)
            return ended ? (Finish(into), true) : false;
    }
    // Only a line that starts "D???:" (or a "D" that the block's end cuts
    // short) is looked at; the byte before each lies in the block from here on.
    // A date line never spans a later hit: lines that continue one begin with
    // a blank or a tab.
    const char* hits[4 * kLineStartBatch];
    for (++p; p < end;) {
        const LineStartSearch search = FindLineStarts(p, end, hits, std::size(hits));
        if (search.ctrlZ) {
            end = search.resume;
            ended = true;
        } else {
            checked = std::max(checked, search.resume);
        }
        for (std::size_t i = 0; i < search.found && hits[i] < end; ++i) {
            // The last date lines of a full batch may run past where the
            // search stopped.
            checkUpTo(hits[i] + headSize_);
            if (hits[i] >= end)
                break;
            Start(hits[i], end, into);
            if (capturing_)
                return ended ? (Finish(into), true) : false;
        }
        p = ended ? end : search.resume;
    }
    return finish();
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
