#pragma once

#include <memory>
#include <string>

#include "ByteSource.h"
#include "DateSource.h"

// A tar archive (ustar, GNU and pax, sparse members included) as the export of
// its members, in the order they stream in: libarchive reads the headers,
// checking each one's checksum, and the members' bytes, one member at a time,
// so that memory stays the same however many members there are. A tar must
// end with its end-of-archive block; bytes after it are not read, but a
// compressed stream is read on to its end and checked there.
class TarArchive final : public DateSource {
public:
    // stream: the tar's bytes, decompressed already; name: what errors about
    // the archive as a whole name.
    TarArchive(std::unique_ptr<ByteSource> stream, std::string name);
    ~TarArchive() override;
    TarArchive(const TarArchive&) = delete;
    TarArchive& operator=(const TarArchive&) = delete;

    SourceNotes Scan(DateLineAccumulator& accumulator, const ScanControl& control) override;
    void ScanParts(PartSink& sink, const std::string& name, const ScanControl& control) override;

private:
    std::unique_ptr<ByteSource> stream_;
    std::string name_;
};
