#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "FileSource.h"
#include "PeriodCounts.h"
#include "TempDir.h"
#include "TextLineReader.h"

// Another program may still be writing an export, or may replace it, while the
// program reads it. The reader gives what the file held when it was opened, cut
// where the file has shrunk by the time the bytes are read: no crash, no error,
// no bytes that were never there, and an end even while a writer goes on.

namespace {

std::vector<std::string> ReadRest(TextLineReader& reader)
{
    std::vector<std::string> lines;
    while (!reader.AtEnd())
        lines.push_back(reader.ReadLine());
    return lines;
}

// 100 lines of 18 bytes and CR LF: "line 00 ..........".
std::string NumberedLines()
{
    std::string text;
    for (int i = 0; i < 100; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "line %02d ..........\r\n", i);
        text += line;
    }
    return text;
}

TEST(ChangingFile, LinesOfAFileCutOrGrownWhileRead)
{
    const std::string text = NumberedLines();
    const std::string line1 = text.substr(20, 18);
    const std::string line2 = text.substr(40, 18);
    std::vector<std::string> allAfterLine0;
    for (std::size_t at = 20; at < text.size(); at += 20)
        allAfterLine0.push_back(text.substr(at, 18));

    // With 16-byte blocks, reading line 0 has taken bytes 0..31 from the file.
    const struct {
        const char* what;
        std::uintmax_t newSize;
        std::vector<std::string> rest;
    } cases[] = {
        {"cut inside line 2", 50, {line1, line2.substr(0, 10)}},
        {"cut to nothing: only the bytes already taken remain", 0, {line1.substr(0, 12)}},
        {"grown with NUL bytes: read to what it held", text.size() + 1000, allAfterLine0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("export.txt", text);
        TextLineReader reader(16);
        reader.Open(path);
        ASSERT_EQ(reader.ReadLine(), text.substr(0, 18));
        std::filesystem::resize_file(path, c.newSize);
        EXPECT_EQ(ReadRest(reader), c.rest) << c.what;
    }
}

TEST(ChangingFile, LinesOfAFileReplacedWhileRead)
{
    // The open file stays what it was: renaming a new file over its name
    // changes only which file the name leads to.
    const std::string text = NumberedLines();
    TempDir dir;
    const std::string path = dir.Write("export.txt", text);
    TextLineReader reader(16);
    reader.Open(path);
    ASSERT_EQ(reader.ReadLine(), text.substr(0, 18));
    std::filesystem::rename(dir.Write("new.txt", "replaced\r\n"), path);
    const std::vector<std::string> rest = ReadRest(reader);
    ASSERT_EQ(rest.size(), 99u);
    EXPECT_EQ(rest.back(), text.substr(text.size() - 20, 18));
}

// Large enough that a count may read it in ranges, by several threads.
std::string LargeExport()
{
    const std::string block = "Date: Fri, 06 Apr 2001 10:00:00 +0100\r\n"
                              "Subject: a post of that day\r\n"
                              "Date: Thu, 05 Apr 2001 09:00:00 +0100\r\n\r\nbody\r\n";
    std::string text;
    while (text.size() < (std::size_t{20} << 20))
        text += block;
    return text;
}

// The midnight count of "Fri, 06 Apr 2001" for text of LargeExport's shape,
// where a date line cut short still holds its whole date.
std::int64_t DayLines(const std::string& text)
{
    std::int64_t count = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 22, "Date: Fri, 06 Apr 2001") == 0)
            ++count;
        const std::size_t lf = text.find('\n', at);
        if (lf == std::string::npos)
            break;
        at = lf + 1;
    }
    return count;
}

TEST(ChangingFile, CountOfAFileChangedAfterOpening)
{
    const std::string text = LargeExport();
    // Inside a date line, after its date.
    const std::size_t cut = text.find("Date: Fri", text.size() / 3) + 30;
    const std::string more = "Date: Fri, 06 Apr 2001 11:00:00\r\nDate: Fri, 06 Apr 2001 12:00:00\r\n";

    const struct {
        const char* what;
        std::function<void(const std::string& path, const TempDir& dir)> change;
        std::int64_t count;
    } cases[] = {
        {"cut to a third", [&](const std::string& path, const TempDir&) { std::filesystem::resize_file(path, cut); },
         DayLines(text.substr(0, cut))},
        {"emptied", [](const std::string& path, const TempDir&) { std::filesystem::resize_file(path, 0); }, 0},
        {"grown: read to what it held", [&](const std::string& path, const TempDir&) {
             std::ofstream(path, std::ios::app) << more;
         }, DayLines(text)},
        {"replaced", [](const std::string& path, const TempDir& dir) {
             std::filesystem::rename(dir.Write("new.txt", "Date: Fri, 06 Apr 2001 10:00:00\r\n"), path);
         }, DayLines(text)},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("export.txt", text);
        ExportSource file(FileSource::Open(path));
        c.change(path, dir);
        EXPECT_EQ(CountMidnightToMidnight(file, MakeDateKeys("Fri, 06 Apr 2001")), c.count) << c.what;
    }
}

TEST(ChangingFile, StandardInputIsReadToWhatItHeld)
{
    // A file given as standard input, from where its offset stands.
    const std::string text = NumberedLines();
    TempDir dir;
    const std::string path = dir.Write("export.txt", text);
    const int file = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::lseek(file, 20, SEEK_SET), 20);
    const int savedInput = ::dup(STDIN_FILENO);
    ASSERT_EQ(::dup2(file, STDIN_FILENO), STDIN_FILENO);
    std::string read;
    {
        TextLineReader reader(16);
        reader.Open(FileSource::StandardInput());
        std::ofstream(path, std::ios::app) << "Date: Fri, 06 Apr 2001 11:00:00\r\n";
        while (!reader.AtEnd())
            read += reader.ReadLine() + "\r\n";
    }
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    ::close(file);
    EXPECT_EQ(read, text.substr(20));
}

}  // namespace
