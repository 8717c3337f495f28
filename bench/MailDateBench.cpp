// Micro-benchmarks of ReadMailDate: one typical date field after another, a
// field of each form, and a mix in which the branches cannot be learnt.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "MailDate.h"

namespace {

// ReadDate takes its argument as an index into this array, and ReadMixedDates draws from all of
// it, so a form added here joins both.
const std::string_view kForms[] = {
    "Fri, 06 Apr 2001 23:15:42 +0100",
    "6 Apr 2001 10:00 GMT",
    "Fri, 06 Apr 2001 10:00:00 +0100 (CET)",
    "Fri,\r\n 06 Apr 01 10:00:00 EDT",
    "Fri Apr  2 02:39:26 2004",
    "Fri, 06 Apr 2001 10:00:00 MET DST",
};

void ReadDate(benchmark::State& state)
{
    const std::string_view text = kForms[static_cast<std::size_t>(state.range(0))];
    std::string label(text);
    // The folded form holds a CR LF, which would break its label over two lines; each of the two
    // becomes a space.
    for (char& c : label)
        if (c == '\r' || c == '\n')
            c = ' ';
    state.SetLabel(label);
    for (auto _ : state) {
        // Keeps the compiler from treating the text as known and moving the parse out of the loop.
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(ReadMailDate(text));
    }
    state.SetItemsProcessed(state.iterations());
}
// DenseRange includes its upper end, hence the - 1: six forms give arguments 0 to 5.
BENCHMARK(ReadDate)->DenseRange(0, std::size(kForms) - 1);

void ReadMixedDates(benchmark::State& state)
{
    // The fixed seed repeats the same mix on each run, and drawing it before the loop keeps the
    // generator out of the timing.
    std::mt19937 random(20010406);
    std::vector<std::string_view> texts(4096);
    for (auto& text : texts)
        text = kForms[std::uniform_int_distribution<std::size_t>(0, std::size(kForms) - 1)(random)];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadMailDate(texts[i]));
        // Wraps from 4095 to 0, so the mix repeats only after 4096 reads.
        i = (i + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadMixedDates);

}  // namespace

BENCHMARK_MAIN();
