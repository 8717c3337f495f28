/*
 * Finds the messages in mail or news data fed block by block and hands the Date and Message-ID of
 * each to a sink. Feed drives a state machine: Seeking looks for an empty line, LineStart judges
 * the line after it, Header reads fields, and Skipping passes over the body of a one-message file.
 * What a block's end cuts goes on in the next: a line in carry_, a CR without its LF in skipLf_. A
 * Ctrl-Z ends the data inside a block, Finish ends it otherwise, and after that the finder stays
 * Done.
 */
#include "PostFinder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "LineSearch.h"

namespace {

// A line of a header is kept to here: enough for any field name and for
// "Message-ID:" and the most of its value that is kept.
constexpr std::size_t kLineKept = PostFinder::kFieldKept + PostFinder::kLongestName;

// The blank is part of it: "From:" is an ordinary header field.
constexpr std::string_view kFromLine = "From ";

bool IsBlankOrTab(char c) noexcept
{
    return c == ' ' || c == '\t';
}

bool IsNameByte(char c) noexcept
{
    // Where char is signed, a byte above 127 would be negative; as unsigned it simply falls
    // outside 33 to 126.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 33 && byte <= 126 && c != ':';
}

char Lower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether text begins with lower, a field name and its colon in lower case, in any case.
bool BeginsWithField(std::string_view text, std::string_view lower) noexcept
{
    if (text.size() < lower.size())
        return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (Lower(text[i]) != lower[i])
            return false;
    }
    return true;
}

// The fields that only a message carries, never a quoted one: how news and mail move it.
bool IsTransportField(std::string_view name) noexcept
{
    constexpr std::string_view kTransport[] = {"path", "newsgroups", "message-id", "received", "return-path", "xref"};
    for (const std::string_view field : kTransport) {
        // The sizes must agree, or a name that merely begins with "path" would pass for it.
        if (name.size() == field.size() && BeginsWithField(name, field))
            return true;
    }
    return false;
}

// Where the name of the header field line that text begins ends (at its
// colon); 0 when text begins no such line.
std::size_t NameEnd(std::string_view text) noexcept
{
    // One byte more than the longest name, so that the colon after a name of full length is still
    // seen. "Date: x" gives 4; a line that begins with ':' gives 0, as does one without a name.
    const std::size_t limit = std::min(text.size(), PostFinder::kLongestName + 1);
    for (std::size_t i = 0; i < limit; ++i) {
        if (text[i] == ':')
            return i;
        if (!IsNameByte(text[i]))
            return 0;
    }
    return 0;
}

void Keep(std::string& kept, std::string_view more, std::size_t limit)
{
    // The test also keeps the subtraction from wrapping below zero. With a limit of 10 and 8 bytes
    // kept, 2 more are taken and the rest is dropped.
    if (kept.size() < limit)
        kept.append(more.substr(0, limit - kept.size()));
}

}  // namespace

// The whole data: fed from offset 0, and every message in it is this finder's own.
PostFinder::PostFinder(MessageLayout layout) : PostFinder(layout, 0, 0, INT64_MAX) {}

// For a stretch of the data: firstFed is the offset of the first byte that will be fed, and the
// messages reported are those whose first line starts in [ownFrom, ownTo).
PostFinder::PostFinder(MessageLayout layout, std::int64_t firstFed, std::int64_t ownFrom, std::int64_t ownTo)
    : layout_(layout), ownFrom_(ownFrom), ownTo_(ownTo), fed_(firstFed)
{
    // In a one-message file nothing is looked for; StartMessage says where the header begins.
    // Elsewhere, data fed from a later offset may start in the middle of a line, so an empty line
    // must be found first.
    if (layout == MessageLayout::PerFile)
        state_ = State::Skipping;
    else if (firstFed == 0)
        state_ = State::LineStart;
    else
        state_ = State::Seeking;
    // The data's start is where a line starts, as after an empty line.
    if (firstFed == 0)
        lastByte_ = kLF;
}

bool PostFinder::Feed(std::string_view block, PostSink& sink)
{
    if (block.empty() || state_ == State::Done)
        return false;
    const char* begin = block.data();
    const char* end = begin + block.size();
    const char* p = begin;
    // The hits and searchedTo_ point into the block, so none may outlive it.
    hitsFound_ = hitsTaken_ = 0;
    searchedTo_ = begin;
    searchOver_ = false;
    // The flag is cleared in any state, but the LF is stepped over only where lines are read; Seek
    // sees a CR and LF cut apart by itself, from lastByte_.
    if (std::exchange(skipLf_, false) && (state_ == State::LineStart || state_ == State::Header) && *p == kLF)
        ++p;
    while (p != end && !dataEnded_ && state_ != State::Done) {
        switch (state_) {
        case State::Seeking:
            p = Seek(p, begin, end);
            break;
        case State::LineStart:
            p = AtLineStart(p, begin, end, sink);
            break;
        case State::Header:
            p = InHeader(p, end, sink);
            break;
        case State::Skipping:
            p = Skip(p, end);
            break;
        case State::Done:
            break;
        }
    }
    // A Ctrl-Z was met: what is open is reported now, and true tells the caller to feed no more.
    if (dataEnded_) {
        Finish(sink);
        return true;
    }
    // Only now, since during the loop fed_ has to be the offset of the block's first byte.
    fed_ += static_cast<std::int64_t>(block.size());
    lastByte_ = end[-1];
    return false;
}

// Looks for the next empty line that a message may follow and goes to LineStart behind it; returns
// end when the block has none.
const char* PostFinder::Seek(const char* p, const char* blockBegin, const char* end)
{
    if (p == blockBegin) {
        // The search looks at the byte before each place; the first byte's is
        // in the last block.
        if (*p == kCtrlZ) {
            dataEnded_ = true;
            return end;
        }
        // Two line ends in a row, the first in the last block, make an empty line here: LF then LF
        // does, CR then LF is one line end only.
        if (IsLineEnd(lastByte_) && IsLineEnd(*p) && !(lastByte_ == kCR && *p == kLF))
            return EnterLineStart(p, end);
        ++p;
    }
    for (;;) {
        while (hitsTaken_ < hitsFound_) {
            const char* hit = hits_[hitsTaken_++];
            // Hits come in batches, and a header read since the batch was found may have passed
            // some of them; those lie before p.
            if (hit >= p && !StartsNoMessage(hit, end))
                return EnterLineStart(hit, end);
        }
        // Asked only when the hits are used up, so that messages ahead of a Ctrl-Z are still
        // found.
        if (searchOver_) {
            dataEnded_ = searchCtrlZ_;
            return end;
        }
        const LineStartSearch search = FindEmptyLines(std::max(p, searchedTo_), end, hits_, std::size(hits_));
        hitsFound_ = search.found;
        hitsTaken_ = 0;
        searchedTo_ = search.resume;
        searchOver_ = search.ctrlZ || search.resume == end;
        searchCtrlZ_ = search.ctrlZ;
    }
}

// A quick refusal from the bytes at hand, to spare most empty lines of a body the way through
// LineStart. True must be certain: where the block ends too soon or the layout is still Unknown,
// it is false and Decide judges.
bool PostFinder::StartsNoMessage(const char* emptyLine, const char* end) const noexcept
{
    const char* line = emptyLine + 1;
    if (*emptyLine == kCR && line != end && *line == kLF)
        ++line;
    if (line == end)
        return false;
    if (layout_ == MessageLayout::Mbox)
        return *line != kFromLine.front();
    if (layout_ != MessageLayout::Export)
        return false;
    // A header field's name, then ':'; the first byte that is neither tells.
    const char* last = end - line > static_cast<std::ptrdiff_t>(kLongestName) ? line + kLongestName : end;
    for (const char* q = line; q != last; ++q) {
        if (*q == ':')
            return q == line;
        if (!IsNameByte(*q))
            return true;
    }
    return false;
}

// Steps over the empty line's own end; when its CR is the block's last byte, an LF that begins the
// next block still belongs to it.
const char* PostFinder::EnterLineStart(const char* emptyLine, const char* end)
{
    state_ = State::LineStart;
    const char* next = emptyLine + 1;
    if (*emptyLine == kCR) {
        if (next == end)
            skipLf_ = true;
        else if (*next == kLF)
            ++next;
    }
    return next;
}

// Judges whether a line after an empty line begins a message. whole says that text is the full
// line; without it a text that is too short gives Undecided, which happens only while it holds no
// line end. The first line judged settles an Unknown layout for good: "From " makes it Mbox,
// "Path: x" Export, and "Fro" at a block's end waits.
PostFinder::Decision PostFinder::Decide(std::string_view text, bool whole)
{
    if (layout_ == MessageLayout::Unknown) {
        const std::size_t compared = std::min(text.size(), kFromLine.size());
        const bool fromSoFar = text.substr(0, compared) == kFromLine.substr(0, compared);
        if (fromSoFar && compared < kFromLine.size() && !whole)
            return Decision::Undecided;
        layout_ = fromSoFar && compared == kFromLine.size() ? MessageLayout::Mbox : MessageLayout::Export;
    }
    if (layout_ == MessageLayout::Mbox) {
        const std::size_t compared = std::min(text.size(), kFromLine.size());
        if (text.substr(0, compared) != kFromLine.substr(0, compared))
            return Decision::NotMessage;
        if (compared == kFromLine.size())
            return Decision::Message;
        return whole ? Decision::NotMessage : Decision::Undecided;
    }
    const std::size_t limit = std::min(text.size(), kLongestName + 1);
    for (std::size_t i = 0; i < limit; ++i) {
        if (text[i] == ':')
            return i > 0 ? Decision::Message : Decision::NotMessage;
        if (!IsNameByte(text[i]))
            return Decision::NotMessage;
    }
    // So many name bytes without a colon are too long for a name, whatever follows.
    return whole || limit == kLongestName + 1 ? Decision::NotMessage : Decision::Undecided;
}

const char* PostFinder::AtLineStart(const char* p, const char* blockBegin, const char* end, PostSink& sink)
{
    // The line began in an earlier block and passed the range checks below then.
    if (carrying_)
        return ContinueCarried(p, end, sink);
    lineStart_ = Offset(p, blockBegin);
    // A message that starts at ownTo_ belongs to the next stretch, so nothing further is needed.
    if (lineStart_ >= ownTo_) {
        state_ = State::Done;
        return end;
    }
    if (lineStart_ < ownFrom_) {
        // A message there is the stretch before's; its header holds no
        // empty line, and the one that ends it is found by seeking.
        state_ = State::Seeking;
        return p;
    }
    switch (Decide(std::string_view(p, static_cast<std::size_t>(end - p)), false)) {
    case Decision::Undecided:
        Carry(p, end);
        return end;
    case Decision::NotMessage:
        state_ = State::Seeking;
        return p;
    case Decision::Message:
        break;
    }
    // p stays at the line's start: InHeader reads this line again as the header's first. A "From "
    // line proves a message by itself, while an export's header must still show a transport field.
    BeginHeader(layout_ == MessageLayout::Mbox);
    return p;
}

void PostFinder::BeginHeader(bool confirmed)
{
    state_ = State::Header;
    confirmed_ = confirmed;
    // An mbox's message begins with its "From " line; a file's may.
    fromLine_ = layout_ == MessageLayout::Mbox || layout_ == MessageLayout::PerFile;
    field_ = Field::None;
    haveDate_ = haveId_ = false;
    date_.clear();
    id_.clear();
}

// Reads whole lines until the header ends, the block ends or a Ctrl-Z comes; a line without its
// end is carried into the next block.
const char* PostFinder::InHeader(const char* p, const char* end, PostSink& sink)
{
    if (carrying_)
        return ContinueCarried(p, end, sink);
    while (p != end) {
        const char* lineEnd = FindLineEndOrCtrlZ(p, end);
        if (lineEnd == end) {
            Carry(p, end);
            return end;
        }
        const std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
        if (*lineEnd == kCtrlZ) {
            dataEnded_ = true;
            // The Ctrl-Z ends this line like a line end. If the line is empty, the header ends
            // here and Finish finds nothing left to report.
            HeaderLine(line, sink);
            return end;
        }
        p = PastLineEnd(lineEnd, end);
        HeaderLine(line, sink);
        if (state_ != State::Header)
            return p;
    }
    return p;
}

const char* PostFinder::Skip(const char* p, const char* end)
{
    // Nothing in a body counts but the Ctrl-Z that ends the data.
    if (std::memchr(p, kCtrlZ, static_cast<std::size_t>(end - p)))
        dataEnded_ = true;
    return end;
}

void PostFinder::Carry(const char* p, const char* end)
{
    carrying_ = true;
    // A copy, since the block is gone at the next Feed; bytes beyond kLineKept are dropped,
    // however long the line.
    carry_.assign(p, std::min(static_cast<std::size_t>(end - p), kLineKept));
}

const char* PostFinder::ContinueCarried(const char* p, const char* end, PostSink& sink)
{
    const char* lineEnd = FindLineEndOrCtrlZ(p, end);
    // Adds up to the line's end, or the whole block if it has none, and then the line goes on
    // being carried.
    Keep(carry_, std::string_view(p, static_cast<std::size_t>(lineEnd - p)), kLineKept);
    if (lineEnd == end)
        return end;
    carrying_ = false;
    const char* next = end;
    if (*lineEnd == kCtrlZ)
        dataEnded_ = true;
    else
        next = PastLineEnd(lineEnd, end);
    CarriedLine(sink);
    return next;
}

// Takes the carried line as complete, in the state it was begun in; also used when the data ends
// in the middle of a line.
void PostFinder::CarriedLine(PostSink& sink)
{
    if (state_ == State::Header) {
        HeaderLine(carry_, sink);
        return;
    }
    // LineStart: the line is whole now.
    if (Decide(carry_, true) != Decision::Message) {
        state_ = State::Seeking;
        return;
    }
    BeginHeader(layout_ == MessageLayout::Mbox);
    // The line that began the message is its header's first line too, so a field in it must be
    // read.
    HeaderLine(carry_, sink);
}

// CR, LF and CR LF each end one line; p must stand on such a byte.
const char* PostFinder::PastLineEnd(const char* p, const char* end)
{
    if (*p == kCR) {
        if (p + 1 == end) {
            skipLf_ = true;
            return end;
        }
        if (p[1] == kLF)
            return p + 2;
    }
    return p + 1;
}

// Takes one header line without its end. The order matters: an empty line ends the header, a
// leading "From " line is no field, a line that begins with a blank continues the field before it,
// and only then does a new field start.
void PostFinder::HeaderLine(std::string_view line, PostSink& sink)
{
    if (line.empty()) {
        EndHeader(sink);
        state_ = layout_ == MessageLayout::PerFile ? State::Skipping : State::LineStart;
        return;
    }
    // The exchange lets only the first line of a header be taken so.
    if (std::exchange(fromLine_, false) && line.substr(0, kFromLine.size()) == kFromLine)
        return;
    // A folded field goes on here, its leading blank kept; continuations of other fields are
    // dropped.
    if (IsBlankOrTab(line.front())) {
        if (field_ == Field::Date)
            Keep(date_, line, kFieldKept);
        else if (field_ == Field::MessageId)
            Keep(id_, line, kFieldKept);
        return;
    }
    field_ = Field::None;
    if (haveDate_ && haveId_ && confirmed_) {
        // Nothing further in the header counts, and its fields are whole: the
        // empty line that ends it is sought as a body's are, far faster
        // than its lines are read.
        EndHeader(sink);
        state_ = layout_ == MessageLayout::PerFile ? State::Skipping : State::Seeking;
        return;
    }
    if (!confirmed_) {
        // A block that turns out no header before it shows a transport field
        // is no message: a forwarded one quoted in a body, or text.
        const std::size_t nameEnd = NameEnd(line);
        if (nameEnd == 0) {
            // Not a field line, so this is no header: it is given up and nothing is reported.
            state_ = State::Seeking;
            return;
        }
        // "Subject:" leaves the question open for the next line, "Path:" settles it.
        confirmed_ = IsTransportField(line.substr(0, nameEnd));
    }
    constexpr std::string_view kDate = "date:";
    constexpr std::string_view kMessageId = "message-id:";
    // The first field of a name counts; a repeated Date or Message-ID is passed over,
    // continuations included.
    if (!haveDate_ && BeginsWithField(line, kDate)) {
        haveDate_ = true;
        field_ = Field::Date;
        Keep(date_, line.substr(kDate.size()), kFieldKept);
    } else if (!haveId_ && BeginsWithField(line, kMessageId)) {
        haveId_ = true;
        field_ = Field::MessageId;
        Keep(id_, line.substr(kMessageId.size()), kFieldKept);
    }
}

void PostFinder::EndHeader(PostSink& sink)
{
    field_ = Field::None;
    // No transport field was seen up to the end: a quoted header, which is not reported.
    if (!confirmed_)
        return;
    std::string_view date = date_;
    while (!date.empty() && IsBlankOrTab(date.front()))
        date.remove_prefix(1);
    // date is empty when the header has no Date field or a blank one. Both views point into
    // strings that the next BeginHeader clears.
    sink.Found(date, id_);
}

// Ends the data: a carried line counts as whole, and a header that no empty line has ended is
// still reported. A second call does nothing.
void PostFinder::Finish(PostSink& sink)
{
    if (state_ == State::Done)
        return;
    // Before the test of Header, since this line may begin a header or end one.
    if (carrying_) {
        carrying_ = false;
        CarriedLine(sink);
    }
    if (state_ == State::Header)
        EndHeader(sink);
    state_ = State::Done;
}

// True while a message may have begun in what was fed but is not yet reported, so that more bytes
// are needed to read its fields.
bool PostFinder::NeedsMore() const noexcept
{
    return state_ == State::Header || (state_ == State::LineStart && carrying_);
}

// The caller says that a message begins with the next byte fed. One still open is ended and
// reported first, and the new one needs no transport field to count.
void PostFinder::StartMessage(PostSink& sink)
{
    if (dataEnded_ || state_ == State::Done)
        return;
    if (carrying_) {
        carrying_ = false;
        CarriedLine(sink);
    }
    if (state_ == State::Header)
        EndHeader(sink);
    // A CR left at the end belonged to the data before, so an LF that comes next is the new
    // message's own.
    skipLf_ = false;
    BeginHeader(true);
}
