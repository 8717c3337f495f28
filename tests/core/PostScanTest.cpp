/*
 * Runs ScanPosts over data in memory and in real files and compares the posts it reports with
 * literal lists and with a plain reference reading. ScanOf drives a ByteSource through the scan
 * into a PostList and returns the posts together with the scan's notes; Posts and AsHanded bring
 * literals and reference posts into the same Handed form. Random messages are then cut by many
 * range sizes, block sizes and thread counts, none of which may change the result. The remaining
 * tests check the parts on their own: SortHashes, the empty line search, PostIds and the
 * Message-ID hash.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DateLineScan.h"
#include "EInOutError.h"
#include "FakeSource.h"
#include "FileSource.h"
#include "LineSearch.h"
#include "PostFinder.h"
#include "PostIds.h"
#include "Reference.h"
#include "ScanLayout.h"
#include "TempDir.h"

namespace {

// One post as an accumulator is handed it.
struct Handed {
    std::string date;
    std::uint64_t id;
    bool operator==(const Handed&) const = default;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Handed; without it a failed comparison would not show a post in this readable form.
void PrintTo(const Handed& post, std::ostream* out)
{
    *out << "{\"" << post.date << "\", " << post.id << "}";
}

// Keeps every post a scan hands it, in order.
class PostList final : public DateLineAccumulator {
public:
    std::size_t HeadSize() const override { return 4096; }
    std::unique_ptr<DateLineAccumulator> Fresh() const override { return std::make_unique<PostList>(); }
    // Posts must arrive through AddPost alone. A date line here is recorded as a failure but does
    // not stop the scan.
    void Add(const DateLineText&) override { ADD_FAILURE() << "a date line where posts were counted"; }
    // The date is copied into a string of its own, as a string_view does not keep its text alive
    // after the call.
    void AddPost(std::string_view date, std::uint64_t id) override { posts.push_back({std::string(date), id}); }
    void Merge(DateLineAccumulator& later) override
    {
        // The cast holds only while the other accumulator is a PostList too, which is the one kind
        // Fresh makes. Its posts go to the end, so the list stays in data order only if the
        // argument covers later data than this one.
        auto& other = static_cast<PostList&>(later);
        posts.insert(posts.end(), other.posts.begin(), other.posts.end());
    }

    std::vector<Handed> posts;
};

// Gives reference posts the form the scan hands over. A post without a Message-ID gets the id 0,
// as MessageIdHash returns 0 for empty text.
std::vector<Handed> AsHanded(const std::vector<reference::Post>& posts)
{
    std::vector<Handed> handed;
    for (const reference::Post& post : posts)
        handed.push_back({post.date, MessageIdHash(post.messageId)});
    return handed;
}

ScanLayout Layout(std::size_t blockSize, std::int64_t rangeSize, unsigned threads)
{
    ScanLayout layout;
    layout.blockSize = blockSize;
    layout.rangeSize = rangeSize;
    layout.threads = threads;
    return layout;
}

// Makes a source that can be read at an offset. maxRead cuts reads short, and failAt, when set,
// makes reading fail at that byte.
std::unique_ptr<FakeSource> MemoryFile(const std::string& data, std::size_t maxRead = SIZE_MAX,
                                       std::optional<std::size_t> failAt = {})
{
    FakeSource::Options options;
    options.readableAt = true;
    options.maxRead = maxRead;
    options.failAt = failAt;
    return std::make_unique<FakeSource>(data, options);
}

struct Scanned {
    std::vector<Handed> posts;
    SourceNotes notes;
};

// The caller keeps ownership of the set passed as before. It is not only read: the scan also adds
// the IDs of the posts it counts, so a set used for one scan gives other results in the next.
Scanned ScanOf(ByteSource& source, const ScanLayout& layout, PostIds* before = nullptr)
{
    PostList list;
    ScanControl control;
    control.what = Counted::Posts;
    control.posts = before;
    Scanned scanned;
    scanned.notes = ScanPosts(source, list, control, layout);
    scanned.posts = std::move(list.posts);
    return scanned;
}

Scanned ScanOf(const std::string& data, const ScanLayout& layout = Layout(4096, 0, 1))
{
    // The temporary source lives until the end of this full expression, which is after the scan.
    // The result holds its own strings and refers to nothing in the source.
    return ScanOf(*MemoryFile(data), layout);
}

// An empty second element stands for a post without a Message-ID and becomes the id 0.
std::vector<Handed> Posts(std::initializer_list<std::pair<const char*, const char*>> posts)
{
    std::vector<Handed> handed;
    for (const auto& [date, id] : posts)
        handed.push_back({date, MessageIdHash(id)});
    return handed;
}

TEST(ScanPosts, MessagesAreFoundAsMailToolsFindThem)
{
    // Two cases traced: the folded Date loses its line ends but keeps the blank that starts each
    // continuation, so "Fri, 06 Apr", " 2001" and a tab with "10:00 GMT" join to one value. In the
    // copies case five messages give three posts: b repeats <1@x>, d repeats "plain" once c's
    // trailing blank is trimmed, and <1@X> differs from <1@x> by case. "\x1a" "00 GMT" is split
    // because a hex escape would otherwise take the following digits into itself.
    const struct {
        const char* what;
        std::string data;
        std::vector<Handed> posts;
    } cases[] = {
        {"an mbox: From lines at the start and after an empty line",
         "From a@x Fri Apr  6 10:00:00 2001\nDate: Fri, 06 Apr 2001 10:00:00 +0100\nMessage-ID: <1@x>\n\nbody\n"
         "From b@x\nnot a message: no empty line before it\n\n"
         "From c@x Fri Apr  6 11:00:00 2001\nSubject: two\nDate: Fri, 06 Apr 2001 11:00:00 +0100\n\nbody\n",
         Posts({{"Fri, 06 Apr 2001 10:00:00 +0100", "<1@x>"}, {"Fri, 06 Apr 2001 11:00:00 +0100", ""}})},
        {"an mbox counts the header's Date, not those of its body (mboxrd's >From too)",
         "From a@x\nDate: Mon, 02 Apr 2001 10:00 GMT\n\nDate: Tue, 03 Apr 2001 10:00 GMT\n\n>From b@x\n"
         "Date: Wed, 04 Apr 2001 10:00 GMT\n\nDate: Thu, 05 Apr 2001 10:00 GMT\n",
         Posts({{"Mon, 02 Apr 2001 10:00 GMT", ""}})},
        {"an export: header blocks that hold a transport field",
         "Path: a!b\r\nFrom: x\r\nDate: Fri, 06 Apr 2001 10:00:00 +0100\r\n\r\nbody\r\n\r\n"
         "From: y\r\nDate: Fri, 06 Apr 2001 11:00:00 +0100\r\nMessage-ID: <2@x>\r\n\r\nbody\r\n",
         Posts({{"Fri, 06 Apr 2001 10:00:00 +0100", ""}, {"Fri, 06 Apr 2001 11:00:00 +0100", "<2@x>"}})},
        {"a forwarded mail quoted in a body is no post",
         "Newsgroups: g\nDate: Fri, 06 Apr 2001 10:00 GMT\n\nForwarded:\n\n"
         "From: a\nDate: Mon, 01 Jan 2001 12:00 GMT\nSubject: s\nTo: b\n\nDate: Mon, 01 Jan 2001 12:00 GMT\n",
         Posts({{"Fri, 06 Apr 2001 10:00 GMT", ""}})},
        {"nor a block whose text stops it being a header before a transport field",
         "Xref: a g:1\nDate: Fri, 06 Apr 2001 10:00 GMT\n\n"
         "Subject: a\nsome text: here\nMessage-ID: <9@x>\nDate: Sat, 07 Apr 2001 10:00 GMT\n\n"
         "Subject: b\nDate: Sat, 07 Apr 2001 11:00 GMT\nReceived: from x\n by y\nsome text\n\n",
         Posts({{"Fri, 06 Apr 2001 10:00 GMT", ""}, {"Sat, 07 Apr 2001 11:00 GMT", ""}})},
        {"an article right after another's header, with an empty body",
         "Path: a\nDate: Fri, 06 Apr 2001 10:00 GMT\n\nPath: b\nDate: Fri, 06 Apr 2001 11:00 GMT\n",
         Posts({{"Fri, 06 Apr 2001 10:00 GMT", ""}, {"Fri, 06 Apr 2001 11:00 GMT", ""}})},
        {"the first Date field only, in any case, folded, the blanks after the colon left out",
         "Path: a\ndate:\t Fri, 06 Apr\r\n 2001\n\t10:00 GMT\nDATE: Sat, 07 Apr 2001 10:00 GMT\n\n",
         Posts({{"Fri, 06 Apr 2001\t10:00 GMT", ""}})},
        {"a field named Date with a blank before its colon is none",
         "Path: a\nDate : Fri, 06 Apr 2001 10:00 GMT\nX-Date: Fri, 06 Apr 2001 11:00 GMT\n\n", Posts({{"", ""}})},
        {"a message without a Date field, or with an empty one",
         "From a\nSubject: x\n\nFrom b\nDate:   \n\n", Posts({{"", ""}, {"", ""}})},
        {"copies by Message-ID: the first counts, the ID as its <...> or trimmed",
         "From a\nMessage-ID: <1@x>\nDate: Mon, 02 Apr 2001 10:00 GMT\n\nFrom b\nmessage-id:\n  <1@x> (copy)\n"
         "Date: Tue, 03 Apr 2001 10:00 GMT\n\nFrom c\nMessage-Id: plain \nDate: Wed, 04 Apr 2001 10:00 GMT\n\n"
         "From d\nMessage-ID: plain\nDate: Thu, 05 Apr 2001 10:00 GMT\n\nFrom e\nMessage-ID: <1@X>\n\n",
         Posts({{"Mon, 02 Apr 2001 10:00 GMT", "<1@x>"}, {"Wed, 04 Apr 2001 10:00 GMT", "plain"},
                {"", "<1@X>"}})},
        {"an empty line first, then an article", "\nPath: a\nDate: Fri, 06 Apr 2001 10:00 GMT\n",
         Posts({{"Fri, 06 Apr 2001 10:00 GMT", ""}})},
        {"line ends of every kind, and empty lines of CR alone",
         "Path: a\rDate: Fri, 06 Apr 2001 10:00 GMT\r\rbody\r\n\r\nPath: b\nDate: Fri, 06 Apr 2001 11:00 GMT\n\r"
         "Path: c\n\rDate: no",
         Posts({{"Fri, 06 Apr 2001 10:00 GMT", ""}, {"Fri, 06 Apr 2001 11:00 GMT", ""}, {"", ""}})},
        {"a Ctrl+Z ends the data, in a header too",
         "Path: a\nDate: Fri, 06 Apr 2001 10:\x1a" "00 GMT\n\nPath: b\nDate: Sat\n", Posts({{"Fri, 06 Apr 2001 10:", ""}})},
        {"data that begins otherwise is no mbox: its From lines start nothing",
         "\nFrom a\nDate: Fri, 06 Apr 2001 10:00 GMT\n\n", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScanOf(c.data).posts, c.posts) << c.what;
        // Holding the reference to the same literals is what lets the random tests below rely on
        // it as their expectation.
        EXPECT_EQ(AsHanded(reference::Counted(reference::Posts(c.data))), c.posts) << c.what << " (reference)";
    }
}

TEST(ScanPosts, NotesSayWhatWasNotCounted)
{
    // Message a counts although it has no date, and b, its copy, is dropped although it has one.
    // Message d lacks a date too, but as a copy of c it adds to copies alone, hence 1 without a
    // date and 2 copies.
    const std::string data = "From a\nMessage-ID: <1@x>\n\nFrom b\nMessage-ID: <1@x>\nDate: Fri, 06 Apr 2001\n\n"
                             "From c\nMessage-ID: <2@x>\nDate: Fri, 06 Apr 2001\n\nFrom d\nMessage-ID: <2@x>\n\n";
    const Scanned scanned = ScanOf(data);
    EXPECT_EQ(scanned.notes.withoutDate, 1);
    EXPECT_EQ(scanned.notes.copies, 2);
    EXPECT_EQ(scanned.posts, Posts({{"", "<1@x>"}, {"Fri, 06 Apr 2001", "<2@x>"}}));
}

TEST(ScanPosts, PostsCountedBeforeAreCopies)
{
    PostIds before;
    before.Insert(MessageIdHash("<1@x>"));
    const std::string data = "From a\nMessage-ID: <1@x>\nDate: a\n\nFrom b\nMessage-ID: <2@x>\nDate: b\n\n";
    for (const std::int64_t rangeSize : {0, 5}) {
        // A new set for each pass: the scan adds <2@x>, so a set kept from the first pass would
        // turn message b into a copy in the second.
        PostIds ids;
        ids.InsertAll(before);
        const Scanned scanned = ScanOf(*MemoryFile(data), Layout(3, rangeSize, 2), &ids);
        EXPECT_EQ(scanned.posts, Posts({{"b", "<2@x>"}})) << "ranges of " << rangeSize;
        EXPECT_EQ(scanned.notes.copies, 1);
        EXPECT_TRUE(ids.Contains(MessageIdHash("<2@x>")));
        // <1@x> from before and <2@x> from this scan; finding the copy adds nothing.
        EXPECT_EQ(ids.Size(), 2u);
    }
}

// Random exports and mboxes from the pieces that matter to the rules, with
// few Message-IDs, so that copies are many and fall in every range.
class RandomMessages {
public:
    std::string Next()
    {
        // "\n" and "\r\n" are listed twice so that they come up more often. The NUL is built by
        // length, as the literal "\0" would convert to an empty string.
        static const std::string pieces[] = {
            "Path: a!b", "From: x", "Newsgroups: g", "Subject: s", "Received: from x", "Xref: h g:1", "Return-Path: <r>",
            "Date: Fri, 06 Apr 2001 10:00:00 +0100", "date: 5 Apr 2001 23:00 GMT", "DATE:", "Date:x",
            "Message-ID: <1@x>", "Message-Id: <2@x>", "message-id: <1@x> (c)", "Message-ID: <3@x", "Message-ID:",
            " folded", "\tfolded <2@x>", "From x Fri Apr  6 10:00:00 2001", "From ", ">From y", "From", "body text",
            "Note: x", ":", "X:", "a b: c", "D", "Date", "\r", "\n", "\r\n", "\n\n", "\r\n\r\n", "\r\r", "\n", "\r\n",
            "\x1a", std::string(1, '\0'), "\xff",
        };
        // About half the texts begin as an mbox. The others start with whatever piece comes first,
        // so both ways of finding messages are tried.
        std::string data = pick_(random_) % 2 == 0 ? "From a\n" : "";
        for (std::size_t n = length_(random_); n > 0; --n) {
            std::string piece = pieces[pick_(random_) % std::size(pieces)];
            // Ctrl+Z now and then, but not so often that little is left after it.
            if (piece == "\x1a" && pick_(random_) % 5 != 0)
                continue;
            // Most pieces end their line.
            if (piece.size() > 2 && pick_(random_) % 4 != 0)
                piece += pick_(random_) % 3 == 0 ? "\r\n" : "\n";
            // A piece left without a line end runs into the next one: "Date" followed by ":" makes
            // a Date field, and "D" followed by "Date" makes another name.
            data += piece;
        }
        return data;
    }

private:
    // The seed is fixed, so a failure comes back on the next run. The state carries on from call
    // to call, which makes each text depend on the number of calls before it.
    std::mt19937 random_{20010406};
    std::uniform_int_distribution<std::size_t> pick_{0, 1000};
    // A length of 0 is possible, and then the text is empty or just the "From a" line.
    std::uniform_int_distribution<std::size_t> length_{0, 90};
};

TEST(ScanPosts, RangesAndBlocksGiveThePostsOfAReadingInOrder)
{
    // Tiny ranges and blocks cut every message at every offset; copies fall
    // in other ranges than the first of them, whose ranges are read again.
    const std::int64_t rangeSizes[] = {0, 1, 2, 3, 5, 8, 24, 64, 200};
    // With blocks of 1 byte, each byte falls on a block boundary.
    const std::size_t blockSizes[] = {1, 2, 3, 7, 64, 4096};
    RandomMessages messages;
    for (int round = 0; round < 600; ++round) {
        const std::string data = messages.Next();
        std::int64_t copies = 0;
        const auto expected = AsHanded(reference::Counted(reference::Posts(data), &copies));
        for (int variant = 0; variant < 3; ++variant) {
            // The variants step through the tables at different speeds so that the pairings keep
            // changing. Round 4, variant 1 takes range size 8 (index 5), block size 3 (index 2), 1
            // thread (6 % 3 is 0) and reads of at most 5 bytes.
            const std::int64_t rangeSize = rangeSizes[(round + variant) % std::size(rangeSizes)];
            const std::size_t blockSize = blockSizes[(round / 3 + variant) % std::size(blockSizes)];
            const unsigned threads = 1 + static_cast<unsigned>(round + 2 * variant) % 3;
            const std::size_t maxRead = round % 3 == 0 ? SIZE_MAX : 1 + static_cast<std::size_t>(round) % 9;
            const Scanned scanned = ScanOf(*MemoryFile(data, maxRead), Layout(blockSize, rangeSize, threads));
            // ASSERT rather than EXPECT ends the test at the first difference, so that one text
            // with its layout is printed instead of hundreds.
            ASSERT_EQ(scanned.posts, expected) << "ranges of " << rangeSize << ", blocks of " << blockSize << ", "
                                               << threads << " threads, data " << testing::PrintToString(data);
            ASSERT_EQ(scanned.notes.copies, copies) << testing::PrintToString(data);
        }
        // Standard input and compressed files: in order, from a stream.
        FakeSource::Options streamed;
        // readableAt is not set here, unlike in MemoryFile, and the scan below therefore uses
        // range size 0 and one thread.
        streamed.maxRead = 1 + static_cast<std::size_t>(round) % 13;
        FakeSource stream(data, streamed);
        ASSERT_EQ(ScanOf(stream, Layout(1 + round % 5, 0, 1)).posts, expected) << testing::PrintToString(data);
    }
}

TEST(ScanPosts, LongLinesAndFieldsAreCutAlikeWhereverABlockEnds)
{
    // A Date field and a Message-ID kept to their first bytes, a field name
    // of the longest length read and one longer, which is no field.
    const std::string data = "Path: a\nDate: " + std::string(3000, 'x') + "\n folded\nMessage-ID: <" +
                             std::string(2000, 'i') + ">\n\nSubject: s\n" + std::string(998, 'X') +
                             ": a\nMessage-ID: <5@x>\nDate: z\n\nSubject: s\n" + std::string(999, 'Y') +
                             ": b\nMessage-ID: <6@x>\nDate: w\n";
    const auto expected = AsHanded(reference::Counted(reference::Posts(data)));
    // The third block gives no post: its name of 999 bytes is no field, so the header breaks off
    // before the Message-ID that would have made it a message. The assertion also guards the two
    // element accesses below.
    ASSERT_EQ(expected.size(), 2u);
    // The blank after the colon takes one of the kFieldKept bytes and is then left out of the
    // date, which leaves one x fewer. The folded line lies past the limit and does not show.
    EXPECT_EQ(expected[0].date, std::string(PostFinder::kFieldKept - 1, 'x'));
    EXPECT_EQ(expected[1].date, "z");
    for (const std::size_t blockSize : {1, 5, 997, 1000, 1024, 1030, 2047, 4096})
        EXPECT_EQ(ScanOf(data, Layout(blockSize, 0, 1)).posts, expected) << "blocks of " << blockSize;
}

TEST(ScanPosts, ARealFileInRanges)
{
    TempDir dir;
    RandomMessages messages;
    for (int round = 0; round < 30; ++round) {
        // Joining two texts can put a "From a" line in the middle of data that did not begin as an
        // mbox.
        const std::string data = messages.Next() + messages.Next();
        const std::string path = dir.Write("export.txt", data);
        const auto source = FileSource::Open(path);
        // The range size runs from 1 to 7 and is never 0 here, so each round reads by offset from
        // two threads. Round 9, for example, has blocks of 5 bytes and ranges of 3.
        EXPECT_EQ(ScanOf(*source, Layout(1 + round % 5, 1 + round % 7, 2)).posts,
                  AsHanded(reference::Counted(reference::Posts(data))))
            << testing::PrintToString(data);
    }
}

TEST(ScanPosts, ManyPostsARangeWithCopiesWithinAndAcross)
{
    // Thousands of posts a range, as a large file has: a copy of a post of
    // the same range, of the range before and of one far before, each found.
    std::mt19937 random(11);
    std::string data;
    std::vector<int> ids;
    for (int n = 0; n < 40000; ++n) {
        int id = n;
        // The first copy comes at n = 5, when ids already holds five entries, so the modulo below
        // never divides by zero. Up to 40000 this holds for 413 values of n, each of which repeats
        // an ID used earlier.
        if (n % 97 == 5)
            id = ids[random() % ids.size()];
        ids.push_back(id);
        data += "From x\nDate: " + std::to_string(1 + n % 28) + " Apr 2001 10:00:00 +0000\nMessage-ID: <" +
                std::to_string(id) + "@x>\n\nbody\n\n";
    }
    TempDir dir;
    const auto source = FileSource::Open(dir.Write("copies.mbox", data));
    // A message takes just under 70 bytes, so the file has about 2.7 million bytes. Ranges of 1
    // MiB cut that into three, with some 15,000 posts in a full one.
    const Scanned scanned = ScanOf(*source, Layout(4096, 1024 * 1024, 3));
    std::int64_t copies = 0;
    // Counted writes copies while this line is evaluated, so the two checks below have to come
    // after it.
    EXPECT_EQ(scanned.posts, AsHanded(reference::Counted(reference::Posts(data), &copies)));
    EXPECT_EQ(scanned.notes.copies, copies);
    // Makes sure that the data really holds many copies; without them the comparisons above would
    // prove little.
    EXPECT_GT(copies, 300);
}

TEST(SortHashes, SortsAsStdSortDoes)
{
    // The lambdas below capture this generator by reference, so it must outlive the table.
    std::mt19937_64 random(3);
    const struct {
        const char* what;
        // Gets the index of the element and returns its value. None of the spreads yields 0: two
        // set the lowest bit, one multiplies a number of at least 1 by an odd constant, and the
        // last stays far above 0. For the copies, index 3000 draws from 1001 numbers; the odd
        // factor spreads them over 64 bits while equal ones stay equal. The narrow band shifts out
        // 24 bits, so the top 24 bits of each value are 0.
        std::function<std::uint64_t(std::size_t)> value;
    } spreads[] = {
        {"even, as hashes are", [&](std::size_t) { return random() | 1; }},
        {"with copies", [&](std::size_t i) { return (random() % (i / 3 + 1) + 1) * 0x9E3779B97F4A7C15u; }},
        {"all in one narrow band", [&](std::size_t) { return (random() >> 24) | 1; }},
        {"in falling order", [&](std::size_t i) { return ~std::uint64_t{0} - i * 977; }},
    };
    for (const auto& spread : spreads) {
        for (const std::size_t size : {0, 1, 4095, 4096, 60000}) {
            std::vector<std::uint64_t> ids;
            for (std::size_t i = 0; i < size; ++i)
                ids.push_back(spread.value(i));
            // The copy has to be taken before SortHashes, which sorts ids in place.
            std::vector<std::uint64_t> sorted = ids;
            std::sort(sorted.begin(), sorted.end());
            SortHashes(ids);
            EXPECT_EQ(ids, sorted) << spread.what << ", " << size;
        }
    }
}

TEST(ScanPosts, ReadFailuresFailTheScan)
{
    std::string data;
    for (int i = 0; i < 100; ++i)
        data += "Path: a\r\nDate: Fri, 06 Apr 2001 10:00:00\r\n\r\nbody\r\n\r\n";
    // Each message has 52 bytes, 5200 in all, which makes 52 ranges of 100. The failures thus fall
    // in the first range, in one in the middle and on the very last byte, and the error must reach
    // the caller whichever thread met it.
    for (const std::size_t failAt : {std::size_t{10}, std::size_t{3000}, data.size() - 1}) {
        for (unsigned threads : {1u, 2u, 3u})
            EXPECT_THROW(ScanOf(*MemoryFile(data, SIZE_MAX, failAt), Layout(8, 100, threads)), EInOutError)
                << failAt << ", " << threads << " threads";
    }
}

TEST(FindEmptyLines, AgreesWithAByteByByteSearch)
{
    // Only loops this machine can run are tried, as an instruction the processor lacks would end
    // the program. A machine that chooses Avx512 is taken to run Avx2 as well.
    std::vector<SearchLoop> loops = {SearchLoop::Portable};
    if (ChosenSearchLoop() != SearchLoop::Portable)
        loops.push_back(SearchLoop::Avx2);
    if (ChosenSearchLoop() == SearchLoop::Avx512)
        loops.push_back(SearchLoop::Avx512);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 6);
    const char alphabet[] = {kCR, kLF, 'x', kLF, kCR, 'y', kCtrlZ};
    for (int round = 0; round < 300; ++round) {
        // Lengths are 201 to 237 bytes, and 600 more in every fourth round.
        std::string text(1 + 200 + round % 37 + (round % 4 == 0 ? 600 : 0), 'x');
        for (char& c : text) {
            c = alphabet[pick(random)];
            // Ctrl+Z ends the search, so only about one byte in 49 stays one (1/7 times 1/7);
            // otherwise little text would be left to search.
            if (c == kCtrlZ && pick(random) != 0)
                c = 'z';
        }
        // Starts at 1 because the search looks at the byte before its start, which must belong to
        // the text. The changing offsets also vary the alignment.
        for (std::size_t from = 1; from < 70; from += 1 + round % 5) {
            const char* begin = text.data() + from;
            // In two rounds of three, one or two bytes of text lie past the end; a line end or
            // Ctrl+Z there must not be reported.
            const char* end = text.data() + text.size() - round % 3;
            const char* expectedEnd = std::find(begin, end, kCtrlZ);
            std::vector<const char*> expected;
            for (const char* p = begin; p != expectedEnd; ++p) {
                // A hit is a line end right after another one, unless the two are a CR LF pair. In
                // "x\r\n\r\n" the CR at index 3 is a hit, as it follows an LF, and the LF at index
                // 4 is not, as it completes the pair.
                if (IsLineEnd(p[-1]) && IsLineEnd(p[0]) && !(p[-1] == kCR && p[0] == kLF))
                    expected.push_back(p);
            }
            for (const SearchLoop loop : loops) {
                std::vector<const char*> found;
                const char* hits[2 * kLineStartBatch];
                const char* p = begin;
                const char* dataEnd = end;
                // The hit buffer may fill up before the end, so the search is called again from
                // where it stopped until it meets the end or a Ctrl+Z.
                while (p != end) {
                    const LineStartSearch search = FindEmptyLinesWith(loop, p, end, hits, std::size(hits));
                    found.insert(found.end(), hits, hits + search.found);
                    if (search.ctrlZ) {
                        // With ctrlZ set, resume points at the Ctrl+Z itself, which the check of
                        // dataEnd below relies on.
                        dataEnd = search.resume;
                        break;
                    }
                    // A call that found nothing and stopped before the end could repeat forever in
                    // this loop.
                    ASSERT_TRUE(search.found > 0 || search.resume == end) << "stopped early";
                    p = search.resume;
                }
                ASSERT_EQ(found, expected) << int(loop) << ": " << testing::PrintToString(text);
                ASSERT_EQ(dataEnd, expectedEnd) << int(loop);
            }
        }
    }
}

TEST(PostIds, HoldsWhatItIsGivenAndSaysWhatItShares)
{
    std::mt19937_64 random(11);
    PostIds ids;
    PostIds others;
    std::set<std::uint64_t> kept;
    for (int i = 0; i < 20000; ++i) {
        // Hashes close together as well as far apart, 0 never.
        const std::uint64_t id = i % 3 == 0 ? 1 + static_cast<std::uint64_t>(i % 500) : random() | 1;
        // Insert must return true just for the first of equal IDs, as std::set does. Every third
        // ID lies between 1 and 500, so most of those 6667 are repeats.
        EXPECT_EQ(ids.Insert(id), kept.insert(id).second) << i;
        if (i % 7 == 0)
            others.Insert(random() | 1);
    }
    EXPECT_EQ(ids.Size(), kept.size());
    for (const std::uint64_t id : kept)
        ASSERT_TRUE(ids.Contains(id));
    // 1000 was never inserted: the small IDs end at 500, and the random ones are odd.
    EXPECT_FALSE(ids.Contains(1000));
    EXPECT_FALSE(ids.SharesAny(others));
    EXPECT_FALSE(others.SharesAny(ids));
    // From here the two sets share exactly one ID, which must be found whichever set is asked.
    others.Insert(*kept.rbegin());
    EXPECT_TRUE(ids.SharesAny(others));
    EXPECT_TRUE(others.SharesAny(ids));
    PostIds all;
    all.InsertAll(ids);
    all.InsertAll(others);
    // The shared ID is held once in the union, hence one less than the sum.
    EXPECT_EQ(all.Size(), kept.size() + others.Size() - 1);
    EXPECT_FALSE(PostIds().SharesAny(all));
}

TEST(MessageIdHash, TheIdIsItsAngleBracketsOrItsTrimmedText)
{
    const struct {
        const char* field;
        const char* id;
    } cases[] = {
        {" <1@x>", "<1@x>"},          {"<1@x> (comment)", "<1@x>"}, {"\r\n\t<1@x>", "<1@x>"},
        {"(c) <1@x> <2@x>", "<1@x>"}, {" plain \t", "plain"},      {"<1@x", "<1@x"},
        {"", ""},                     {" \t ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageIdOf(c.field), c.id) << '"' << c.field << '"';
        // Hashing the whole field must equal hashing the ID taken from it. A field that is empty
        // or all blanks gives 0, the value that stands for no ID.
        EXPECT_EQ(MessageIdHash(c.field), *c.id ? MessageIdHash(c.id) : 0u) << '"' << c.field << '"';
    }
    // The case of the ID is kept in the hash, so these two are different posts.
    EXPECT_NE(MessageIdHash("<1@x>"), MessageIdHash("<1@X>"));
    // The same on every machine and in every version: cache files and lists of IDs keep them.
    EXPECT_EQ(MessageIdHash("<20030101151614.GA21924@frobozz.local>"), 2828631174843257293u);
    EXPECT_EQ(MessageIdHash("<1@x>"), MessageIdHash("<1@x>  "));
}

}  // namespace
