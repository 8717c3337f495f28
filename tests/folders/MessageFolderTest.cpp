/*
 * Checks that counting a folder of message files gives the same figures as counting one export of
 * the same messages joined in folder order. Message makes the text of a message from its number;
 * the tests write it to disk, plain or compressed, and keep the same strings in a list that Export
 * joins. ExpectCountedAsExport then counts both sides under several batch and block sizes and
 * compares the results as text. The remaining tests cover what that comparison can't show: damaged
 * files, messages that vanish after listing, progress and stopping, copies of posts, the order of
 * names, and which folders are accepted.
 */
#include "MessageFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "ClockZone.h"
#include "DaysCsv.h"
#include "DaysTally.h"
#include "EInOutError.h"
#include "FakeSource.h"
#include "PeriodCounts.h"
#include "PeriodTally.h"
#include "PostIds.h"
#include "Reference.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// A message as a mail or news program keeps it: its header's Date (in one of
// the forms found in the wild, or none; its seconds tell the messages apart),
// with Date: lines in the body too; a message that begins with its Date
// follows one whose last line has no line end.
std::string Message(int n)
{
    // With eight entries, n % 8 picks the form: Message(9) takes entry 1 and reads "Fri, 6 Apr
    // 2001 23:30:09 -0400". Remainder 5 folds the zone onto a second line, and remainder 7 gives a
    // header without a Date. Adding or moving an entry shifts the form of the other messages and
    // with it the cases the tests below pick by number.
    static const char* const kDates[] = {
        "Date: Fri, 06 Apr 2001 10:00:%02d +0100\n",
        "Date: Fri, 6 Apr 2001 23:30:%02d -0400\n",
        "Date: Thu, 05 Apr 2001 23:10:%02d GMT\n",
        "Date: Fri Apr  6 02:39:%02d 2001\n",
        "Date: 06 Apr 2001 09:30:%02d GMT\n",
        "Date: Sat, 07 Apr 2001 08:00:%02d\n +0200\n",
        "Date: Sat, 07 Apr 01 12:00:%02d +0000\n",
        "",
    };
    char date[64];
    // n % 60 keeps the seconds valid and at two digits, so the longest form fits the buffer.
    // Messages 60 apart can share a date line, but their Message-IDs still differ.
    std::snprintf(date, sizeof date, kDates[n % std::size(kDates)], n % 60);
    // A multiple of 8 starts straight with its Date line. Message(7) has no final line end, so
    // Message(8) after it shows whether the boundary between two files is treated as the end of a
    // line.
    std::string text = n % 8 == 0 ? "" : "From: someone@example.invalid\nSubject: message " + std::to_string(n) + "\n";
    text += date;
    text += "Message-ID: <" + std::to_string(n) + "@example.invalid>\n\nText.\n";
    // This stands at the start of a line in the body, so a count of date lines meets it as well as
    // the one in the header.
    if (n % 5 == 0)
        text += "Date: Thu, 05 Apr 2001 23:59:00 +0000 quoted in the body\n";
    if (n % 7 == 0)
        text += "the last line without a line end";
    // Each line end becomes CR LF, inside a folded Date too. Message(77) combines the cases: a
    // folded date with CR LF and a last line that still has no end.
    if (n % 11 == 0) {
        std::string crlf;
        for (const char c : text) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        return crlf;
    }
    return text;
}

void WriteFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of this statement, so the content is written out before
    // anything reads the file. An existing file is replaced, which the tests that damage or
    // restore a message rely on.
    std::ofstream(path, std::ios::binary) << content;
}

// What the format's own tool makes of a message, written to path.
void WriteCompressed(const fs::path& path, const std::string& content, const char* tool)
{
    // The plain text goes to a neighbouring file, the tool writes its output under the message's
    // own name, and the neighbour is removed again so that the folder holds the compressed message
    // alone.
    WriteFile(path.string() + ".plain", content);
    const std::string command = std::string(tool) + " -c -q '" + path.string() + ".plain' > '" + path.string() + "'";
    // A failed ASSERT returns from this helper only; the calling test carries on and reports its
    // own failures after this one.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove(path.string() + ".plain");
}

// The export of the messages, in the order given: each followed by a line
// end when its last line has none, as a program exporting them writes them.
std::string Export(const std::vector<std::string>& messages)
{
    std::string text;
    for (const std::string& message : messages) {
        text += message;
        // A CR counts as a line end here, and an empty message adds nothing, not even a blank
        // line: "a", "" and "b\n" become "a\nb\n".
        if (!message.empty() && message.back() != '\n' && message.back() != '\r')
            text += '\n';
    }
    return text;
}

// Puts the whole result of a count into one string, so that a single comparison covers the figures
// per day, the number of date lines and the groups of lines that were not counted, each with its
// first line. A mismatch then shows the differing text in the test's output.
std::string Overview(DateSource& source, const std::optional<ClockZone>& zone)
{
    const DaysOverview overview = zone ? CountDays(source, *zone) : CountDays(source);
    std::string text = DaysCsv(overview) + "date lines: " + std::to_string(overview.dateLines) + "\n";
    for (const LineGroup& group : overview.unmatched)
        text += std::string(DescribeShape(group.shape)) + " " + std::to_string(group.lines) + " " + group.first + "\n";
    for (const LineGroup& group : overview.unreadable)
        text += std::string(DescribeShape(group.shape)) + " " + std::to_string(group.lines) + " " + group.first + "\n";
    return text;
}

// Ways of reading a folder that put a boundary between batches after every
// message and between blocks inside messages, besides the programs' own, with
// io_uring (where the system allows it) and without.
const std::vector<FolderReading> kEveryBoundary = {{}, {0, 0, 0, false}, {1, 1, 3}, {3, 2, 64, false}, {2, 5, 1}};

// For each way of reading, compares the folder with the export three times: days as written, days
// by a clock, and the count from eleven to eleven. The list inOrder must hold the messages in the
// order the folder is read, because a date line may continue in the next message and each group
// reports its first line.
void ExpectCountedAsExport(const fs::path& folder, const std::vector<std::string>& inOrder,
                           const std::vector<FolderReading>& readings = kEveryBoundary)
{
    for (const FolderReading& reading : readings) {
        // The fields of a FolderReading are readers, batch, block size and whether to use the
        // ring; the trace names them, since the same check runs for each combination.
        SCOPED_TRACE("readers " + std::to_string(reading.readers) + ", batch " + std::to_string(reading.batch) +
                     ", block " + std::to_string(reading.blockSize) + (reading.ring ? "" : ", no ring"));
        // The empty optional makes Overview count the dates as written, the other one by the clock
        // in Amsterdam.
        for (const auto& zone : {std::optional<ClockZone>(), ClockZone::Find("Europe/Amsterdam")}) {
            SCOPED_TRACE(zone ? "by a clock" : "as written");
            FakeSource exportedBytes(Export(inOrder));
            ExportSource exported(exportedBytes);
            const auto read = OpenMessageFolder(folder.string(), reading);
            EXPECT_EQ(Overview(*read, zone), Overview(exported, zone));
        }
        // Both sides are opened afresh for this count, so it doesn't depend on what the earlier
        // scans left behind.
        FakeSource exportedBytes(Export(inOrder));
        ExportSource exported(exportedBytes);
        const auto read = OpenMessageFolder(folder.string(), reading);
        const DateKeys day = MakeDateKeys("Fri, 06 Apr 2001");
        EXPECT_EQ(CountElevenToEleven(*read, day, MakeDateKeys("Thu, 05 Apr 2001")),
                  CountElevenToEleven(exported, day, MakeDateKeys("Thu, 05 Apr 2001")));
    }
}

// The messages are spread over cur and new, yet have to be read as one list by time of delivery,
// whichever of the two holds them.
TEST(MessageFolder, MaildirCountsAsTheExportOfItsMessages)
{
    TempDir temp;
    const fs::path maildir = temp.path() / "Maildir";
    std::vector<std::string> inOrder;
    // Names begin with the time of delivery: 999999999 came before 1000000000.
    const std::vector<std::pair<std::string, int>> messages = {
        {"cur/999999998.M1P1.host:2,S", 1}, {"new/999999999.M2P1.host", 2}, {"cur/1000000000.M3P1.host:2,RS", 3},
        {"cur/1000000001.M4P1.host:2,", 4}, {"new/1000000002.M5P1.host", 5}, {"cur/1000000003.M6P1.host:2,S", 7}};
    for (const auto& [name, n] : messages) {
        WriteFile(maildir / name, Message(n));
        inOrder.push_back(Message(n));
    }
    // None of these may reach the count: a file in tmp, a hidden file, a file beside cur and new,
    // and a subfolder. Each of the files holds a full message, so reading one by mistake would
    // change the figures or the list of lines not counted.
    WriteFile(maildir / "tmp/1000000004.M7P1.host", Message(8));  // still being delivered
    WriteFile(maildir / "cur/.hidden", Message(9));
    WriteFile(maildir / "dovecot-uidlist", Message(10));
    fs::create_directories(maildir / ".Sent/cur");
    ExpectCountedAsExport(maildir, inOrder);
}

TEST(MessageFolder, MhAndSpoolFoldersCountAsTheExportOfTheirMessages)
{
    TempDir temp;
    const fs::path folder = temp.path() / "inbox";
    std::vector<std::string> inOrder;
    // Nine multiples of 13 are skipped, which leaves 111 numbered messages; the link named 122
    // below makes it 112.
    for (int n = 1; n <= 120; ++n) {
        if (n % 13 == 0)
            continue;  // numbers with gaps, as removal leaves them
        WriteFile(folder / std::to_string(n), Message(n));
        inOrder.push_back(Message(n));
    }
    WriteFile(folder / ".mh_sequences", "unseen: 1-120\n" + Message(200));
    WriteFile(folder / ".overview", Message(201));
    WriteFile(folder / ",13", Message(202));  // removed by MH
    // A numbered file in a subfolder: only the folder itself is read, not those below it.
    WriteFile(folder / "sub/5", Message(203));
    // The name is a valid message number, but a FIFO is no message. Opening one to read would
    // normally wait for a writer, and there is none here, so a reader that takes it for a file
    // could hang.
    ASSERT_EQ(::mkfifo((folder / "121").c_str(), 0600), 0);
    // A link to a message is one; one that leads nowhere is not.
    WriteFile(temp.path() / "elsewhere", Message(122));
    fs::create_symlink(temp.path() / "elsewhere", folder / "122");
    // The link's target goes last in the expected order, since 122 follows 120 by number. Its
    // content lies outside the folder, so the message is found through the link alone.
    inOrder.push_back(Message(122));
    fs::create_symlink(temp.path() / "nowhere", folder / "123");
    ExpectCountedAsExport(folder, inOrder);
}

TEST(MessageFolder, CompressedLargeAndEmptyMessagesCountAsTheirExport)
{
    TempDir temp;
    const fs::path folder = temp.path() / "spool";
    std::vector<std::string> inOrder;
    const char* const tools[] = {"gzip", "bzip2", "xz", "zstd"};
    for (int n = 1; n <= 40; ++n) {
        std::string message = Message(n);
        // Messages 3, 13, 23 and 33 grow by 20000 lines of 53 bytes, a little over a megabyte.
        // Numbers 3 and 23 stay plain, 13 is packed with zstd and 33 with gzip, so long messages
        // are read both ways.
        if (n % 10 == 3) {
            // More than is read ahead: read in order, by the reader itself.
            for (int line = 0; line < 20000; ++line)
                message += "Date: Sat, 07 Apr 2001 10:00:00 +0000 in a long body\n";
        }
        // 17 % 4 is 1, so the empty message is also a compressed one: a file with bytes in it that
        // unpacks to nothing.
        if (n == 17)
            message.clear();
        // Every fourth message is compressed and the tools take turns: 1 gets gzip, 5 bzip2, 9 xz,
        // 13 zstd, and 17 gzip again.
        if (n % 4 == 1)
            WriteCompressed(folder / std::to_string(n), message, tools[(n / 4) % 4]);
        else
            WriteFile(folder / std::to_string(n), message);
        inOrder.push_back(message);
    }
    // Blocks larger than those of kEveryBoundary keep the long messages quick.
    ExpectCountedAsExport(folder, inOrder, {{}, {1, 1, 4096}, {3, 2, 10000, false}});
}

TEST(MessageFolder, ACtrlZEndsTheDataAsInTheExport)
{
    TempDir temp;
    const fs::path folder = temp.path() / "mh";
    // The literal ends right after \x1A because a hex escape takes in all hex digits that follow
    // it within the same literal.
    const std::vector<std::string> messages = {Message(1), "Date: Fri, 06 Apr 2001 10:00:00 +0100\n\x1A" + Message(1),
                                               Message(1)};
    for (std::size_t i = 0; i < messages.size(); ++i)
        WriteFile(folder / std::to_string(i + 1), messages[i]);
    ExpectCountedAsExport(folder, messages);
    const auto read = OpenMessageFolder(folder.string());
    // One date comes from the first message and one from the second before its Ctrl-Z. The text
    // after the Ctrl-Z and the whole third message hold the same day again, so ending only the
    // second message there would give 3, and ignoring the Ctrl-Z 4.
    EXPECT_EQ(CountMidnightToMidnight(*read, MakeDateKeys("Fri, 06 Apr 2001")), 2);
}

TEST(MessageFolder, ADateLineGoesOnInTheNextMessageAsInTheExport)
{
    // A line that starts with a blank continues the date line before it, in
    // the next message too: counted by a clock, the zone comes from there.
    TempDir temp;
    const fs::path folder = temp.path() / "mh";
    // The third message's date gets its zone from the fifth, across an empty file: 23:30 on
    // Thursday at -0500 is 06:30 on Friday in Amsterdam, so losing the zone can move it to another
    // day. The first lacks a line end, and the last has no message after it to continue it.
    const std::vector<std::string> messages = {
        "Subject: a\nDate: Fri, 06 Apr 2001 23:30:00",
        " +0200\nText.\n",
        "Date: Thu, 05 Apr 2001 23:30:00\n",
        "",
        " -0500\nText.\n",
        "Date: Thu, 05 Apr 2001 22:00:00\r\n",
        "\t(a comment) +0100\r\n",
        "Date: Fri, 06 Apr 2001 08:00:00\n",
    };
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // The continuation of the third message's date is itself compressed, so the line also
        // carries over from a plain file to an unpacked one.
        if (i == 4)
            WriteCompressed(folder / std::to_string(i + 1), messages[i], "gzip");
        else
            WriteFile(folder / std::to_string(i + 1), messages[i]);
    }
    ExpectCountedAsExport(folder, messages);
}

TEST(MessageFolder, ACompressedMessageIsCheckedPastItsCtrlZ)
{
    TempDir temp;
    const fs::path folder = temp.path() / "mh";
    WriteFile(folder / "1", Message(1));
    // The Ctrl-Z comes before the end of the compressed data. A reader that stopped there would
    // never reach the trailer and would miss the damage.
    WriteCompressed(folder / "2", "Date: Fri, 06 Apr 2001 10:00:00 +0100\n\x1A" + Message(2), "gzip");
    std::string damaged;
    {
        // The inner block closes the file before it is written again below.
        std::ifstream in(folder / "2", std::ios::binary);
        damaged.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A gzip file ends with four bytes of CRC-32 and four of length, so the sixth byte from the
    // end is the third of the CRC. The XOR always changes it, while the packed data stays whole:
    // only the check at the end can tell.
    damaged[damaged.size() - 6] ^= 0x55;  // in the CRC-32 of the gzip trailer
    WriteFile(folder / "2", damaged);
    for (const FolderReading& reading : kEveryBoundary) {
        SCOPED_TRACE("block " + std::to_string(reading.blockSize) + (reading.ring ? "" : ", no ring"));
        try {
            // The count has to fail as a whole and name file 2, even though file 1 is intact and
            // the text before the Ctrl-Z can be read.
            CountMidnightToMidnight(*OpenMessageFolder(folder.string(), reading), MakeDateKeys("Fri, 06 Apr 2001"));
            ADD_FAILURE() << "a damaged message counted";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.code(), IoCode::DamagedFile);
            EXPECT_EQ(error.file(), (folder / "2").string());
        }
    }
}

TEST(MessageFolder, MessagesThatLeaveBeforeTheyAreReadAreLeftOut)
{
    TempDir temp;
    const fs::path folder = temp.path() / "Maildir";
    fs::create_directories(folder / "tmp");
    std::vector<std::string> kept;
    for (int n = 1; n <= 9; ++n) {
        // Odd numbers go to cur and even ones to new, so the order by delivery time switches
        // between the two folders with each message.
        WriteFile(folder / (n % 2 ? "cur" : "new") / (std::to_string(1000000000 + n) + ".M1.host"), Message(n));
        if (n % 3 != 0)
            kept.push_back(Message(n));
    }
    for (const FolderReading& reading : kEveryBoundary) {
        // Opening has to come before the changes below, so that the names are listed while the
        // files are still there and the scan finds them gone. Messages 3, 6 and 9 leave, one in
        // each way; the six others must count.
        const auto read = OpenMessageFolder(folder.string(), reading);
        // Listed, then gone: moved away, or replaced by what is not a message.
        fs::rename(folder / "cur/1000000003.M1.host", folder / "tmp/moved");
        fs::remove(folder / "new/1000000006.M1.host");
        ASSERT_EQ(::mkfifo((folder / "new/1000000006.M1.host").c_str(), 0600), 0);
        fs::remove(folder / "cur/1000000009.M1.host");
        fs::create_directory(folder / "cur/1000000009.M1.host");
        FakeSource exportedBytes(Export(kept));
        ExportSource exported(exportedBytes);
        EXPECT_EQ(Overview(*read, std::nullopt), Overview(exported, std::nullopt));
        // Puts the three messages back, so that the next reading again lists nine.
        fs::rename(folder / "tmp/moved", folder / "cur/1000000003.M1.host");
        fs::remove(folder / "new/1000000006.M1.host");
        WriteFile(folder / "new/1000000006.M1.host", Message(6));
        fs::remove(folder / "cur/1000000009.M1.host");
        WriteFile(folder / "cur/1000000009.M1.host", Message(9));
    }
}

TEST(MessageFolder, ScanReportsProgressAndStops)
{
    TempDir temp;
    const fs::path folder = temp.path() / "mh";
    for (int n = 1; n <= 50; ++n)
        WriteFile(folder / std::to_string(n), Message(n));
    std::mutex mutex;
    std::vector<ScanProgress> seen;
    ScanControl control;
    control.progress = [&](const ScanProgress& progress) {
        // Progress may be reported from the threads of several readers, so the list is guarded.
        const std::lock_guard lock(mutex);
        seen.push_back(progress);
    };
    PeriodTally count(MakeDateKeys("Fri, 06 Apr 2001"));
    OpenMessageFolder(folder.string(), {0, 4, 0})->Scan(count, control);
    ASSERT_FALSE(seen.empty());
    for (const ScanProgress& progress : seen) {
        EXPECT_EQ(progress.unit, ScanProgress::Unit::Messages);
        EXPECT_EQ(progress.total, 50);
        EXPECT_LE(progress.done, 50);
    }
    // Looks for the full count among all the reports rather than in the last one, so the test
    // doesn't depend on the order in which they were noted.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const ScanProgress& p) { return p.done == 50; }));

    // Asked to stop before the scan and while it runs, with messages on
    // their way through the ring; one reader, so that the stop comes before
    // the second batch.
    for (const FolderReading& reading : {FolderReading{1, 5, 0}, FolderReading{1, 2, 0, false}, FolderReading{1, 20, 0}}) {
        std::stop_source stop;
        // The stop is requested before Scan begins, and the earlier progress function is removed
        // so that it takes no part.
        stop.request_stop();
        control.stop = stop.get_token();
        control.progress = {};
        PeriodTally stopped(MakeDateKeys("Fri, 06 Apr 2001"));
        EXPECT_THROW(OpenMessageFolder(folder.string(), reading)->Scan(stopped, control), ScanCancelled);

        std::stop_source later;
        control.stop = later.get_token();
        // The first report asks for the stop, so the scan must notice it between batches: with 50
        // messages, batches of 20 leave two more to come. The function refers to a local of this
        // pass; the next pass clears it before scanning again.
        control.progress = [&later](const ScanProgress&) { later.request_stop(); };
        EXPECT_THROW(OpenMessageFolder(folder.string(), reading)->Scan(stopped, control), ScanCancelled);
    }
}

// The figures of the posts a reading in order counts, each post's Date field
// added as the count adds it.
std::string PostsOverview(const std::vector<reference::Post>& posts, std::int64_t withoutDate, std::int64_t copies)
{
    // Finding the zone must succeed, as the result is used without a check.
    DaysTally tally(*ClockZone::Find("Europe/Amsterdam"));
    for (const reference::Post& post : posts)
        tally.AddPost(post.date, MessageIdHash(post.messageId));
    DaysOverview overview = tally.Result();
    // Marks the result as a count of posts, as the count it is compared with is asked for, before
    // both are turned into CSV.
    overview.counted = Counted::Posts;
    return DaysCsv(overview) + "without date " + std::to_string(withoutDate) + ", copies " +
           std::to_string(copies) + "\n";
}

// Builds the expected text from the file contents alone, then requires each way of reading to give
// the same. Files 7, 14 and so on to 56 repeat the message six before them, so eight of the sixty
// are copies and 52 remain.
TEST(MessageFolder, PostsAreOnePerFileCopiesOnceInFolderOrder)
{
    TempDir temp;
    const fs::path folder = temp.path() / "mh";
    std::vector<std::string> files;
    for (int n = 1; n <= 60; ++n) {
        // Message(n) has no Date for n % 8 == 7 and a Date line in the body
        // for n % 5 == 0; every seventh file is a copy of one far before it,
        // in another batch for most readings.
        std::string message = n % 7 == 0 ? Message(n - 6) : Message(n);
        if (n == 20)
            message = "From someone Fri Apr  6 10:00:00 2001\n" + message;  // a spool's envelope line
        // Some of the pairs differ in form on disk: 22 is compressed and its copy 28 plain, while
        // 49 is a compressed copy of the plain 43. Copies have to be recognised by what the files
        // contain.
        if (n % 9 == 4)
            WriteCompressed(folder / std::to_string(n), message, "gzip");
        else
            WriteFile(folder / std::to_string(n), message);
        files.push_back(message);
    }
    std::int64_t copies = 0;
    const std::vector<reference::Post> found = reference::FolderPosts(files);
    const std::vector<reference::Post> counted = reference::Counted(found, &copies);
    const std::int64_t withoutDate =
        std::count_if(counted.begin(), counted.end(), [](const reference::Post& post) { return post.date.empty(); });
    // Without a copy and a message lacking a date, the comparison would pass without testing
    // either figure.
    ASSERT_GT(copies, 0);
    ASSERT_GT(withoutDate, 0);
    const std::string expected = PostsOverview(counted, withoutDate, copies);
    for (const FolderReading& reading : kEveryBoundary) {
        SCOPED_TRACE("readers " + std::to_string(reading.readers) + ", batch " + std::to_string(reading.batch));
        ScanControl control;
        control.what = Counted::Posts;
        SourceNotes notes;
        const DaysOverview overview =
            CountDays(*OpenMessageFolder(folder.string(), reading), *ClockZone::Find("Europe/Amsterdam"), control, &notes);
        EXPECT_EQ(DaysCsv(overview) + "without date " + std::to_string(notes.withoutDate) + ", copies " +
                      std::to_string(notes.copies) + "\n",
                  expected);
    }

    // Posts counted before the folder (an earlier source of the count) are copies in it.
    PostIds before;
    before.Insert(MessageIdHash(reference::FolderPosts({Message(1)}).front().messageId));
    ScanControl control;
    control.what = Counted::Posts;
    control.posts = &before;
    SourceNotes notes;
    // The scan adds the ids it counts to the set it was given: one was there already and 51 are
    // new, which makes the 52 checked below.
    CountDays(*OpenMessageFolder(folder.string(), {1, 1, 3}), control, &notes);
    EXPECT_EQ(notes.copies, copies + 1);  // file 1; file 7, its copy, was one already
    EXPECT_EQ(before.Size(), counted.size());  // every message has a Message-ID
}

TEST(MessageFolder, Order)
{
    TempDir temp;
    // The files are empty: listing goes by name and kind, not by content.
    for (const char* name : {"10", "9", "011", "11", "1", "README", "2x", ",3", ".mh_sequences"})
        WriteFile(temp.path() / "mh" / name, "");
    std::vector<std::string> names;
    for (const std::string& path : MessageFiles((temp.path() / "mh").string()))
        names.push_back(fs::path(path).filename().string());
    // Names made of digits alone are messages, in order of value, so 9 comes before 10. 011 and 11
    // have the same value, and the one with the leading zero comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"1", "9", "10", "011", "11"}));

    for (const char* name : {"cur/b10:2,S", "cur/b9:2,", "new/a", "cur/B", "new/b010", "tmp/0"})
        WriteFile(temp.path() / "md" / name, "");
    names.clear();
    for (const std::string& path : MessageFiles((temp.path() / "md").string()))
        names.push_back(fs::path(path).filename().string());
    // Digits within a name compare by value, so b9 comes before b010 and b10, which tie at ten and
    // again put the leading zero first. Capitals come before small letters, the names from cur and
    // new are merged, and tmp is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b9:2,", "b010", "b10:2,S"}));
}

TEST(MessageFolder, WhatIsAFolderOfMessages)
{
    struct Case {
        const char* name;
        std::vector<const char*> files;    // a name ending in / is a folder
        bool ofMessages;
    };
    const Case cases[] = {
        {"empty: an MH folder or a group whose messages have all gone", {}, true},
        {"a Maildir with none", {"cur/", "new/", "tmp/"}, true},
        {"an MH folder with sequences only", {".mh_sequences"}, true},
        {"an MH folder with removed messages only", {",3", ",4"}, true},
        {"a spool group with its overview only", {".overview"}, true},
        {"an MH folder with a message", {"12", "README"}, true},
        {"a folder of other files, as /etc", {"passwd", "hosts", "ssl/", ".pwd.lock"}, false},
        {"the parent of MH folders", {"inbox/", "lists/", "drafts/"}, false},
        {"half a Maildir", {"cur/", "tmp/"}, false},
        {"dot files of other programs", {".git/", ".hidden"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const fs::path folder = temp.path() / "folder";
        fs::create_directories(folder);
        for (const std::string file : c.files) {
            if (file.back() == '/')
                fs::create_directories(folder / file);
            else
                WriteFile(folder / file, "Date: Fri, 06 Apr 2001 10:00:00 +0100\n");
        }
        // Only the folder with message 12 has something to count. README beside it holds the same
        // date line, so a result of 2 would mean that it was read too. The size is tested first
        // because the list may be empty.
        const std::int64_t expected = c.files.size() == 2 && std::string(c.files[0]) == "12" ? 1 : 0;
        try {
            // A folder wrongly accepted fails at the check after this line, one wrongly refused
            // fails in the handler, so both outcomes are tested for each case.
            const auto read = OpenMessageFolder(folder.string());
            EXPECT_TRUE(c.ofMessages);
            EXPECT_EQ(CountMidnightToMidnight(*read, MakeDateKeys("Fri, 06 Apr 2001")), expected);
        } catch (const NotAMessageFolder& error) {
            EXPECT_FALSE(c.ofMessages);
            EXPECT_EQ(std::string(error.what()),
                      folder.string() + ": The folder holds no messages; it is not a Maildir, MH or news spool folder");
        }
    }
}

// A path that doesn't exist is no folder, and opening it reports a file not found under the full
// path that was asked for.
TEST(MessageFolder, MissingFolders)
{
    TempDir temp;
    EXPECT_TRUE(IsFolder(temp.path().string()));
    EXPECT_FALSE(IsFolder((temp.path() / "missing").string()));
    try {
        OpenMessageFolder((temp.path() / "missing").string());
        ADD_FAILURE() << "a missing folder opened";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.code(), IoCode::FileNotFound);
        EXPECT_EQ(error.file(), (temp.path() / "missing").string());
    }
}

}  // namespace
