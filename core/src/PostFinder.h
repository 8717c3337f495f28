#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "DateLineAccumulator.h"
#include "LineSearch.h"

// What a finder hands each message it finds to.
class PostSink {
public:
    virtual ~PostSink() = default;

    // One message: the first Date field of its header, unfolded, without the
    // blanks after the colon (empty where there is none, or it is empty), and
    // its first Message-ID field, unfolded (empty where there is none).
    virtual void Found(std::string_view date, std::string_view messageId) = 0;
};

// How the messages of an export are told apart.
enum class MessageLayout : std::uint8_t {
    // Told by the data's first line: an mbox where it begins "From ", else an export.
    Unknown,
    // A message starts at a line that begins "From " at the start of the data
    // or after an empty line; its header is the lines after it, up to the
    // first empty line.
    Mbox,
    // A message starts at a header block: at the start of the data or after
    // an empty line, a header field line, in a run of header field lines and
    // their continuations (up to the first line that is neither) that holds
    // a field of news or mail transport (Path, Newsgroups, Message-ID,
    // Received, Return-Path, Xref). Its header is the block, up to the first
    // empty line.
    Export,
    // One message per file (a folder's): StartMessage begins each; its header
    // is its lines up to the first empty line, after a first line that
    // begins "From ", if any.
    PerFile,
};

// Finds the messages in a stream of blocks, which may split it anywhere, and
// hands over each one's Date and Message-ID fields. Lines end as a date
// line's do (CR, LF, CR LF), and the first Ctrl+Z ends the data. A header
// field line begins with a name of 1 to kLongestName bytes from 33 to 126
// other than ':', then ':'; a continuation line begins with a blank or a
// tab. Field names compare in any case. Only a field's first kFieldKept
// bytes are kept.
//
// A finder may own only the messages that start in a stretch of the stream
// [ownFrom, ownTo): fed from a little before ownFrom (kContextBefore bytes),
// it hands over those and no others, reading on past ownTo only to the end of
// the last one's header (NeedsMore).
class PostFinder {
public:
    static constexpr std::size_t kFieldKept = 1024;
    static constexpr std::size_t kLongestName = DateLineText::kMailLineLimit;
    // The bytes before a stretch that tell whether its first line follows an empty one.
    static constexpr std::int64_t kContextBefore = 3;

    // A finder of the whole stream.
    explicit PostFinder(MessageLayout layout);
    // A finder of the messages that start in [ownFrom, ownTo), the first byte
    // fed being the stream's byte firstFed: ownFrom - kContextBefore, or 0
    // where that is less.
    PostFinder(MessageLayout layout, std::int64_t firstFed, std::int64_t ownFrom, std::int64_t ownTo);

    // Scans one block, handing over every message whose header ends within
    // what has been fed so far. Returns true when the block holds a Ctrl+Z:
    // the data has ended there, every message is handed over (as Finish
    // does), and nothing more may be fed.
    bool Feed(std::string_view block, PostSink& sink);

    // Ends the stream: a header still open ends there.
    void Finish(PostSink& sink);

    // Whether the bytes fed so far leave a message of the stretch (one that
    // starts before ownTo) without the end of its header.
    bool NeedsMore() const noexcept;

    // PerFile: a message begins with the next byte fed; the one before, if
    // any, ends.
    void StartMessage(PostSink& sink);

    // The layout found, once the first line has told it.
    MessageLayout Layout() const noexcept { return layout_; }

private:
    enum class State : std::uint8_t {
        Seeking,    // in a body, or before the stretch: looking for empty lines
        LineStart,  // at the start of a line that follows an empty one (or starts the data)
        Header,     // at the start of a line of a header
        Skipping,   // PerFile: past a message's header
        Done,       // past the stretch: nothing more is looked at
    };
    enum class Field : std::uint8_t { None, Date, MessageId };
    enum class Decision : std::uint8_t { Message, NotMessage, Undecided };

    // Each takes bytes from p in [p, end) of the block that starts at
    // blockBegin, and returns where it stopped; the state tells what comes
    // next. Each stops at the end of the block or at a Ctrl+Z (dataEnded_).
    const char* Seek(const char* p, const char* blockBegin, const char* end);
    const char* AtLineStart(const char* p, const char* blockBegin, const char* end, PostSink& sink);
    const char* InHeader(const char* p, const char* end, PostSink& sink);
    const char* Skip(const char* p, const char* end);
    // Takes more of the line carried over, and the line once it is whole.
    const char* ContinueCarried(const char* p, const char* end, PostSink& sink);

    // LineStart at the line after the empty one at emptyLine (a CR or LF).
    const char* EnterLineStart(const char* emptyLine, const char* end);
    // Whether the line after the empty one at emptyLine surely starts no
    // message, by what the block holds of it (Decide's NotMessage, quickly:
    // most empty lines are a body's, followed by its text).
    bool StartsNoMessage(const char* emptyLine, const char* end) const noexcept;
    // Whether the line at text (as much of it as there is, all of it when
    // whole) starts a message; Undecided when it needs more bytes.
    Decision Decide(std::string_view text, bool whole);
    // Takes the carried line, now whole.
    void CarriedLine(PostSink& sink);
    // Takes one whole line of a header.
    void HeaderLine(std::string_view line, PostSink& sink);
    // The header has ended: hands over its message when it is one.
    void EndHeader(PostSink& sink);
    // Begins a message (an export's perhaps one) at the line just decided.
    void BeginHeader(bool confirmed);
    // Keeps the start of a line that the block cut short.
    void Carry(const char* p, const char* end);
    // Past the line end at p (CR, LF or CR LF; p < end): where the next line starts.
    const char* PastLineEnd(const char* p, const char* end);

    std::int64_t Offset(const char* p, const char* blockBegin) const noexcept
    {
        return fed_ + (p - blockBegin);
    }

    MessageLayout layout_;
    State state_;
    const std::int64_t ownFrom_;
    const std::int64_t ownTo_;
    std::int64_t fed_;              // the stream offset of the first byte of the block being fed
    bool dataEnded_ = false;        // a Ctrl+Z has been seen
    bool skipLf_ = false;           // the last block ended with CR: an LF first in the next belongs to it
    char lastByte_ = 0;             // the last byte of the last block fed (0 before any)
    // A line that the last block cut short, for LineStart and Header:
    bool carrying_ = false;
    std::string carry_;             // its first bytes, at most kFieldKept + kLongestName of them
    std::int64_t lineStart_ = 0;    // LineStart: the stream offset of the line
    // The empty lines the search found in the block being fed, from hitsTaken_ on not yet taken:
    const char* hits_[2 * kLineStartBatch];
    std::size_t hitsFound_ = 0;
    std::size_t hitsTaken_ = 0;
    const char* searchedTo_ = nullptr;  // where the search goes on
    bool searchOver_ = false;           // the block is searched to its end or its Ctrl+Z
    bool searchCtrlZ_ = false;          // the search ended at a Ctrl+Z
    // The message whose header is being read:
    bool confirmed_ = false;        // a message for certain (an export's block: once a transport field is seen)
    bool fromLine_ = false;         // its next line may be the envelope's "From " line, which is no field
    Field field_ = Field::None;     // the field its lines continue, where kept
    bool haveDate_ = false;
    bool haveId_ = false;
    std::string date_;              // the Date field, at most kFieldKept bytes
    std::string id_;                // the Message-ID field, at most kFieldKept bytes
};
