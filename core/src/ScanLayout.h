#pragma once

#include <cstddef>
#include <cstdint>

#include "DateLineScan.h"

// How a scan reads its source. The defaults suit the programs; tests shrink
// blocks and ranges to put a boundary at every byte.
struct ScanLayout {
    static constexpr std::size_t kDefaultBlockSize = 256 * 1024;

    std::size_t blockSize = kDefaultBlockSize;  // bytes one read asks for; 0 is taken as 1
    std::int64_t rangeSize = 0;  // bytes per range; 0 lets the scan choose from the file's size
    unsigned threads = 0;        // threads that scan, the caller's included; 0: UsableCpus(), four at most
};

// ScanDateLines with a layout of the caller's.
void ScanDateLines(ByteSource& source, DateLineAccumulator& accumulator, const ScanControl& control,
                   const ScanLayout& layout);

// ScanPosts with a layout of the caller's.
SourceNotes ScanPosts(ByteSource& source, DateLineAccumulator& accumulator, const ScanControl& control,
                      const ScanLayout& layout);
