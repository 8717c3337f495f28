// Micro-benchmarks of the counting loop: the search for date lines in a block
// by each loop the processor has, the whole scan of a block, and counts of a
// page-cached file by 1 to 4 threads.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>

#include "ByteSource.h"
#include "DateLine.h"
#include "DateLineFinder.h"
#include "DateLineScan.h"
#include "FileSource.h"
#include "LineSearch.h"
#include "PeriodCounts.h"
#include "PeriodTally.h"
#include "ScanLayout.h"

namespace {

constexpr std::size_t kBlock = ScanLayout::kDefaultBlockSize;
const DateKeys kDay = MakeDateKeys("Fri, 06 Apr 2001");

// Posts of 60 days with headers and wrapped body text, much like
// bench/make_export.py writes (but not byte for byte the same).
std::string MakeExport(std::size_t size, std::string_view lineEnd)
{
    static const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kWords[] = {
        "the", "a", "of", "to", "and", "in", "is", "it", "that", "for", "on", "with", "as", "was", "not", "be",
        "this", "have", "are", "or", "but", "by", "from", "you", "can", "if", "will", "do", "we", "all", "one",
        "so", "what", "about", "there", "when", "which", "just", "more", "would", "like", "any", "date", "data",
        "disk", "drive", "driver", "kernel", "mail", "news", "server", "reply", "thread", "post", "group",
        "header", "message", "time", "day", "file", "line", "byte", "read", "write", "error", "Debian", "DNS",
        "Dave", "Don't", "Date"};
    std::mt19937 random(20010406);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::string text;
    text.reserve(size + 4096);
    char line[128];
    for (std::size_t post = 0; text.size() < size; ++post) {
        const std::size_t day = 6 + std::min<std::size_t>(59, post * 60 * 2000 / size);  // from Wed, 07 Mar 2001
        const int dayOfMonth = static_cast<int>(day <= 31 ? day : day <= 61 ? day - 31 : day - 61);
        const char* month = day <= 31 ? "Mar" : day <= 61 ? "Apr" : "May";
        const int hour = static_cast<int>(pick(24));
        text += "Path: news.example.net!feed.example.org!not-for-mail";
        text += lineEnd;
        text += "From: Someone <someone@example.org>";
        text += lineEnd;
        text += "Subject: Re: Date handling";
        text += lineEnd;
        if (pick(8) != 0)
            std::snprintf(line, sizeof line, "Date: %s, %02d %s 2001 %02d:17:42 +0100", kWeekdays[(day + 2) % 7],
                          dayOfMonth, month, hour);
        else
            std::snprintf(line, sizeof line, "Date: %02d %s 2001 %02d:17:42 GMT", dayOfMonth, month, hour);
        text += line;
        text += lineEnd;
        std::snprintf(line, sizeof line, "Message-ID: <%zu@example.org>", post);
        text += line;
        text += lineEnd;
        text += "NNTP-Posting-Date: Fri, 6 Apr 2001 08:00:00 UTC";
        text += lineEnd;
        text += lineEnd;
        for (std::size_t n = 20 + pick(20); n > 0; --n) {
            std::string body = n % 7 == 0 ? "> " : "";
            while (body.size() < 64)
                (body += kWords[pick(std::size(kWords))]) += ' ';
            text += body;
            text += lineEnd;
        }
        text += lineEnd;
    }
    return text;
}

const std::string& Export(bool crlf)
{
    static const std::string withCrLf = MakeExport(std::size_t{64} << 20, "\r\n");
    static const std::string withLf = MakeExport(std::size_t{64} << 20, "\n");
    return crlf ? withCrLf : withLf;
}

void SetLabel(benchmark::State& state, bool crlf)
{
    state.SetLabel(crlf ? "CRLF" : "LF");
}

// Each benchmark below takes the export a block at a time into one buffer, as
// a read does, so that it works on bytes in the cache as the count does; the
// copy alone gives the base line.
class Blocks {
public:
    explicit Blocks(const std::string& text) : text_(text), buffer_(new (std::align_val_t{64}) char[kBlock]) {}

    template <class Use>
    void ForEach(Use&& use)
    {
        for (std::size_t at = 0; at < text_.size(); at += kBlock) {
            const std::size_t size = std::min(kBlock, text_.size() - at);
            std::memcpy(buffer_.get(), text_.data() + at, size);
            use(std::string_view(buffer_.get(), size));
        }
    }

private:
    const std::string& text_;
    struct Free {
        void operator()(char* p) const { ::operator delete[](p, std::align_val_t{64}); }
    };
    std::unique_ptr<char[], Free> buffer_;
};

void CopyBlocks(benchmark::State& state)
{
    const std::string& text = Export(true);
    Blocks blocks(text);
    for (auto _ : state)
        blocks.ForEach([](std::string_view block) { benchmark::DoNotOptimize(block.data()); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(CopyBlocks);

// The search for lines that may start with "Date:" and for the Ctrl+Z that
// would end the data, by each loop: portable, AVX2, AVX-512 (range(1)).
void FindDateLineStarts(benchmark::State& state)
{
    const bool crlf = state.range(0) != 0;
    const auto loop = static_cast<SearchLoop>(state.range(1));
    if (loop > ChosenSearchLoop()) {
        state.SkipWithError("this processor lacks the loop");
        return;
    }
    const std::string& text = Export(crlf);
    Blocks blocks(text);
    std::size_t found = 0;
    for (auto _ : state) {
        blocks.ForEach([&](std::string_view block) {
            const char* hits[4 * kLineStartBatch];
            const char* end = block.data() + block.size();
            for (const char* p = block.data() + 1; p != end;) {
                const LineStartSearch search = FindLineStartsWith(loop, p, end, hits, std::size(hits));
                found += search.found;
                p = search.resume;
            }
        });
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(std::string(crlf ? "CRLF, " : "LF, ") + (loop == SearchLoop::Avx512 ? "AVX-512"
                                                            : loop == SearchLoop::Avx2 ? "AVX2"
                                                                                       : "portable"));
}
BENCHMARK(FindDateLineStarts)->ArgsProduct({{1, 0}, {0, 1, 2}});

// One date line read as the counts read it, in each layout it may come in:
// as exports write it, with a one-digit day, in the archivers' order, and one
// the date reader has to read in full.
const std::string_view kDateLines[] = {
    "Date: Fri, 06 Apr 2001 23:15:42 +0100",
    "Date: Fri, 6 Apr 2001 23:15:42 +0100",
    "Date: Fri Apr  6 23:15:42 2001",
    "Date: fri, 06 apr 2001 23:15:42 +0100",
};

void ReadDateLine(benchmark::State& state)
{
    const std::string_view text = kDateLines[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(text));
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        const DateLine line(text);
        benchmark::DoNotOptimize(line.DateWithWeekday().data());
        benchmark::DoNotOptimize(line.HourAfterWeekdayDate().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadDateLine)->DenseRange(0, std::size(kDateLines) - 1);

// Counts date lines' midnight tests.
class Midnight final : public DateLineAccumulator {
public:
    std::size_t HeadSize() const override { return DateLine::kLineRead; }
    std::unique_ptr<DateLineAccumulator> Fresh() const override { return std::make_unique<Midnight>(); }
    void Add(const DateLineText& line) override { count += MidnightTestsPassed(DateLine(line.text), kDay); }
    void Merge(DateLineAccumulator& later) override { count += static_cast<Midnight&>(later).count; }
    std::int64_t count = 0;
};

// The whole counting loop of a block: Ctrl+Z, date lines, the midnight tests.
void CountBlocks(benchmark::State& state)
{
    const bool crlf = state.range(0) != 0;
    const std::string& text = Export(crlf);
    Blocks blocks(text);
    for (auto _ : state) {
        Midnight count;
        DateLineFinder finder(count);
        blocks.ForEach([&](std::string_view block) { finder.Feed(block, count); });
        finder.Finish(count);
        benchmark::DoNotOptimize(count.count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    SetLabel(state, crlf);
}
BENCHMARK(CountBlocks)->Arg(1)->Arg(0);

// The export written to a temporary file, which stays in the page cache.
class ExportFile {
public:
    ExportFile()
    {
        char pattern[] = "/tmp/tallywick-bench-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0)
            std::abort();
        path_ = pattern;
        const std::string& text = Export(true);
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0)
                std::abort();
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    ~ExportFile() { ::unlink(path_.c_str()); }
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A count of a page-cached file by range(0) threads: the read copy included.
void CountFile(benchmark::State& state)
{
    static const ExportFile file;
    ScanLayout layout;
    layout.threads = static_cast<unsigned>(state.range(0));
    layout.rangeSize = std::int64_t{4} << 20;
    for (auto _ : state) {
        const auto source = FileSource::Open(file.path());
        Midnight count;
        ScanDateLines(*source, count, {}, layout);
        benchmark::DoNotOptimize(count.count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Export(true).size()));
}
BENCHMARK(CountFile)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same file read in order, as standard input or a pipe would be.
void CountFileInOrder(benchmark::State& state)
{
    static const ExportFile file;
    for (auto _ : state) {
        const auto source = FileSource::Open(file.path());
        Midnight count;
        ScanLayout layout;
        layout.threads = 1;
        ScanDateLines(*source, count, {}, layout);
        benchmark::DoNotOptimize(count.count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Export(true).size()));
}
BENCHMARK(CountFileInOrder)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
