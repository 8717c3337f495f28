#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "EInOutError.h"
#include "MemorySource.h"
#include "PeriodCounts.h"
#include "TextLineReader.h"

namespace {

const DateKeys kDay = MakeDateKeys("Fri, 06 Apr 2001");
const DateKeys kPrevious = MakeDateKeys("Thu, 05 Apr 2001");

struct Counts {
    std::int64_t midnight;
    std::int64_t eleven;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "{midnight " << c.midnight << ", eleven " << c.eleven << "}";
}

Counts CountBoth(const std::string& data, const DateKeys& day, const DateKeys& previous, std::size_t blockSize,
                 std::size_t maxRead = SIZE_MAX)
{
    TextLineReader reader(blockSize);
    reader.Open(std::make_unique<MemorySource>(data, maxRead));
    Counts counts{CountMidnightToMidnight(reader, day), 0};
    reader.Open(std::make_unique<MemorySource>(data, maxRead));
    counts.eleven = CountElevenToEleven(reader, day, previous);
    return counts;
}

// The counts as the rules state them, line by line through ReadLine: the
// yardstick for the block scanner, which never builds a line.
Counts CountByLines(const std::string& data, const DateKeys& day, const DateKeys& previous)
{
    TextLineReader reader(3);
    reader.Open(std::make_unique<MemorySource>(data));
    Counts counts{0, 0};
    while (!reader.AtEnd()) {
        const std::string line = reader.ReadLine();
        if (line.compare(0, 5, "Date:") != 0)
            continue;
        const DateLine slices(line);
        counts.midnight += MidnightTestsPassed(slices, day);
        counts.eleven += ElevenTestsPassed(slices, day, previous);
    }
    return counts;
}

TEST(MakeDateKeys, TrimsBlanksAndDropsTheWeekday)
{
    const struct {
        const char* text;
        const char* full;
        const char* shortKey;
    } cases[] = {
        {"Fri, 06 Apr 2001", "Fri, 06 Apr 2001", "06 Apr 2001"},
        {" \t Fri, 06 Apr 2001 \r\n", "Fri, 06 Apr 2001", "06 Apr 2001"},
        {"\x01\x1f Fri\x20", "Fri", ""},
        {"06 Apr 2001", "06 Apr 2001", "r 2001"},
        {"12345", "12345", ""},
        {"123456", "123456", "6"},
        {"   ", "", ""},
        {"", "", ""},
        {"\xa0" "Fri, 06 Apr 2001\xff", "\xa0" "Fri, 06 Apr 2001\xff", " 06 Apr 2001\xff"},
        {"Fri, 6 Apr 2001", "Fri, 06 Apr 2001", "06 Apr 2001"},
        {"  Fri,  6 Apr 2001 ", "Fri, 06 Apr 2001", "06 Apr 2001"},
        {" 6 Apr 2001", "06 Apr 2001", "r 2001"},
        {"Fri, 6", "Fri, 6", "6"},
        {"Fri, 16 Apr 2001", "Fri, 16 Apr 2001", "16 Apr 2001"},
    };
    for (const auto& c : cases) {
        const DateKeys keys = MakeDateKeys(c.text);
        EXPECT_EQ(keys.Full, c.full) << '"' << c.text << '"';
        EXPECT_EQ(keys.Short, c.shortKey) << '"' << c.text << '"';
    }
}

struct LineCase {
    const char* line;
    Counts adds;
};

TEST(PeriodCounts, WhatOneLineAdds)
{
    const LineCase cases[] = {
        {"Date: Fri, 06 Apr 2001 10:00:00 +0100", {1, 1}},
        {"Date: Fri, 06 Apr 2001 23:59:00 +0100", {1, 0}},
        {"Date: Thu, 05 Apr 2001 23:00:00 +0100", {0, 1}},
        {"Date: Thu, 05 Apr 2001 22:59:59 +0100", {0, 0}},
        {"Date: 06 Apr 2001 09:30:00 GMT", {1, 1}},
        {"Date: 05 Apr 2001 23:10:00 GMT", {0, 1}},
        {"Date: 06 Apr 2001 23:10:00 GMT", {1, 0}},
        {"date: Fri, 06 Apr 2001 10:00:00", {0, 0}},
        {"NNTP-Posting-Date: Fri, 06 Apr 2001 10:00:00", {0, 0}},
        {" Date: Fri, 06 Apr 2001 10:00:00", {0, 0}},
        {"Date:XFri, 06 Apr 2001 10:00:00", {1, 1}},
        {"Date: Fri, 06 Apr 2001 9:05:00", {1, 1}},
        {"Date: Fri, 06 Apr 2001", {1, 1}},
        {"Date: Fri, 06 Apr 2001 2", {1, 1}},
        {"Date: fri, 06 apr 2001 10:00:00", {0, 0}},
        {"Date: Fri, 06 Apr 2001X23:00:00", {1, 0}},
    };
    for (const auto& c : cases) {
        const std::string data = std::string(c.line) + "\r\n";
        EXPECT_EQ(CountBoth(data, kDay, kPrevious, 64), c.adds) << c.line;
    }
}

TEST(PeriodCounts, DaysWrittenWithOneDigit)
{
    // Mail and news programs write the first nine days of a month with one
    // digit; typed either way, the day counts them as the two-digit form.
    const LineCase cases[] = {
        {"Date: Fri, 6 Apr 2001 10:00:00 +0200", {1, 1}},
        {"Date: Fri,  6 Apr 2001 10:00:00 +0200", {1, 1}},
        {"Date: Fri, 6 Apr 2001 23:59:00 +0100", {1, 0}},
        {"Date: Fri, 6 Apr 2001 9:05:00", {1, 1}},
        {"Date: Fri, 6 Apr 2001", {1, 1}},
        {"Date: Thu, 5 Apr 2001 23:00:00 +0100", {0, 1}},
        {"Date: Thu,  5 Apr 2001 23:00:00", {0, 1}},
        {"Date: Thu, 5 Apr 2001 22:59:59 +0100", {0, 0}},
        {"Date: 6 Apr 2001 09:30:00 GMT", {1, 1}},
        {"Date: 6 Apr 2001 23:10:00 GMT", {1, 0}},
        {"Date: 5 Apr 2001 23:10:00 GMT", {0, 1}},
        {"Date:X6 Apr 2001 09:30:00", {1, 1}},
        {"Date: Fri, 06 Apr 2001 10:00:00 +0100", {1, 1}},
        {"Date: 06 Apr 2001 23:10:00 GMT", {1, 0}},
        {"Date: Fri, 6", {0, 0}},
        {"Date: Fri,6 Apr 2001 10:00:00", {0, 0}},
        {"Date: Fri,   6 Apr 2001 10:00:00", {0, 0}},
        {"Date: Fri, 16 Apr 2001 10:00:00", {0, 0}},
        {"Date:  6 Apr 2001 10:00:00", {0, 0}},
        {"date: Fri, 6 Apr 2001 10:00:00", {0, 0}},
    };
    const DateKeys days[] = {kDay, MakeDateKeys("Fri, 6 Apr 2001"), MakeDateKeys("Fri,  6 Apr 2001")};
    const DateKeys previousDays[] = {kPrevious, MakeDateKeys("Thu, 5 Apr 2001"), MakeDateKeys(" Thu,  5 Apr 2001")};
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < std::size(days); ++i) {
            EXPECT_EQ(CountBoth(std::string(c.line) + "\r\n", days[i], previousDays[i], 7), c.adds)
                << c.line << ", typed as \"" << days[i].Full << '"';
        }
    }
}

TEST(PeriodCounts, ShortAndEmptyKeys)
{
    const DateKeys empty = MakeDateKeys("  ");
    const DateKeys noWeekday = MakeDateKeys("06 Apr 2001");
    const struct {
        const char* what;
        const char* line;
        const DateKeys& day;
        std::int64_t midnight;
    } cases[] = {
        {"empty keys match a bare Date:", "Date:", empty, 2},
        {"empty keys match Date: and one byte", "Date: ", empty, 2},
        {"empty keys miss a longer line", "Date: F", empty, 0},
        {"a day without weekday matches the exact line", "Date: 06 Apr 2001", noWeekday, 1},
        {"a day without weekday misses a longer line", "Date: 06 Apr 2001 10:00:00", noWeekday, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountBoth(std::string(c.line) + "\n", c.day, kPrevious, 64).midnight, c.midnight) << c.what;
}

TEST(PeriodCounts, LineEndsAndCtrlZ)
{
    const std::string day = "Date: Fri, 06 Apr 2001 10:00:00 +0100";
    const std::string late = "Date: Thu, 05 Apr 2001 23:00:00 +0100";
    const struct {
        const char* what;
        std::string data;
        Counts counts;
    } cases[] = {
        {"CR LF", day + "\r\n" + late + "\r\n" + day + "\r\n", {2, 3}},
        {"LF alone", day + "\n" + late + "\n" + day, {2, 3}},
        {"CR alone", day + "\r" + late + "\r" + day + "\r", {2, 3}},
        {"Ctrl+Z ends the data", day + "\r\n\x1a" + day + "\r\n", {1, 1}},
        {"Ctrl+Z inside a date line", "Date: Fri, 06 Apr 2001\x1a 10:00\r\n", {1, 1}},
        {"date text in a body line", "Subject: " + day + "\r\n", {0, 0}},
        {"no date lines", "Subject: hello\r\n\r\nbody\r\n", {0, 0}},
    };
    for (const auto& c : cases)
        for (std::size_t blockSize : {1, 2, 5, 24, 25, 26, 4096})
            EXPECT_EQ(CountBoth(c.data, kDay, kPrevious, blockSize), c.counts)
                << c.what << ", block size " << blockSize;
}

TEST(PeriodCounts, ScannerAgreesWithLinesAtEveryBoundary)
{
    // Random exports built from pieces that matter to the rules, counted with
    // tiny blocks and reads so that every piece is cut at every offset.
    const std::string pieces[] = {
        "Date: Fri, 06 Apr 2001 10:00:00 +0100", "Date: Fri, 06 Apr 2001 23:59:00", "Date: Thu, 05 Apr 2001 23:01",
        "Date: 06 Apr 2001 09:30:00 GMT", "Date: 05 Apr 2001 23:10:00 GMT", "Date:", "Date: ", "Dat", "D",
        "Date: Fri, 06 Apr 2001", "Date: 06 Apr 2001", "Subject: Date: Fri, 06 Apr 2001", "xDate: Fri",
        "Date: Fri, 6 Apr 2001 10:00", "Date: Fri,  6 Apr 2001 23:00", "Date: 6 Apr 2001 23:10:00", "Date: 5",
        "\r", "\n", "\r\n", "\r\n", "\n", "\x1a", std::string(1, '\0'), "\xff",
    };
    std::mt19937 random(20010406);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    const DateKeys keys[] = {kDay, MakeDateKeys("06 Apr 2001"), MakeDateKeys(""), MakeDateKeys("Fri")};
    for (int round = 0; round < 400; ++round) {
        std::string data;
        for (std::size_t n = length(random); n > 0; --n)
            data += pieces[pick(random)];
        const DateKeys& day = keys[round % std::size(keys)];
        const Counts expected = CountByLines(data, day, kPrevious);
        for (std::size_t blockSize : {1, 3, 7, 26, 1024})
            ASSERT_EQ(CountBoth(data, day, kPrevious, blockSize, 1 + round % 5), expected)
                << "block size " << blockSize << ", data \"" << testing::PrintToString(data) << '"';
    }
}

TEST(PeriodCounts, LongLineWithoutEndIsCountedAsOneLine)
{
    const std::string data = "Date: Fri, 06 Apr 2001 10:00:00" + std::string(5'000'000, 'x');
    EXPECT_EQ(CountBoth(data, kDay, kPrevious, 4096), (Counts{1, 1}));
}

TEST(PeriodCounts, ReadFailureEndsTheCount)
{
    const std::string data = "Date: Fri, 06 Apr 2001 10:00:00\r\nDate: Fri, 06 Apr 2001 11:00:00\r\n";
    TextLineReader reader(8);
    reader.Open(std::make_unique<MemorySource>(data, SIZE_MAX, 40, IoCode::DeviceIoError));
    try {
        CountMidnightToMidnight(reader, kDay);
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.code(), IoCode::DeviceIoError);
    }
}

}  // namespace

namespace {

TEST(PeriodCounts, ProgressReportsAndCancels)
{
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += "Date: Fri, 06 Apr 2001 10:00:00\r\n";

    ScanProgress progress;
    TextLineReader reader(256);
    reader.Open(std::make_unique<MemorySource>(data));
    EXPECT_EQ(CountMidnightToMidnight(reader, kDay, &progress), 1000);
    EXPECT_EQ(progress.bytesDone.load(), data.size());

    progress.cancelRequested = true;
    reader.Open(std::make_unique<MemorySource>(data));
    EXPECT_THROW(CountElevenToEleven(reader, kDay, kPrevious, &progress), CountCancelled);
}

}  // namespace
