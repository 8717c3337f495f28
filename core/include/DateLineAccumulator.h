#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// One date line, a line that begins with "Date:", as a source hands it over.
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

// What every source feeds its date lines to: a count, a tally. A source may
// split its data into stretches, give each a Fresh() accumulator of its own,
// possibly on another thread, and Merge them in order afterwards.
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

    // The next post of a count of posts: its Date field, as AddDateField
    // takes it (empty for a post without one), and its Message-ID's hash
    // (MessageIdHash; 0 for none). By default, the date line alone
    // (AddDateField).
    virtual void AddPost(std::string_view dateField, std::uint64_t id);
};

// Hands the date field of one post that holds its date as a header field, not
// as a line of a file (an article's Date field from a news server's
// overview), to accumulator as the date line "Date: FIELD" that an export of
// the post would hold: one line, cut at the accumulator's HeadSize(). CR, LF
// and Ctrl+Z in the field read as blanks, so that a field is one line and never
// ends the data. An empty field gives no date line and returns false.
bool AddDateField(DateLineAccumulator& accumulator, std::string_view field);
