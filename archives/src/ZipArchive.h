#pragma once

#include <memory>
#include <string>

#include "ByteSource.h"
#include "DateSource.h"

// A zip archive (zip64 included) as the export of its members, in the order
// of its central directory. libzip reads the central directory and holds
// every member's entry in memory, and checks each local header against it;
// a member's compressed bytes are read as they lie and unpacked here: deflate
// by ISA-L, bzip2, xz and zstd by the core's decoders, each checked against
// the CRC-32 and size of its entry. Opened when it is scanned, so that
// opening reads nothing.
class ZipArchive final : public DateSource {
public:
    // file must be readable at offsets (CanReadAt); name is what errors about
    // the archive as a whole name.
    ZipArchive(std::unique_ptr<ByteSource> file, std::string name);
    ~ZipArchive() override;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    SourceNotes Scan(DateLineAccumulator& accumulator, const ScanControl& control) override;
    void ScanParts(PartSink& sink, const std::string& name, const ScanControl& control) override;

private:
    std::unique_ptr<ByteSource> file_;
    std::string name_;
};
