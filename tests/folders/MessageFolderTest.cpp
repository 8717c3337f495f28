#include "MessageFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ClockZone.h"
#include "DaysCsv.h"
#include "DaysTally.h"
#include "EInOutError.h"
#include "FakeSource.h"
#include "PeriodCounts.h"
#include "PeriodTally.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// A message as a mail or news program keeps it: its header's Date (in one of
// the forms found in the wild, or none; its seconds tell the messages apart),
// with Date: lines in the body too; a message that begins with its Date
// follows one whose last line has no line end.
std::string Message(int n)
{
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
    std::snprintf(date, sizeof date, kDates[n % std::size(kDates)], n % 60);
    std::string text = n % 8 == 0 ? "" : "From: someone@example.invalid\nSubject: message " + std::to_string(n) + "\n";
    text += date;
    text += "Message-ID: <" + std::to_string(n) + "@example.invalid>\n\nText.\n";
    if (n % 5 == 0)
        text += "Date: Thu, 05 Apr 2001 23:59:00 +0000 quoted in the body\n";
    if (n % 7 == 0)
        text += "the last line without a line end";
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
    std::ofstream(path, std::ios::binary) << content;
}

// What the format's own tool makes of a message, written to path.
void WriteCompressed(const fs::path& path, const std::string& content, const char* tool)
{
    WriteFile(path.string() + ".plain", content);
    const std::string command = std::string(tool) + " -c -q '" + path.string() + ".plain' > '" + path.string() + "'";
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
        if (!message.empty() && message.back() != '\n' && message.back() != '\r')
            text += '\n';
    }
    return text;
}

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

void ExpectCountedAsExport(const fs::path& folder, const std::vector<std::string>& inOrder)
{
    for (const auto& zone : {std::optional<ClockZone>(), ClockZone::Find("Europe/Amsterdam")}) {
        SCOPED_TRACE(zone ? "by a clock" : "as written");
        FakeSource exportedBytes(Export(inOrder));
        ExportSource exported(exportedBytes);
        const auto read = OpenMessageFolder(folder.string());
        EXPECT_EQ(Overview(*read, zone), Overview(exported, zone));
    }
    FakeSource exportedBytes(Export(inOrder));
    ExportSource exported(exportedBytes);
    const auto read = OpenMessageFolder(folder.string());
    const DateKeys day = MakeDateKeys("Fri, 06 Apr 2001");
    EXPECT_EQ(CountElevenToEleven(*read, day, MakeDateKeys("Thu, 05 Apr 2001")),
              CountElevenToEleven(exported, day, MakeDateKeys("Thu, 05 Apr 2001")));
}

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
    for (int n = 1; n <= 120; ++n) {
        if (n % 13 == 0)
            continue;  // numbers with gaps, as removal leaves them
        WriteFile(folder / std::to_string(n), Message(n));
        inOrder.push_back(Message(n));
    }
    WriteFile(folder / ".mh_sequences", "unseen: 1-120\n" + Message(200));
    WriteFile(folder / ".overview", Message(201));
    WriteFile(folder / ",13", Message(202));  // removed by MH
    WriteFile(folder / "sub/5", Message(203));
    ASSERT_EQ(::mkfifo((folder / "121").c_str(), 0600), 0);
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
        if (n % 10 == 3) {
            // More than is read ahead: read in order, by the reader itself.
            for (int line = 0; line < 20000; ++line)
                message += "Date: Sat, 07 Apr 2001 10:00:00 +0000 in a long body\n";
        }
        if (n == 17)
            message.clear();
        if (n % 4 == 1)
            WriteCompressed(folder / std::to_string(n), message, tools[(n / 4) % 4]);
        else
            WriteFile(folder / std::to_string(n), message);
        inOrder.push_back(message);
    }
    ExpectCountedAsExport(folder, inOrder);
}

TEST(MessageFolder, ACtrlZEndsTheDataAsInTheExport)
{
    TempDir temp;
    const fs::path folder = temp.path() / "mh";
    const std::vector<std::string> messages = {Message(1), "Date: Fri, 06 Apr 2001 10:00:00 +0100\n\x1A" + Message(1),
                                               Message(1)};
    for (std::size_t i = 0; i < messages.size(); ++i)
        WriteFile(folder / std::to_string(i + 1), messages[i]);
    ExpectCountedAsExport(folder, messages);
    const auto read = OpenMessageFolder(folder.string());
    EXPECT_EQ(CountMidnightToMidnight(*read, MakeDateKeys("Fri, 06 Apr 2001")), 2);
}

TEST(MessageFolder, ScanReportsProgressAndStops)
{
    TempDir temp;
    const fs::path folder = temp.path() / "mh";
    std::int64_t bytes = 0;
    for (int n = 1; n <= 50; ++n) {
        WriteFile(folder / std::to_string(n), Message(n));
        bytes += static_cast<std::int64_t>(Message(n).size());
    }
    std::vector<ScanProgress> seen;
    ScanControl control;
    control.progress = [&](const ScanProgress& progress) { seen.push_back(progress); };
    PeriodTally count(MakeDateKeys("Fri, 06 Apr 2001"));
    OpenMessageFolder(folder.string())->Scan(count, control);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().total, bytes);
    EXPECT_LE(seen.back().done, bytes);

    std::stop_source stop;
    stop.request_stop();
    control.stop = stop.get_token();
    PeriodTally stopped(MakeDateKeys("Fri, 06 Apr 2001"));
    EXPECT_THROW(OpenMessageFolder(folder.string())->Scan(stopped, control), ScanCancelled);
}

TEST(MessageFolder, Order)
{
    TempDir temp;
    for (const char* name : {"10", "9", "011", "11", "1", "README", "2x", ",3", ".mh_sequences"})
        WriteFile(temp.path() / "mh" / name, "");
    std::vector<std::string> names;
    for (const std::string& path : MessageFiles((temp.path() / "mh").string()))
        names.push_back(fs::path(path).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"1", "9", "10", "011", "11"}));

    for (const char* name : {"cur/b10:2,S", "cur/b9:2,", "new/a", "cur/B", "new/b010", "tmp/0"})
        WriteFile(temp.path() / "md" / name, "");
    names.clear();
    for (const std::string& path : MessageFiles((temp.path() / "md").string()))
        names.push_back(fs::path(path).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b9:2,", "b010", "b10:2,S"}));
}

TEST(MessageFolder, EmptyAndMissingFolders)
{
    TempDir temp;
    fs::create_directories(temp.path() / "empty");
    EXPECT_TRUE(IsFolder((temp.path() / "empty").string()));
    const auto empty = OpenMessageFolder((temp.path() / "empty").string());
    EXPECT_EQ(CountMidnightToMidnight(*empty, MakeDateKeys("Fri, 06 Apr 2001")), 0);
    EXPECT_FALSE(IsFolder((temp.path() / "missing").string()));
    try {
        OpenMessageFolder((temp.path() / "missing").string());
        ADD_FAILURE() << "a missing folder opened";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.code(), IoCode::FileNotFound);
    }
}

}  // namespace
