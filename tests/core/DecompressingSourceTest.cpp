/*
 * Tests the reading of compressed exports as if they were plain text. Texts are compressed by the
 * formats' own command-line tools, served from memory by a FakeSource that can limit its reads or
 * fail at a chosen byte, and read back through a DecompressingSource, which Decompressed puts in
 * place when the first bytes call for it. Streams are also cut, altered, followed by other bytes
 * or given large windows, and each must end in the true text or in an error with the right code.
 * The last tests take in the counts made from such exports, progress, cancelling, and files whose
 * name and content disagree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "Compression.h"
#include "DateLineScan.h"
#include "DecompressingSource.h"
#include "EInOutError.h"
#include "ExportFile.h"
#include "FileSource.h"
#include "FakeSource.h"
#include "LineCounts.h"
#include "PeriodCounts.h"
#include "PeriodTally.h"
#include "ScanLayout.h"
#include "TempDir.h"
#include "TextLineReader.h"

namespace {

// An export in memory, read at most maxRead bytes at a time, failing with code
// once failAt bytes are out.
std::unique_ptr<FakeSource> MemorySource(std::string data, std::size_t maxRead = SIZE_MAX,
                                         std::optional<std::size_t> failAt = std::nullopt,
                                         std::int32_t code = IoCode::DeviceIoError)
{
    FakeSource::Options options;
    options.maxRead = maxRead;
    options.failAt = failAt;
    options.failCode = code;
    return std::make_unique<FakeSource>(std::move(data), options);
}


// The compress text is the start of a shell command, to which Compress adds the quoted input path
// and the redirection of the output.
struct Format {
    const char* name;
    Compression compression;
    const char* compress;  // the command-line tool that writes it to standard output
};

// Tests refer to the first four entries by position, gzip at 0, bzip2 at 1, xz at 2 and zstd at 3,
// so new entries belong at the end. The tools named here must be on the path.
const Format kFormats[] = {
    {"gzip", Compression::Gzip, "gzip -c"},
    {"bzip2", Compression::Bzip2, "bzip2 -c"},
    {"xz", Compression::Xz, "xz -c"},
    {"zstd", Compression::Zstd, "zstd -q -c"},
    {"zstd by pzstd", Compression::Zstd, "pzstd -q -c"},  // a skippable frame first
    // Blocks that record their sizes, which decode on several threads.
    {"xz in blocks", Compression::Xz, "xz -c -T2 --block-size=16KiB"},
};

// What the format's own tool makes of text, as a user's compressed export is made.
std::string Compress(const Format& format, const std::string& text)
{
    TempDir dir;
    const std::string input = dir.Write("export.txt", text);
    const std::string output = (dir.path() / "export.out").string();
    const std::string command = std::string(format.compress) + " '" + input + "' > '" + output + "'";
    // An ASSERT cannot be used in a function that returns a value, so a failed tool is only
    // recorded here and the test goes on with whatever the output file holds.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(output, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An export of about size bytes: CRLF lines of posts whose words vary enough
// that the compressed stream spans several of the decoder's input blocks.
std::string MakeExport(std::size_t size)
{
    static const char* const words[] = {"the", "date", "of", "kernel", "Re:", "driver", "news", "a",
                                        "disk", "reply", "to", "thread", "build", "Debian", "posted"};
    std::mt19937 random(7);
    std::string text;
    // The size is a lower bound: a post is finished once it is begun, so the text ends after a
    // whole post and may be somewhat longer.
    for (int post = 0; text.size() < size; ++post) {
        text += "From: poster" + std::to_string(random() % 97) + "@example.org\r\n";
        // The hour runs from 10 to 23 and the minute from 10 to 59, so both have two digits
        // without padding. The posts all bear the same date, which the counting tests below rely
        // on.
        text += "Date: Fri, 06 Apr 2001 " + std::to_string(10 + post % 14) + ":" + std::to_string(10 + post % 50) +
                ":00 +0200\r\nSubject: post " + std::to_string(post) + "\r\n\r\n";
        for (auto line = random() % 12; line > 0; --line) {
            for (auto word = random() % 14; word > 0; --word)
                text += std::string(words[random() % std::size(words)]) + ' ';
            text += std::to_string(random()) + "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

// What reading a source to its end gave: the bytes delivered, then the code of
// the EInOutError that stopped it (0 for a clean end).
struct Outcome {
    std::string bytes;
    std::int32_t error = 0;
};

// A read of 0 bytes is the end. Bytes that arrived before an error are kept, so that callers can
// check them against the true text, and an exception of another type passes through.
Outcome ReadToEnd(ByteSource& source, std::size_t blockSize = 256 * 1024)
{
    Outcome outcome;
    std::string block(blockSize, '\0');
    try {
        while (const std::size_t n = source.Read(block.data(), block.size()))
            outcome.bytes.append(block, 0, n);
    } catch (const EInOutError& error) {
        outcome.error = error.code();
    }
    return outcome;
}

// Whether a test that cuts or changes a stream at every offset tries offset
// at of a stream of size bytes: every one near the header and the trailer, a
// seventh of those between, which the sanitized build reads slowly.
bool Tried(std::size_t at, std::size_t size)
{
    // With a size of 1000, offsets 0 to 63 and 936 to 999 are all tried, and between them the
    // multiples of 7. Adding 64 to the offset, instead of taking it from the size, keeps the
    // unsigned sum right for streams shorter than that.
    return at < 64 || at + 64 >= size || at % 7 == 0;
}

Outcome Decompress(const Format& format, std::string compressed)
{
    // The format is given here, not detected, so even an input that is empty or has a damaged
    // magic number goes to the decoder.
    DecompressingSource source(MemorySource(std::move(compressed)), format.compression);
    return ReadToEnd(source);
}

TEST(DetectCompression, TellsFormatsByTheirMagicNumbers)
{
    using namespace std::string_literals;
    // The s suffix keeps zero bytes that would otherwise end the text early. After \xfd the
    // literal is split, because the 7 that follows is a hexadecimal digit and would be taken into
    // the escape. Several cases stop one byte short of a format's magic number or go one value
    // beyond its range.
    const struct {
        std::string firstBytes;
        Compression compression;
    } cases[] = {
        {"", Compression::None},
        {"Date: Fri, 06 Apr 2001", Compression::None},
        {"\x1f\x8b\x08\x08\x00\x00\x00\x00"s, Compression::Gzip},
        {"\x1f\x8b", Compression::None},
        {"\x1f\x8b\x07", Compression::None},
        {"BZh91AY&SY", Compression::Bzip2},
        {"BZh1\x17rE8P\x90", Compression::Bzip2},
        {"BZ", Compression::None},
        {"BZh9", Compression::None},
        {"BZh9 is no block size", Compression::None},
        {"BZh01AY&SY", Compression::None},
        {"\xfd" "7zXZ\0\0"s, Compression::Xz},
        {"\xfd" "7zXZ", Compression::None},
        {"\x28\xb5\x2f\xfd\x24", Compression::Zstd},
        {"\x28\xb5\x2f", Compression::None},
        {"\x50\x2a\x4d\x18\x04\0\0\0"s, Compression::Zstd},
        {"\x5f\x2a\x4d\x18"s, Compression::Zstd},
        {"\x60\x2a\x4d\x18"s, Compression::None},
        {"P*M", Compression::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectCompression(c.firstBytes), c.compression) << c.firstBytes;
}

TEST(DecompressingSource, EachFormatReadsBackByteForByte)
{
    // An empty text still makes a stream with a header, which must read as a clean end without
    // bytes.
    const std::string texts[] = {"", "D", MakeExport(300 * 1024)};
    for (const Format& format : kFormats) {
        for (const std::string& text : texts) {
            const std::string compressed = Compress(format, text);
            // Whole blocks, then a byte a read on both sides of the decoder.
            for (const std::size_t blockSize : {std::size_t{256 * 1024}, std::size_t{1}}) {
                const std::size_t maxRead = blockSize == 1 ? 1 : SIZE_MAX;
                auto source = Decompressed(MemorySource(compressed, maxRead));
                // The cast shows that the format was recognised from the content. Without this
                // check, compressed bytes passed on unchanged would only show up as a wrong text.
                auto* decompressing = dynamic_cast<DecompressingSource*>(source.get());
                ASSERT_NE(decompressing, nullptr) << format.name;
                // The length of the text is not known before it is decoded, hence -1, and there is
                // no reading at an offset.
                EXPECT_EQ(source->Size(), -1);
                EXPECT_FALSE(source->CanReadAt());

                const Outcome outcome = ReadToEnd(*source, blockSize);
                EXPECT_EQ(outcome.error, 0) << format.name << ", " << text.size() << " bytes, block " << blockSize;
                // The texts are compared inside EXPECT_TRUE because EXPECT_EQ would print both of
                // them, up to 300 KiB each, on a failure.
                EXPECT_TRUE(outcome.bytes == text) << format.name << ", " << text.size() << " bytes, block "
                                                   << blockSize << ": " << outcome.bytes.size() << " bytes read";
                // At the end the whole input has been used, the trailer included, not just the
                // part that yields text.
                EXPECT_EQ(decompressing->CompressedBytesRead(), static_cast<std::int64_t>(compressed.size()));
            }
        }
    }
}

TEST(DecompressingSource, StreamsOneAfterAnotherReadAsOne)
{
    // The empty part in the middle makes a stream that yields no bytes, which must not be taken
    // for the end of the file.
    const std::string parts[] = {"Date: Thu, 05 Apr 2001 23:59:59\r\n", "", "Date: Fri, 06 Apr 2001 00:00:00\r\n"};
    for (const Format& format : kFormats) {
        std::string compressed;
        for (const std::string& part : parts)
            compressed += Compress(format, part);
        const Outcome outcome = Decompress(format, compressed);
        EXPECT_EQ(outcome.error, 0) << format.name;
        EXPECT_EQ(outcome.bytes, parts[0] + parts[2]) << format.name;
    }
}

TEST(DecompressingSource, TruncatedStreamFailsAndDeliversOnlyTrueBytes)
{
    const std::string text = MakeExport(2000);
    for (const Format& format : kFormats) {
        const std::string compressed = Compress(format, text);
        // The lengths start at 0 and stop one byte short of the whole, so each input tried lacks
        // at least its last byte.
        for (std::size_t length = 0; length < compressed.size(); ++length) {
            if (!Tried(length, compressed.size()))
                continue;
            const Outcome outcome = Decompress(format, compressed.substr(0, length));
            EXPECT_EQ(outcome.error, IoCode::DamagedFile) << format.name << " cut to " << length << " bytes";
            // What came out before the cut must be the start of the true text: a decoder may
            // deliver less, but nothing wrong.
            EXPECT_TRUE(text.starts_with(outcome.bytes)) << format.name << " cut to " << length << " bytes";
        }
    }
}

// The bytes before the failure may be wrong here: formats check their data
// at the end of a block or stream. What must never happen is a clean end.
TEST(DecompressingSource, CorruptedStreamNeverEndsWithWrongBytes)
{
    const std::string text = MakeExport(2000);
    for (const Format& format : kFormats) {
        const std::string compressed = Compress(format, text);
        for (std::size_t at = 0; at < compressed.size(); ++at) {
            if (!Tried(at, compressed.size()))
                continue;
            std::string corrupted = compressed;
            // One bit changes, the lowest of the byte.
            corrupted[at] = static_cast<char>(corrupted[at] ^ 0x01);
            const Outcome outcome = Decompress(format, corrupted);
            // A changed byte may go unnoticed when it carries no text, such as the time or file
            // name in a gzip header. A clean end is therefore allowed, but only with the right
            // bytes.
            if (outcome.error != 0)
                EXPECT_EQ(outcome.error, IoCode::DamagedFile) << format.name << ", byte " << at << " changed";
            else
                EXPECT_TRUE(outcome.bytes == text) << format.name << ", byte " << at << " changed";
        }
        std::string corrupted = compressed;
        // The middle of the stream holds compressed data, so here a clean end is not accepted.
        corrupted[corrupted.size() / 2] ^= 0x01;
        EXPECT_EQ(Decompress(format, corrupted).error, IoCode::DamagedFile) << format.name;
    }
}

TEST(DecompressingSource, DamagedStreamsReadAsDamaged)
{
    const std::string post = "Date: Fri, 06 Apr 2001 12:00:00 +0200\r\n\r\nHello\r\n";
    const Format& gzip = kFormats[0];
    std::string damagedSecondMember = Compress(gzip, post);
    // This alters the second byte of the magic number, so what follows the first member is no
    // longer a gzip header.
    damagedSecondMember[1] ^= 0x01;
    // A member's trailer: the CRC-32 of what it decodes to, then its length.
    std::string wrongCrc = Compress(gzip, post);
    // The trailer is the last eight bytes, four for the CRC-32 and four for the length, so this is
    // the first byte of the one and the change below the first byte of the other.
    wrongCrc[wrongCrc.size() - 8] ^= 0x01;
    std::string wrongLength = Compress(gzip, post);
    wrongLength[wrongLength.size() - 4] ^= 0x01;

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a gzip magic number before text", "\x1f\x8b\x08" + post},
        {"a bzip2 magic number before text", "BZh91AY&SY" + post},
        {"an xz magic number before text", std::string("\xfd" "7zXZ", 5) + '\0' + post},
        {"a zstd magic number before text", "\x28\xb5\x2f\xfd" + post},
        {"a gzip stream, then a member with a damaged header", Compress(gzip, post) + damagedSecondMember},
        {"a gzip stream, then text", Compress(gzip, post) + post},
        {"a gzip member with a wrong CRC-32", wrongCrc},
        {"a gzip member with a wrong length", wrongLength},
        {"a gzip stream, then a member with a wrong length", Compress(gzip, post) + wrongLength},
        {"a gzip stream, then zeros", Compress(gzip, post) + std::string(16, '\0')},
        {"a bzip2 stream, then text", Compress(kFormats[1], post) + post},
        {"an xz stream, then text", Compress(kFormats[2], post) + post},
        {"a zstd stream, then text", Compress(kFormats[3], post) + post},
    };
    for (const auto& c : cases) {
        auto source = Decompressed(MemorySource(c.bytes));
        const Outcome outcome = ReadToEnd(*source);
        EXPECT_EQ(outcome.error, IoCode::DamagedFile) << c.what;
        try {
            // The failure must last: a second read throws again, where a 0 would look like a clean
            // end. The null buffer is passed for a read that has to throw before it writes a byte.
            source->Read(nullptr, 1);
            ADD_FAILURE() << c.what << ": a read after the failure went on";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.code(), IoCode::DamagedFile) << c.what;
            // No name was given to Decompressed, so the message stands without one.
            EXPECT_STREQ(error.what(), "Compressed file is damaged");
        }
    }
}

TEST(DecompressingSource, ErrorsNameTheFile)
{
    // The decoder's own errors take the file's name; the source's keep theirs.
    const std::string gzip = Compress(kFormats[0], "Date: Fri, 06 Apr 2001\r\n");
    // The array is not const because the sources are moved out of it.
    struct {
        const char* what;
        std::unique_ptr<ByteSource> source;
        const char* message;
    } cases[] = {
        {"a stream cut short", MemorySource(gzip.substr(0, gzip.size() - 4)), "c.gz: Compressed file is damaged"},
        {"a failing disk", MemorySource(gzip, SIZE_MAX, 12), "c.gz: I/O error 1117"},
    };
    for (auto& c : cases) {
        auto source = Decompressed(std::move(c.source), "c.gz");
        try {
            // ReadToEnd catches the first error and keeps only its code. The read after it brings
            // the same failure again, so that its message can be compared.
            ReadToEnd(*source);
            source->Read(nullptr, 1);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EInOutError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.what;
        }
    }
}

// A zstd frame of text whose header asks for a window of 2 to the windowLog
// bytes, made by hand: zstd's own tool would take as much memory to write it.
std::string ZstdFrameWithWindow(int windowLog, const std::string& text)
{
    // The length is passed because the bytes are not meant as text with a closing zero.
    std::string frame("\x28\xb5\x2f\xfd", 4);
    frame += '\0';                                        // no checksum, no content size
    // A windowLog of 27 gives 17 in the upper five bits, which is the byte 0x88 and stands for 128
    // MiB. The value must be at least 10.
    frame += static_cast<char>((windowLog - 10) << 3);    // the window's exponent, no mantissa
    // For the 39 bytes of the text used below this is 39 * 8 + 1 = 313, written low byte first as
    // 39 01 00 in hexadecimal. The size has 21 of the 24 bits.
    const std::size_t header = text.size() << 3 | 1;      // the last block, raw
    for (int i = 0; i < 3; ++i)
        frame += static_cast<char>(header >> (8 * i) & 0xff);
    return frame + text;
}

TEST(DecompressingSource, WindowsBeyondTheLimitAreRefused)
{
    const std::string text = "Date: Fri, 06 Apr 2001 10:00:00 +0100\r\n";
    // The text has only 39 bytes, so it is the window a header asks for that decides, not the
    // amount of data. By these cases zstd may ask for 128 MiB but not 256, and xz for 64 MiB but
    // not 192.
    const struct {
        const char* what;
        Compression compression;
        std::string compressed;
        std::int32_t error;
    } cases[] = {
        {"zstd, a 128 MiB window", Compression::Zstd, ZstdFrameWithWindow(27, text), 0},
        {"zstd, a 256 MiB window", Compression::Zstd, ZstdFrameWithWindow(28, text), IoCode::NeedsTooMuchMemory},
        {"zstd, a 2 GiB window", Compression::Zstd, ZstdFrameWithWindow(31, text), IoCode::NeedsTooMuchMemory},
        {"xz -9's 64 MiB dictionary", Compression::Xz, Compress({"", Compression::Xz, "xz -c -9"}, text), 0},
        {"xz, a 192 MiB dictionary", Compression::Xz,
         Compress({"", Compression::Xz, "xz -c --lzma2=preset=0,dict=192MiB"}, text), IoCode::NeedsTooMuchMemory},
        {"xz, a 1.5 GiB dictionary", Compression::Xz,
         Compress({"", Compression::Xz, "xz -c --lzma2=preset=0,dict=1536MiB"}, text), IoCode::NeedsTooMuchMemory},
    };
    for (const auto& c : cases) {
        DecompressingSource source(MemorySource(c.compressed), c.compression);
        const Outcome outcome = ReadToEnd(source);
        EXPECT_EQ(outcome.error, c.error) << c.what;
        // A refused stream gives no bytes at all, because its header is judged before any data is
        // decoded.
        EXPECT_EQ(outcome.bytes, c.error == 0 ? text : "") << c.what;
    }
}

// What counting a compressed export gives, through a scan and through the
// line reader alike: the count, or the code of the EInOutError that stopped it.
struct CountOutcome {
    // The count stays at -1 when an error stops it, so it cannot be mistaken for a count of no
    // posts.
    std::int64_t count = -1;
    std::int32_t error = 0;
};

std::vector<CountOutcome> CountsOf(const std::string& compressed)
{
    const DateKeys day = MakeDateKeys("Fri, 06 Apr 2001");
    // The first outcome is the scan's and the second the line reader's. Each has its own source
    // and its own try block, so an error in one does not keep the other from running.
    std::vector<CountOutcome> outcomes(2);
    try {
        ExportSource source(Decompressed(MemorySource(compressed)));
        outcomes[0].count = CountMidnightToMidnight(source, day);
    } catch (const EInOutError& error) {
        outcomes[0].error = error.code();
    }
    try {
        TextLineReader reader(4096);
        reader.Open(Decompressed(MemorySource(compressed)));
        outcomes[1].count = CountMidnightToMidnight(reader, day);
    } catch (const EInOutError& error) {
        outcomes[1].error = error.code();
    }
    return outcomes;
}

// The count stops at a Ctrl+Z, but a compressed file is vouched for only by
// its trailer or checksums further on: damage anywhere fails the count.
TEST(DecompressingSource, DamageAfterACtrlZFailsTheCount)
{
    const std::string before = MakeExport(3000);
    // The posts after the Ctrl+Z bear the counted date too, but the count stops before them. They
    // are there so that the compressed stream goes on well past that point.
    const std::string data = before + '\x1a' + MakeExport(6000);
    for (const Format& format : kFormats) {
        const std::string compressed = Compress(format, data);
        const std::vector<CountOutcome> whole = CountsOf(compressed);
        ASSERT_EQ(whole[0].error, 0) << format.name;
        // With a count above zero, a damaged file that is read as holding nothing cannot pass for
        // the true result.
        ASSERT_GT(whole[0].count, 0) << format.name;
        ASSERT_EQ(whole[1].count, whole[0].count) << format.name;
        // Cut anywhere after its magic number, it is damaged: bytes are missing.
        for (std::size_t length = kCompressionMagicSize; length < compressed.size(); ++length) {
            if (!Tried(length, compressed.size()))
                continue;
            for (const CountOutcome& cut : CountsOf(compressed.substr(0, length)))
                EXPECT_EQ(cut.error, IoCode::DamagedFile) << format.name << " cut to " << length << " bytes";
        }
        // A changed bit gives the true count or an error, never another count
        // (a changed magic number leaves no compressed file: that is text).
        for (std::size_t at = kCompressionMagicSize; at < compressed.size(); ++at) {
            if (!Tried(at, compressed.size()))
                continue;
            std::string changed = compressed;
            // The remainder is taken before the shift, so the bit moves with the offset: byte 13
            // has bit 5 changed, byte 14 bit 6. Over the stream this reaches each of the eight
            // positions.
            changed[at] = static_cast<char>(changed[at] ^ (1 << at % 8));
            for (const CountOutcome& outcome : CountsOf(changed)) {
                if (outcome.error == 0) {
                    EXPECT_EQ(outcome.count, whole[0].count) << format.name << ", byte " << at << " changed";
                }
            }
        }
    }
}

TEST(DecompressingSource, CheckingTheRestShowsProgressAndCanBeCancelled)
{
    // The Ctrl+Z comes after a single line of 33 bytes, so the count is settled in the first
    // block. The reports that follow come while the rest is read only to check it.
    const std::string data = "Date: Fri, 06 Apr 2001 10:00:00\r\n\x1a" + MakeExport(300 * 1024);
    const std::string compressed = Compress(kFormats[0], data);
    std::stop_source stop;
    int reports = 0;
    ScanControl control;
    control.stop = stop.get_token();
    control.progress = [&](const ScanProgress&) {
        // The stop is requested from within the third report. Since the number must still be 3
        // afterwards, the scan may make no further report before it throws.
        if (++reports == 3)
            stop.request_stop();
    };
    ScanLayout layout;
    // Blocks of 4 KiB split the 300 KiB into some 75 pieces, enough for a third report to come
    // before the end.
    layout.blockSize = 4096;
    PeriodTally count(MakeDateKeys("Fri, 06 Apr 2001"));
    auto source = Decompressed(MemorySource(compressed));
    EXPECT_THROW(ScanDateLines(*source, count, control, layout), ScanCancelled);
    EXPECT_EQ(reports, 3);
}

TEST(DecompressingSource, CompressedFileInsideIsDeliveredAsItIs)
{
    // Only the outer layer is taken off: the inner gzip stream comes out as bytes, even where both
    // layers have the same format.
    const std::string inner = Compress(kFormats[0], "Date: Fri, 06 Apr 2001\r\n");
    for (const Format& format : kFormats) {
        const Outcome outcome = Decompress(format, Compress(format, inner));
        EXPECT_EQ(outcome.error, 0) << format.name;
        EXPECT_EQ(outcome.bytes, inner) << format.name;
    }
}

TEST(DecompressingSource, FailingCompressedSourceGivesItsOwnError)
{
    const std::string text = MakeExport(300 * 1024);
    for (const Format& format : kFormats) {
        const std::string compressed = Compress(format, text);
        // The last value fails after the whole stream has been handed out. Even then the error
        // must surface, because the end is only known once the source itself says so, as another
        // stream could follow.
        for (const std::size_t failAfter : {std::size_t{0}, std::size_t{1}, std::size_t{10}, compressed.size() / 2,
                                            compressed.size() - 1, compressed.size()}) {
            for (const std::size_t maxRead : {SIZE_MAX, std::size_t{1000}}) {
                DecompressingSource source(
                    MemorySource(compressed, maxRead, failAfter, IoCode::SharingViolation),
                    format.compression);
                const Outcome outcome = ReadToEnd(source);
                // The source's own code must come through: a file that could not be read is not to
                // be reported as a damaged one.
                EXPECT_EQ(outcome.error, IoCode::SharingViolation) << format.name << ", failing after " << failAfter;
                EXPECT_TRUE(text.starts_with(outcome.bytes)) << format.name << ", failing after " << failAfter;
                // Reading on after the failure must give the same error once more, not an end.
                EXPECT_EQ(ReadToEnd(source).error, IoCode::SharingViolation) << "again";
            }
        }
    }
}

TEST(Decompressed, UncompressedSourcesKeepEveryByte)
{
    using namespace std::string_literals;
    const std::string texts[] = {
        "", "D", "BZ", "\x1f\x8b", "BZh91AY&S", "BZh9 text that only looks like bzip2\r\n",
        "\x28\xb5\x2f", MakeExport(100 * 1024),
    };
    for (const std::string& text : texts) {
        // With one or three bytes a read, the first bytes have to be gathered over several reads
        // before the format can be told.
        for (const std::size_t maxRead : {SIZE_MAX, std::size_t{3}, std::size_t{1}}) {
            auto source = Decompressed(MemorySource(text, maxRead));
            EXPECT_EQ(dynamic_cast<DecompressingSource*>(source.get()), nullptr);
            // Blocks of 4 bytes are shorter than the ten that bzip2's magic number takes, so the
            // bytes looked at beforehand must be handed out again in parts, with none lost or
            // repeated.
            const Outcome outcome = ReadToEnd(*source, 4);
            EXPECT_EQ(outcome.error, 0);
            EXPECT_TRUE(outcome.bytes == text) << text.substr(0, 20) << ", " << maxRead << " bytes a read";
        }
    }
}

TEST(Decompressed, PlainFileIsReturnedAsItIs)
{
    TempDir dir;
    const std::string text = "Date: Fri, 06 Apr 2001 12:00:00 +0200\r\n";
    auto file = FileSource::Open(dir.Write("export.txt", text));
    // The address is noted before the pointer is moved away. Finding it again afterwards shows
    // that a plain file gets no wrapper, which keeps its reading at an offset available.
    const ByteSource* const opened = file.get();
    auto source = Decompressed(std::move(file));
    EXPECT_EQ(source.get(), opened);
    EXPECT_TRUE(source->CanReadAt());
    EXPECT_EQ(ReadToEnd(*source).bytes, text);
}

TEST(Decompressed, CompressedFileShowsProgressOnItsCompressedBytes)
{
    TempDir dir;
    const std::string text = MakeExport(300 * 1024);
    const std::string compressed = Compress(kFormats[0], text);
    auto source = Decompressed(FileSource::Open(dir.Write("export.txt.gz", compressed)));
    auto* decompressing = dynamic_cast<DecompressingSource*>(source.get());
    ASSERT_NE(decompressing, nullptr);
    const auto size = static_cast<std::int64_t>(compressed.size());
    EXPECT_EQ(decompressing->CompressedSize(), size);
    // Looking at the first bytes to tell the format does not count as progress.
    EXPECT_EQ(decompressing->CompressedBytesRead(), 0);

    std::string bytes;
    std::string block(16 * 1024, '\0');
    std::int64_t progress = 0;
    while (const std::size_t n = source->Read(block.data(), block.size())) {
        bytes.append(block, 0, n);
        // Progress may stand still between reads, when the decoder still has text from input it
        // has already taken, but it may not go back or beyond the size.
        EXPECT_GE(decompressing->CompressedBytesRead(), progress);
        progress = decompressing->CompressedBytesRead();
        EXPECT_LE(progress, size);
    }
    // The last value was taken after the last read that gave bytes, so the whole size must be
    // reached before the read that returns 0.
    EXPECT_EQ(progress, size);
    EXPECT_TRUE(bytes == text);
}

TEST(Decompressed, FailureOfTheFirstReadComesFromTheFirstRead)
{
    const std::string gzip = Compress(kFormats[0], "Date: Fri, 06 Apr 2001\r\n");
    // Limited to one byte a read and failing at 2, the second source gives two bytes of the magic
    // number before its error, and these must still be delivered. The third fails later, within
    // the compressed data, and so yields no text.
    struct {
        const char* what;
        std::unique_ptr<ByteSource> source;
        std::string bytesBefore;
        std::int32_t error;
    } cases[] = {
        {"a stream that fails at once", MemorySource(gzip, SIZE_MAX, 0, IoCode::SharingViolation),
         "", IoCode::SharingViolation},
        {"a stream that fails within the magic number",
         MemorySource(gzip, 1, 2, IoCode::SharingViolation), gzip.substr(0, 2),
         IoCode::SharingViolation},
        {"a compressed stream that fails after its magic number",
         MemorySource(gzip, SIZE_MAX, 12, IoCode::SharingViolation), "", IoCode::SharingViolation},
        {"a windowed program's standard input", FileSource::Unusable(), "", IoCode::InvalidHandle},
    };
    for (auto& c : cases) {
        std::unique_ptr<ByteSource> source;
        // Decompressed already reads from the source to tell the format. An error it meets there
        // is held back for the first Read, where callers handle read errors, so opening must not
        // throw.
        ASSERT_NO_THROW(source = Decompressed(std::move(c.source))) << c.what;
        const Outcome outcome = ReadToEnd(*source);
        EXPECT_EQ(outcome.bytes, c.bytesBefore) << c.what;
        EXPECT_EQ(outcome.error, c.error) << c.what;
    }
}

TEST(OpenExport, NotesPlainTextOnlyWhenTheNameSaysCompressedAndTheContentIsNot)
{
    TempDir dir;
    const std::string text = "Date: Fri, 06 Apr 2001 12:00:00 +0200\r\n";
    std::string damaged = Compress(kFormats[0], text);
    // This changes the first byte of the magic number, so the content no longer passes for gzip
    // and is read as plain text under a name that promises otherwise.
    damaged[0] = '\x1e';
    std::filesystem::create_directory(dir.path() / "folder.gz");
    // Upper case in the ending counts as well. A name that is just "gz" has no ending, and the
    // ending of a folder says nothing about the file inside it.
    const struct {
        const char* name;
        std::string content;
        const char* format;  // null: nothing to tell
    } cases[] = {
        {"export.txt.gz", Compress(kFormats[0], text), nullptr},
        {"export.txt.gz", damaged, "gzip"},
        {"export.TXT.BZ2", text, "bzip2"},
        {"export.xz", text, "xz"},
        {"export.zst", text, "zstd"},
        {"export.lzma", text, "lzma"},
        {"export.xz", Compress(kFormats[3], text), nullptr},  // another format: read as what it is
        {"export.txt", text, nullptr},
        {"gz", text, nullptr},
        {"folder.gz/export", text, nullptr},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Write(c.name, c.content);
        PeriodTally count(MakeDateKeys("Fri, 06 Apr 2001"));
        const SourceNotes notes = OpenExport(path)->Scan(count, {});
        // The remark is only asked for when the scan has set the note, so an empty text means
        // there is nothing to tell.
        const std::string told = notes.plainTextDespiteName ? PlainTextRemark(notes.plainTextDespiteName) : "";
        if (c.format)
            EXPECT_EQ(told, std::string("counted as plain text: the name says ") + c.format +
                                ", but the file holds no gzip, bzip2, xz or zstd stream")
                << c.name;
        else
            EXPECT_EQ(told, "") << c.name;
    }
}

}  // namespace
