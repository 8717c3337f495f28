// An input is DAY LF PREVIOUS LF FILE: the texts of the two day boxes and the
// export. The keys, and both counts by a scan (as the programs count) and line
// by line, must be those of the plain rules.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FakeSource.h"
#include "FuzzSupport.h"
#include "LineCounts.h"
#include "PeriodCounts.h"
#include "PeriodTally.h"
#include "Reference.h"
#include "ScanLayout.h"
#include "TextLineReader.h"

namespace {

// Compares the program's keys with reference::MakeKeys field by field. A difference in one field
// is enough to abort through Fail, with both sets of keys in the message.
void CheckKeys(std::string_view input, std::string_view text, const DateKeys& keys)
{
    const reference::Keys expected = reference::MakeKeys(text);
    if (keys.full != expected.full || keys.withoutWeekday != expected.withoutWeekday ||
        keys.namesDay != expected.namesDay)
        fuzz::Fail(input, "MakeDateKeys(\"" + fuzz::Escaped(text) + "\")",
                   "gave \"" + fuzz::Escaped(keys.full) + "\" / \"" + fuzz::Escaped(keys.withoutWeekday) + "\" (" +
                       (keys.namesDay ? "a day" : "no day") + "); expected \"" + fuzz::Escaped(expected.full) +
                       "\" / \"" + fuzz::Escaped(expected.withoutWeekday) + "\" (" +
                       (expected.namesDay ? "a day" : "no day") + ")");
}

}  // namespace

// Splits the input, works out the expected counts once, then holds two scans and one reading by
// lines to them. A mismatch aborts the process; returning 0 means that every check held.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view rest = input;
    const std::string_view dayText = fuzz::TakeLine(rest);
    // With fewer than two LFs the later parts are empty: "a\nb" gives day "a", previous "b" and an
    // empty file.
    const std::string_view previousText = fuzz::TakeLine(rest);
    const std::string file(rest);
    const DateKeys day = MakeDateKeys(dayText);
    const DateKeys previous = MakeDateKeys(previousText);
    CheckKeys(input, dayText, day);
    CheckKeys(input, previousText, previous);
    // The expected counts use keys made by the reference from the texts, not day and previous, so
    // an error in MakeDateKeys can't slip into both sides.
    const reference::Counts expected =
        reference::Count(file, reference::MakeKeys(dayText), reference::MakeKeys(previousText));
    // Sizes and seeds come from the input's own bytes, so a failing input fails the same way when
    // run again.
    const std::uint32_t salt = fuzz::Hash(input);

    const auto check = [&](const std::string& where, std::int64_t midnight, std::int64_t eleven) {
        if (midnight != expected.midnight || eleven != expected.eleven)
            fuzz::Fail(input, where,
                       "counts midnight " + std::to_string(midnight) + ", eleven " + std::to_string(eleven) +
                           "; expected midnight " + std::to_string(expected.midnight) + ", eleven " +
                           std::to_string(expected.eleven));
    };
    // Small blocks put a block boundary everywhere, reads of any size too.
    for (const bool randomReads : {false, true}) {
        FakeSource::Options options;
        // Setting the lowest bit keeps the seed from being 0, the value that stands for plain
        // reads here.
        options.randomReads = randomReads ? salt | 1 : 0;
        ScanLayout layout;
        // Gives 1 to 40: a salt of 85 makes blocks of 1 + 85 % 40 = 6.
        layout.blockSize = 1 + salt % 40;
        FakeSource forMidnight(file, options);
        FakeSource forEleven(file, options);
        PeriodTally midnight(day);
        PeriodTally eleven(day, previous);
        ScanDateLines(forMidnight, midnight, {}, layout);
        ScanDateLines(forEleven, eleven, {}, layout);
        check("scan, blocks of " + std::to_string(layout.blockSize) + (randomReads ? ", reads of any size" : ""),
              midnight.total, eleven.total);
    }
    for (const std::size_t blockSize : {std::size_t{2} + salt % 30}) {
        TextLineReader reader(blockSize);
        reader.Open(std::make_unique<FakeSource>(file));
        // Stored before the reader is opened again, because both counts use up the same reader and
        // the second needs the file from its start.
        const std::int64_t midnight = CountMidnightToMidnight(reader, day);
        reader.Open(std::make_unique<FakeSource>(file));
        check("lines, block size " + std::to_string(blockSize), midnight, CountElevenToEleven(reader, day, previous));
    }
    return 0;
}
