/*
 * Checks the message an EInOutError builds from a numeric code and an optional file name, and the
 * ending ErrorBoxText gives such a message. The tables set each code beside its expected text; a
 * code without wording of its own, such as 6 or -1, falls back to "I/O error" and the number.
 */
#include <gtest/gtest.h>

#include "EInOutError.h"

namespace {

TEST(EInOutError, MessagesAndTheirErrorBoxText)
{
    const struct {
        std::int32_t code;
        const char* message;
        const char* boxText;
    } cases[] = {
        {2, "File not found", "File not found."},
        {3, "Invalid filename", "Invalid filename."},
        {4, "Too many open files", "Too many open files."},
        {5, "File access denied", "File access denied."},
        {100, "Read beyond end of file", "Read beyond end of file."},
        {101, "Disk full", "Disk full."},
        {106, "Invalid numeric input", "Invalid numeric input."},
        {8, "Out of memory", "Out of memory."},
        {1392, "Compressed file is damaged", "Compressed file is damaged."},
        {50, "Compressed file needs more than 128 MiB of memory", "Compressed file needs more than 128 MiB of memory."},
        {6, "I/O error 6", "I/O error 6."},
        {32, "I/O error 32", "I/O error 32."},
        {-1, "I/O error -1", "I/O error -1."},
    };
    for (const auto& c : cases) {
        const EInOutError error(c.code);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_STREQ(error.what(), c.message);
        EXPECT_EQ(ErrorBoxText(error.what()), c.boxText);
    }
}

TEST(EInOutError, NamesTheFileAsTheShellsToolsDo)
{
    const struct {
        std::int32_t code;
        const char* file;
        const char* message;
    } cases[] = {
        {2, "b.txt", "b.txt: File not found"},
        {1117, "-", "-: I/O error 1117"},
        {1392, "/a/c.gz", "/a/c.gz: Compressed file is damaged"},
        {2, "", "File not found"},
        // A name is shown as a line of the file is: no byte can command a terminal.
        {2, "new\nline\x1b[31m.txt", "new\\x0Aline\\x1B[31m.txt: File not found"},
        // Memory is the machine's: one message wherever it runs out.
        {8, "b.txt", "Out of memory"},
    };
    // file() gives the name back byte for byte, even where what() escapes it or, for code 8,
    // leaves it out.
    for (const auto& c : cases) {
        const EInOutError error(c.code, c.file);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.file(), c.file);
        EXPECT_STREQ(error.what(), c.message);
    }
}

// The last byte decides: a period follows only if its value is above that of '.', 0x2E. So '?'
// (0x3F) gets one, while '!' (0x21), '-' (0x2D) and the period itself do not. The accented letter
// ends in 0xA9, which has to be compared as unsigned, since a signed char would make it negative.
TEST(EInOutError, PeriodOnlyAfterCharactersAboveIt)
{
    EXPECT_EQ(ErrorBoxText(""), "");
    EXPECT_EQ(ErrorBoxText("Stop."), "Stop.");
    EXPECT_EQ(ErrorBoxText("Why?"), "Why?.");
    EXPECT_EQ(ErrorBoxText("Wait!"), "Wait!");
    EXPECT_EQ(ErrorBoxText("a-"), "a-");
    EXPECT_EQ(ErrorBoxText("caf\xc3\xa9"), "caf\xc3\xa9.");
}

}  // namespace
