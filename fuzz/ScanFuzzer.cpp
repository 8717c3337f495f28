// The whole input is an export. Split into ranges of every size, read on one
// thread or several, in blocks of any size, through reads of any size, the
// scan must hand over the date lines of a reading in order (reference::DateLines),
// and meet a read failure exactly when a reading in order would.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DateLineScan.h"
#include "EInOutError.h"
#include "FakeSource.h"
#include "FuzzSupport.h"
#include "DateLineList.h"
#include "Reference.h"
#include "ScanLayout.h"

namespace {

std::string Describe(const std::vector<reference::DateLine>& lines)
{
    std::string out = std::to_string(lines.size()) + " date lines [";
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? ", \"" : "\"") + fuzz::Escaped(lines[i].text) + "\"/" + std::to_string(lines[i].lineSize);
    return out + "]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file(reinterpret_cast<const char*>(data), size);
    const std::uint32_t salt = fuzz::Hash(file);
    // What the counts take, and what the overview and the clock take.
    const struct {
        std::size_t headSize;
        bool unfold;
    } captures[] = {{25, false}, {1 + salt % 48, true}};
    const std::size_t dataEnd = std::min(file.find('\x1a'), file.size());

    for (const auto& capture : captures) {
        const std::vector<reference::DateLine> expected = reference::DateLines(file, capture.headSize, capture.unfold);
        // Threads cost far more than ranges under the sanitizers, so most scans
        // run on the caller's thread alone: the ranges are the same, only the
        // order in which they finish differs.
        const std::int64_t tiny = 1 + salt % 8;
        const std::int64_t small = 9 + (salt >> 3) % 56;
        for (const std::int64_t rangeSize : {std::int64_t{0}, tiny, small}) {
            FakeSource::Options options;
            options.readableAt = true;
            options.randomReads = salt | 1;
            const bool failing = rangeSize == tiny && !file.empty() && salt % 3 == 0;
            if (failing)
                options.failAt = salt % file.size();
            ScanLayout layout;
            layout.blockSize = 1 + (salt >> 8) % 64;
            layout.rangeSize = rangeSize;
            layout.threads = rangeSize == small && salt % 4 == 0 ? 2 : 1;
            const std::string where = "head " + std::to_string(capture.headSize) +
                                      (capture.unfold ? " unfolded" : "") + ", ranges of " + std::to_string(rangeSize) +
                                      ", blocks of " + std::to_string(layout.blockSize) +
                                      (failing ? ", failing at " + std::to_string(*options.failAt) : "");
            FakeSource source(file, options);
            DateLineList list(capture.headSize, capture.unfold);
            bool failed = false;
            try {
                ScanDateLines(source, list, {}, layout);
            } catch (const EInOutError& error) {
                failed = error.code() == IoCode::DeviceIoError;
            }
            const bool failureExpected = failing && dataEnd >= *options.failAt;
            if (failed != failureExpected)
                fuzz::Fail(file, where, failed ? "failed" : "did not fail");
            if (!failed && list.lines != expected)
                fuzz::Fail(file, where, "gave " + Describe(list.lines) + "; expected " + Describe(expected));
        }
    }
    return 0;
}
