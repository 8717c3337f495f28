#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "ByteSource.h"
#include "DateLineAccumulator.h"

// Thrown by a scan that was asked to stop; nothing is returned then.
class ScanCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The count was cancelled"; }
};

// How far a scan has come, in the unit of its source.
struct ScanProgress {
    enum class Unit : std::uint8_t {
        Bytes,     // of a file (for a compressed one, of the compressed file)
        Articles,  // of a group on a news server
        Messages,  // of a folder of messages
    };

    std::int64_t done = 0;
    std::int64_t total = -1;  // -1: not known
    Unit unit = Unit::Bytes;
};

class PostIds;

// What a scan counts.
enum class Counted : std::uint8_t {
    // Every line that begins "Date:", in headers and bodies alike.
    DateLines,
    // Each message once, by the first Date field of its own header: a source
    // of bytes finds its messages (an mbox's "From " lines, an export's header
    // blocks, a folder's files), a news server's overview gives its articles.
    // Each post's Date field reaches the accumulator as AddPost, as
    // AddDateField gives it; a message whose Message-ID was counted before
    // (ScanControl::posts) is a copy and counts nowhere.
    Posts,
};

struct ScanControl {
    // A request to stop ends the scan with ScanCancelled, within a block, or
    // at once where the source waits for a server.
    std::stop_token stop;
    // Told how far the scan has come, now and then; may be called from
    // several scanning threads at once.
    std::function<void(const ScanProgress&)> progress;
    Counted what = Counted::DateLines;
    // With Posts: the Message-IDs of the posts this count has counted so far,
    // across its sources in the order given. A message whose Message-ID is
    // here is not counted; the scan adds those of the posts it counts. Null:
    // copies are told apart within this scan alone. Nobody else may change it
    // while the scan runs.
    PostIds* posts = nullptr;
};

// What a source tells of itself once scanned, besides its date lines. Each
// front end words it: they are facts, not sentences.
struct SourceNotes {
    // The compression or archive format that a file's name names (".gz":
    // "gzip", ".zip": "zip", ".tar": "tar") where its content is not in that
    // format: it was counted as plain text. Null otherwise.
    const char* plainTextDespiteName = nullptr;
    // Posts that carry no Date field and so gave no date line: the articles
    // of a group whose overview gives none, and counting Posts, the messages
    // whose header has none.
    std::int64_t withoutDate = 0;
    // Counting Posts: the messages not counted because a post with their
    // Message-ID was counted before them.
    std::int64_t copies = 0;
};

// The remark on a file counted as plain text although its name names
// format: "counted as plain text: the name says gzip, but ...".
std::string PlainTextRemark(const char* format);

// Where a source made of parts (an archive's members, the groups of a
// hierarchy) hands each part's date lines: a count that keeps parts apart
// gives each an accumulator of its own, one that sums them gives the same one
// every time.
class PartSink {
public:
    virtual ~PartSink() = default;

    // The accumulator for the part named name ("ARCHIVE:MEMBER", a group's
    // address), which the source feeds until it calls EndPart.
    virtual DateLineAccumulator& BeginPart(const std::string& name) = 0;

    // The part begun last is complete; notes is what it told of itself.
    virtual void EndPart(const SourceNotes& notes) = 0;
};

// Whatever is counted: a file, standard input, a folder of messages, a group
// on a news server. Each hands its date lines, in order, to the accumulator a
// count gives it; a source of bytes through the one fast scan of an export's
// bytes (ScanDateLines, or ScanPosts), a source of posts that keeps their
// dates apart (a news server's overview) field by field (AddDateField,
// AddPost). Each counts what the scan's control asks for (Counted).
class DateSource {
public:
    virtual ~DateSource() = default;

    // Feeds every date line of the source to accumulator, in order, and
    // returns what the source tells of itself. control's progress is told in
    // the source's own unit; its stop ends the scan with ScanCancelled. A
    // source is scanned once. Throws the source's own failure (EInOutError,
    // or a news server's error) and ScanCancelled; the accumulator holds a
    // partial result then.
    virtual SourceNotes Scan(DateLineAccumulator& accumulator, const ScanControl& control) = 0;

    // Scans the source part by part, each part named as it is told, in order:
    // one part, named name, unless the source is made of several. Throws what
    // Scan throws; a part that fails fails the whole, and no EndPart follows it.
    virtual void ScanParts(PartSink& sink, const std::string& name, const ScanControl& control)
    {
        DateLineAccumulator& accumulator = sink.BeginPart(name);
        sink.EndPart(Scan(accumulator, control));
    }
};

// An export's bytes as a source: a file, standard input, a decompressed
// file, the messages of a folder read as one export, or a test's own stream.
// Its date lines are found by ScanDateLines.
class ExportSource final : public DateSource {
public:
    explicit ExportSource(std::unique_ptr<ByteSource> bytes, SourceNotes notes = {});
    // Reads bytes that the caller keeps for as long as this lives.
    explicit ExportSource(ByteSource& bytes) noexcept;

    SourceNotes Scan(DateLineAccumulator& accumulator, const ScanControl& control) override;

    ByteSource& Bytes() noexcept { return *bytes_; }

private:
    std::unique_ptr<ByteSource> owned_;  // null where the bytes are the caller's
    ByteSource* bytes_;                  // never null
    SourceNotes notes_;                  // what the opener found out about the bytes
};

// source.Scan(accumulator, control), keeping what the source tells of itself
// in notes where one is given.
inline void ScanSource(DateSource& source, DateLineAccumulator& accumulator, const ScanControl& control,
                       SourceNotes* notes)
{
    const SourceNotes told = source.Scan(accumulator, control);
    if (notes)
        *notes = told;
}
