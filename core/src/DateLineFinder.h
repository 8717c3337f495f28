#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "DateLineScan.h"

// Finds the date lines in a stream of blocks, which may split it anywhere,
// without building whole lines: each is handed to the accumulator as its
// first HeadSize() bytes, which is all an accumulator looks at.
//
// A line starts at the start of the stream or right after a CR or LF; the LF of
// a CR LF pair also "starts" a line there, but that line begins with LF and so
// is never a date line. The first Ctrl+Z (byte 26) ends the data.
class DateLineFinder {
public:
    // atLineStart tells whether the first byte fed starts a line: true at the
    // start of the stream, and for a later stretch whether the byte before it
    // is a CR or LF.
    DateLineFinder(const DateLineAccumulator& accumulator, bool atLineStart = true);

    // Scans one block, handing over every date line that is complete within
    // what has been fed so far. Returns true when the block holds a Ctrl+Z:
    // the data has ended there, every date line is handed over (as Finish
    // does), and nothing more may be fed.
    bool Feed(std::string_view block, DateLineAccumulator& into);

    // Whether the last block cut a date line short.
    bool Pending() const noexcept { return capturing_; }

    // Ends the stream: a date line still open is complete.
    void Finish(DateLineAccumulator& into);

    // Ends a stretch of the stream: completes a date line that the stretch cut
    // short with the bytes that follow it (at most HeadSize() of them, cut at
    // the end of the data: they hold no Ctrl+Z), without looking for lines
    // that start in them.
    void FinishWith(std::string_view following, DateLineAccumulator& into);

private:
    enum class At { InLine, AfterCr, LineStart };
    class FedBlock;

    // Hands over the date lines that start at the line starts the search
    // finds in [p, block end), p past the block's first byte, until one runs
    // past the block's end and stays open.
    void StartEach(const char* p, FedBlock& block, DateLineAccumulator& into);

    // Start, once the bytes the date line at p may take are checked for a
    // Ctrl+Z; nothing when one lies at or before p.
    void StartChecked(const char* p, FedBlock& block, DateLineAccumulator& into);

    // What Feed returns for block, after noting where the next block stands.
    bool EndBlock(const FedBlock& block, DateLineAccumulator& into);

    // Starts the date line that may begin at p, a line start: hands it over
    // when it lies within [p, end), else keeps what there is of it.
    void Start(const char* p, const char* end, DateLineAccumulator& into);

    // Takes bytes of [p, end) into the open date line until it is complete;
    // returns the first byte not taken.
    const char* Continue(const char* p, const char* end, DateLineAccumulator& into);

    // Hands over the date line taken into text_, if it is one.
    void Complete(DateLineAccumulator& into);

    const std::size_t headSize_;  // bytes of the file a date line may take, line ends of a folded one included
    const bool unfold_;           // continuation lines belong to the date line
    bool atLineStart_;            // the next byte fed starts a line (meaningless while capturing_)
    bool capturing_ = false;      // a date line is open: the next bytes fed continue it
    // While capturing_:
    std::string text_;            // the date line so far, line ends left out
    std::size_t taken_ = 0;       // bytes of the file it has taken, line ends included; <= headSize_
    std::size_t lineSize_ = 0;    // bytes of text_ from its first line, once that line has ended
    bool firstLineEnded_ = false;
    At at_ = At::InLine;          // where the next byte stands
};
