// The whole input is an export: TextLineReader must give the lines of the
// plain rules at any block size, through reads of any size, and end cleanly
// at a read failure.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EInOutError.h"
#include "FakeSource.h"
#include "FuzzSupport.h"
#include "Reference.h"
#include "TextLineReader.h"

namespace {

std::vector<std::string> ReadLines(TextLineReader& reader)
{
    std::vector<std::string> lines;
    while (!reader.AtEnd())
        lines.push_back(reader.ReadLine());
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> expected = reference::Lines(file);
    const std::uint32_t salt = fuzz::Hash(file);

    // Every boundary of a short line falls on a block edge at one of these.
    for (const std::size_t blockSize : {1, 3, 64}) {
        FakeSource::Options options;
        options.randomReads = blockSize == 64 ? salt | 1 : 0;
        TextLineReader reader(blockSize);
        reader.Open(std::make_unique<FakeSource>(file, options));
        const std::vector<std::string> lines = ReadLines(reader);
        if (lines != expected)
            fuzz::Fail(file, "block size " + std::to_string(blockSize),
                       "read " + fuzz::Describe(lines) + "; expected " + fuzz::Describe(expected));
        if (!reader.AtEnd() || !reader.ReadLine().empty())
            fuzz::Fail(file, "block size " + std::to_string(blockSize), "the reader left its end");
    }

    // A stream that fails part way: the lines before the failure are those of
    // the rules, and the failure surfaces unless the data ended before it.
    if (!file.empty()) {
        FakeSource::Options failing;
        failing.failAt = salt % file.size();
        failing.randomReads = salt;
        const bool failureExpected = file.find('\x1a') >= *failing.failAt;
        TextLineReader reader(5);
        reader.Open(std::make_unique<FakeSource>(file, failing));
        std::vector<std::string> lines;
        bool failed = false;
        try {
            while (!reader.AtEnd())
                lines.push_back(reader.ReadLine());
        } catch (const EInOutError& error) {
            failed = error.code() == IoCode::DeviceIoError;
        }
        const std::string where = "failing at byte " + std::to_string(*failing.failAt);
        if (failed != failureExpected)
            fuzz::Fail(file, where, failed ? "failed" : "did not fail");
        if (lines.size() > expected.size() || !std::equal(lines.begin(), lines.end(), expected.begin()) ||
            (!failed && lines != expected))
            fuzz::Fail(file, where, "read " + fuzz::Describe(lines) + "; expected " + fuzz::Describe(expected));
    }
    return 0;
}
