/*
 * Checks how TextLineReader splits data into lines and how it reports errors. ReadAllLines opens a
 * FakeSource and loops over AtEnd and ReadLine, and the table of cases runs through it at many
 * block sizes, with full reads and with reads of one byte. The separate tests cover reading past
 * the end, failures in the middle of the data, and readers that are closed, never opened or opened
 * with an empty path.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EInOutError.h"
#include "FakeSource.h"
#include "TempDir.h"
#include "TextLineReader.h"

namespace {

// A last line without a line end still counts as a line, while a line end at the very end of the
// data starts no further one: "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string> ReadAllLines(const std::string& data, std::size_t blockSize, std::size_t maxRead = SIZE_MAX)
{
    TextLineReader reader(blockSize);
    FakeSource::Options options;
    options.maxRead = maxRead;
    reader.Open(std::make_unique<FakeSource>(data, options));
    std::vector<std::string> lines;
    while (!reader.AtEnd())
        lines.push_back(reader.ReadLine());
    reader.Close();
    return lines;
}

struct LineCase {
    const char* name;
    std::string data;
    std::vector<std::string> lines;
};

// Block sizes chosen to put every byte of the cases on a block boundary.
const std::size_t kBlockSizes[] = {1, 2, 3, 4, 5, 7, 128, 255, 256, TextLineReader::kDefaultBlockSize};

void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

class LineRules : public testing::TestWithParam<LineCase> {};

TEST_P(LineRules, SameLinesAtEveryBlockSize)
{
    const LineCase& c = GetParam();
    for (std::size_t blockSize : kBlockSizes) {
        EXPECT_EQ(ReadAllLines(c.data, blockSize), c.lines) << "block size " << blockSize;
        // A stream that hands out one byte a read (a pipe) must read the same.
        EXPECT_EQ(ReadAllLines(c.data, blockSize, 1), c.lines) << "block size " << blockSize << ", 1-byte reads";
    }
}

// Longer than the blocks of 255 and 256 bytes, so this line has to be put together from several of
// them.
const std::string k600(600, 'x');
const std::string k255(255, 'y');

// CR LF is one line end, but LF CR is two: in "a\n\rb" the LF ends "a" and the CR ends an empty
// line. In "a\r\x1a\nb" the CR alone ends "a", and nothing after the Ctrl+Z is read.
INSTANTIATE_TEST_SUITE_P(
    Reader, LineRules,
    testing::Values(
        LineCase{"Empty", "", {}},
        LineCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        LineCase{"LoneCr", "a\rb", {"a", "b"}},
        LineCase{"LoneLf", "a\nb\n", {"a", "b"}},
        LineCase{"LfThenCrLf", "a\nb\r\n", {"a", "b"}},
        LineCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        LineCase{"LfCr", "a\n\rb", {"a", "", "b"}},
        LineCase{"NoTerminator", "no line end at all", {"no line end at all"}},
        LineCase{"CtrlZEndsData", std::string("a\x1a") + "b\r\n", {"a"}},
        LineCase{"CtrlZAtStart", "\x1a\r\nb\r\n", {}},
        LineCase{"CtrlZAfterLineEnd", "a\r\n\x1a" "b", {"a"}},
        LineCase{"CtrlZBetweenCrAndLf", "a\r\x1a\nb", {"a"}},
        LineCase{"EmptyLines", "\r\n\r\n\n\r", {"", "", "", ""}},
        LineCase{"NulAndHighBytes", std::string("a\0b\xff\r\n\x80", 7), {std::string("a\0b\xff", 4), "\x80"}},
        LineCase{"LongLine", k600 + "\r\nz", {k600, "z"}},
        LineCase{"Line255", k255 + "\r\nz\r\n", {k255, "z"}}),
    [](const testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

TEST(TextLineReader, AtEndDoesNotConsume)
{
    TextLineReader reader(2);
    reader.Open(std::make_unique<FakeSource>("ab\r\ncd"));
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(), "ab");
    EXPECT_EQ(reader.ReadLine(), "cd");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_TRUE(reader.AtEnd());
    // Past the end ReadLine returns an empty string instead of failing, so only AtEnd tells the
    // end from an empty line.
    EXPECT_EQ(reader.ReadLine(), "");
}

TEST(TextLineReader, ReadFailurePassesItsCode)
{
    TextLineReader reader(4);
    FakeSource::Options failing;
    // Offset 6 is the "e" of the second line. The first line must still come out whole, and the
    // error appears when the second is read.
    failing.failAt = 6;
    reader.Open(std::make_unique<FakeSource>("abc\r\ndef\r\n", failing));
    EXPECT_EQ(reader.ReadLine(), "abc");
    try {
        reader.ReadLine();
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.code(), IoCode::DeviceIoError);
        EXPECT_STREQ(error.what(), "I/O error 1117");
    }
}

TEST(TextLineReader, EmptyPathOpensButCannotBeRead)
{
    TextLineReader reader;
    reader.Open(std::string());
    EXPECT_TRUE(reader.IsOpen());
    try {
        // The empty path is accepted by Open; the error comes with the first attempt to read.
        reader.AtEnd();
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.code(), IoCode::InvalidHandle);
    }
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
}

TEST(TextLineReader, FailedOpenLeavesNothingOpen)
{
    TempDir dir;
    TextLineReader reader;
    reader.Open(dir.Write("export.txt", "Date: Fri, 06 Apr 2001\r\n"));
    ASSERT_TRUE(reader.IsOpen());
    // The reader still has the first file open here. A failed Open gives that up as well, so the
    // caller cannot go on reading the old file by mistake.
    EXPECT_THROW(reader.Open((dir.path() / "missing.txt").string()), EInOutError);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_THROW(reader.ReadLine(), EInOutError);
}

TEST(TextLineReader, ClosedReaderReportsAnError)
{
    TextLineReader reader;
    // AtEnd throws on a reader that was never opened instead of returning true, so a forgotten
    // Open is not taken for empty data.
    EXPECT_THROW(reader.AtEnd(), EInOutError);
}

}  // namespace
