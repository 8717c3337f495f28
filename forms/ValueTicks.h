#pragma once

#include <cstdint>
#include <vector>

// The value axis of the posts chart: whole numbers only. 0 and steps of 1, 2
// or 5 times a power of ten, up to the first tick at or above highest (at
// least 1), as many as leave each label about two and a half label heights
// of a plot plotHeight pixels high.
std::vector<std::int64_t> ValueTicks(std::int64_t highest, int plotHeight, int labelHeight);
