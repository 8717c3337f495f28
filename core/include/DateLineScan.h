#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

#include "ByteSource.h"

// One date line, a line that begins with "Date:", as a scan hands it over.
struct DateLineText {
    static constexpr std::string_view kPrefix = "Date:";
    // The longest line the mail standard allows, without its line end: what a
    // reader of a date line's date and time takes, so that a comment after
    // the date, however long, is read to its end.
    static constexpr std::size_t kMailLineLimit = 998;

    // The line from its "Date:" on, at most the accumulator's HeadSize() bytes
    // of the file; for one that Unfolds(), followed by the lines that continue
    // it (those that begin with a blank or a tab), joined without line ends.
    std::string_view text;
    // How many bytes of text are the date line itself.
    std::size_t lineSize = 0;

    // The date line itself, without the lines that continue it.
    std::string_view FirstLine() const noexcept { return text.substr(0, lineSize); }
    // What follows "Date:", continuation lines included.
    std::string_view Field() const noexcept { return text.substr(kPrefix.size()); }
};

// What a scan feeds date lines to: a count, a tally. A scan may split the data
// into stretches, give each a Fresh() accumulator of its own, possibly on
// another thread, and Merge them in file order afterwards.
class DateLineAccumulator {
public:
    virtual ~DateLineAccumulator() = default;

    // How many bytes of each date line it looks at, counted in the file (the
    // line ends inside a folded line included).
    virtual std::size_t HeadSize() const = 0;

    // Whether it wants a date line's continuation lines too.
    virtual bool Unfolds() const { return false; }

    // A new accumulator like this one that has seen nothing.
    virtual std::unique_ptr<DateLineAccumulator> Fresh() const = 0;

    // The next date line of this accumulator's stretch of the data.
    virtual void Add(const DateLineText& line) = 0;

    // Takes in later, made by Fresh(), which saw the stretch right after this one's.
    virtual void Merge(DateLineAccumulator& later) = 0;
};

// Thrown by a scan that was asked to stop; nothing is returned then.
class ScanCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The count was cancelled"; }
};

struct ScanControl {
    // A request to stop ends the scan with ScanCancelled, within a block.
    std::stop_token stop;
    // Told how far the scan has come after each block; may be called from
    // several scanning threads at once.
    std::function<void(const ByteSource::ReadProgress&)> progress;
};

// Feeds every date line of the source's data to accumulator, in file order,
// reading the source to the end of its data: the end of the stream or its
// first Ctrl+Z. A source that ChecksAtEnd() (a compressed file) is read on past
// a Ctrl+Z to the end of its stream, and what follows the Ctrl+Z is thrown
// away, so that damage found there fails the scan. A regular file worth it is
// split into ranges that the CPUs this process may use read at once; anything
// else is read in order.
//
// Throws the EInOutError of the first read that fails before the data's end
// (one past the first Ctrl+Z may go unnoticed, as in a reading in order, but
// never in a source that ChecksAtEnd()), and ScanCancelled, which a request to
// stop gives while the rest of a compressed stream is checked too. The
// accumulator holds a partial result then.
void ScanDateLines(ByteSource& source, DateLineAccumulator& accumulator, const ScanControl& control = {});
