/*
 * Writes small zip and tar archives into a temporary folder, opens them through OpenFileSource and
 * checks what a scan makes of their members. ArchiveTest owns the folder and builds the archives,
 * Gzipped makes compressed members by hand, and PartLog records the parts in the order the scan
 * reports them. The same archives are also counted whole, where the members' date lines must add
 * up. CheckedMember and IsTarHeader are tested apart from this, on bytes held in memory.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveMember.h"
#include "ArchiveSource.h"
#include "DaysCsv.h"
#include "DaysTally.h"
#include "EInOutError.h"

namespace {

// Both lines end in a line feed, so joining them with + gives a text of as many date lines. At
// 10:00 a post falls on the same day by both ways of counting.
const std::string kMonday = "Date: Mon, 02 Apr 2001 10:00:00 +0000\n";
const std::string kFriday = "Date: Fri, 06 Apr 2001 10:00:00 +0000\n";

struct Member {
    std::string name;
    std::string bytes;
    zip_int32_t method = ZIP_CM_DEFLATE;
};

class ArchiveTest : public ::testing::Test {
protected:
    ArchiveTest()
    {
        // mkdtemp writes the name it chose over the X's, so the template has to be an array that
        // can be changed and not a literal.
        char folder[] = "/tmp/archive-test-XXXXXX";
        folder_ = ::mkdtemp(folder);
    }
    ~ArchiveTest() override { std::filesystem::remove_all(folder_); }

    std::string MakeZip(const std::vector<Member>& members)
    {
        const std::string path = folder_ + "/a.zip";
        int error = 0;
        zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const Member& member : members) {
            // A trailing slash marks a folder, which is added without data or a compression
            // method.
            if (member.name.ends_with('/')) {
                zip_dir_add(zip, member.name.c_str(), ZIP_FL_ENC_UTF_8);
                continue;
            }
            // With 0 as its last argument, libzip neither copies nor frees the bytes: it reads
            // them when zip_close writes the archive. They must live until then, which is why the
            // loop takes members by reference and not by copy.
            zip_source_t* source = zip_source_buffer(zip, member.bytes.data(), member.bytes.size(), 0);
            const zip_int64_t index = zip_file_add(zip, member.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), member.method, 0);
        }
        // Compresses and writes what was added so far; before this call there is no finished
        // archive at path.
        EXPECT_EQ(zip_close(zip), 0);
        return path;
    }

    // gzip: the tar compressed with gzip.
    std::string MakeTar(const std::vector<Member>& members, bool gzip)
    {
        const std::string path = folder_ + (gzip ? "/a.tar.gz" : "/a.tar");
        archive* tar = archive_write_new();
        archive_write_set_format_pax_restricted(tar);
        if (gzip)
            archive_write_add_filter_gzip(tar);
        // The format and the filter have to be set before the file is opened, since opening starts
        // the output with them.
        archive_write_open_filename(tar, path.c_str());
        for (const Member& member : members) {
            archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname(entry, member.name.c_str());
            archive_entry_set_filetype(entry, member.name.ends_with('/') ? AE_IFDIR : AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // A tar header holds the size and stands before the data, so the size must be known
            // when the header is written.
            archive_entry_set_size(entry, static_cast<la_int64_t>(member.bytes.size()));
            archive_write_header(tar, entry);
            archive_write_data(tar, member.bytes.data(), member.bytes.size());
            archive_entry_free(entry);
        }
        archive_write_close(tar);
        archive_write_free(tar);
        return path;
    }

    std::string folder_;
};

// Each part's name and the date lines it gave, in order.
class PartLog final : public PartSink {
public:
    // One tally serves all parts: it is set back to zero here, and EndPart must read its result
    // before the next part begins.
    DateLineAccumulator& BeginPart(const std::string& name) override
    {
        names.push_back(name);
        tally_ = DaysTally();
        return tally_;
    }
    void EndPart(const SourceNotes&) override { lines.push_back(tally_.Result().dateLines); }

    std::vector<std::string> names;
    std::vector<std::int64_t> lines;

private:
    DaysTally tally_;
};

// Stores the text without compressing it, so no deflate code is needed. The block's length has 16
// bits, which limits text to 65535 bytes.
std::string Gzipped(const std::string& text)
{
    // A gzip member with a stored deflate block: header, block, CRC-32, size.
    std::string gz("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
    gz += '\x01';
    const auto size = static_cast<std::uint16_t>(text.size());
    gz += static_cast<char>(size & 0xff);
    gz += static_cast<char>(size >> 8);
    // The length is followed by its complement, low byte first. For 38 bytes that is 26 00 and
    // then D9 FF in hexadecimal.
    gz += static_cast<char>(~size & 0xff);
    gz += static_cast<char>((~size >> 8) & 0xff);
    gz += text;
    std::uint32_t crc = 0xffffffffu;
    for (const unsigned char c : text) {
        crc ^= c;
        // Takes the CRC one bit at a time: 0u - (crc & 1u) is all ones when the low bit is set and
        // 0 otherwise, so the polynomial is mixed in just for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    // The CRC comes before the size, both with the lowest byte first.
    for (const std::uint32_t word : {crc, static_cast<std::uint32_t>(text.size())}) {
        for (int shift = 0; shift < 32; shift += 8)
            gz += static_cast<char>((word >> shift) & 0xff);
    }
    return gz;
}

TEST_F(ArchiveTest, ZipMembersArePartsInOrderEachByTheRulesOfAFile)
{
    const std::string path = MakeZip({{"b.mbox", kMonday + kFriday},
                                      {"folder/", ""},
                                      {"a.txt", kFriday, ZIP_CM_STORE},
                                      {"c.bz2.txt", kMonday, ZIP_CM_BZIP2},
                                      {"../d.gz", Gzipped(kFriday + kFriday)}});
    PartLog log;
    OpenFileSource(path)->ScanParts(log, "A", {});
    // The folder gives no part, and "../d.gz" keeps its name as written. The prefix "A:" comes
    // from the name passed to ScanParts.
    EXPECT_EQ(log.names, (std::vector<std::string>{"A:b.mbox", "A:a.txt", "A:c.bz2.txt", "A:../d.gz"}));
    // The last member counts 2 because its gzip data is decompressed, even inside a zip.
    EXPECT_EQ(log.lines, (std::vector<std::int64_t>{2, 1, 1, 2}));
    EXPECT_EQ(CountDays(*OpenFileSource(path)).dateLines, 6);
}

TEST_F(ArchiveTest, TarMembersArePartsInOrderPlainOrCompressed)
{
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip);
        // The folder entry stands between two files to show that skipping it does not disturb the
        // order. An empty file, unlike a folder, is a part, with 0 date lines.
        const std::string path = MakeTar({{"spool/1", kMonday}, {"spool/", ""}, {"spool/2", kFriday + kFriday},
                                          {"empty", ""}, {"m.gz", Gzipped(kMonday)}},
                                         gzip);
        PartLog log;
        OpenFileSource(path)->ScanParts(log, "T", {});
        EXPECT_EQ(log.names, (std::vector<std::string>{"T:spool/1", "T:spool/2", "T:empty", "T:m.gz"}));
        EXPECT_EQ(log.lines, (std::vector<std::int64_t>{1, 2, 0, 1}));
        EXPECT_EQ(CountDays(*OpenFileSource(path)).dateLines, 4);
    }
}

TEST_F(ArchiveTest, AWholeArchiveCountsAsItsMembersOneAfterAnother)
{
    // A Ctrl+Z ends its own member's data only, and a member without a line
    // end at its end does not run into the next.
    const std::string path = MakeZip({{"a", kMonday + "\x1a" + kFriday}, {"b", "Date: Fri, 06 Apr 2001 11:00"}, {"c", kFriday}});
    // Friday's 2 are the posts of "b" and "c". It would be 3 if the text after the Ctrl+Z in "a"
    // counted, and 0 if that Ctrl+Z ended the whole archive.
    const DaysOverview overview = CountDays(*OpenFileSource(path));
    EXPECT_EQ(DaysCsv(overview), "day,midnight_to_midnight,eleven_to_eleven\r\n"
                                 "\"Mon, 02 Apr 2001\",1,1\r\n\"Tue, 03 Apr 2001\",0,0\r\n\"Wed, 04 Apr 2001\",0,0\r\n"
                                 "\"Thu, 05 Apr 2001\",0,0\r\n\"Fri, 06 Apr 2001\",2,2\r\n");
}

TEST_F(ArchiveTest, AStopEndsTheScanBetweenMembers)
{
    const std::string path = MakeZip({{"a", kMonday}, {"b", kFriday}});
    std::stop_source stop;
    // Asked for before the scan starts, so the result does not depend on timing.
    stop.request_stop();
    DaysTally tally;
    ScanControl control;
    control.stop = stop.get_token();
    EXPECT_THROW(OpenFileSource(path)->Scan(tally, control), ScanCancelled);
}

TEST(CheckedMember, HoldsTheBytesToTheirCrcAndSize)
{
    // CRC-32 of "123456789" is 0xCBF43926.
    const struct {
        const char* name;
        std::uint32_t crc;
        std::uint64_t size;
        bool whole;
    } cases[] = {
        {"as said", 0xCBF43926u, 9, true},
        {"another CRC-32", 0xCBF43927u, 9, false},
        {"shorter than said", 0xCBF43926u, 10, false},
        {"longer than said", 0xCBF43926u, 8, false},
    };
    // Gives the nine bytes in pieces no larger than asked for, then 0 for the end. Each case makes
    // a new one, since at_ does not go back.
    class Bytes final : public ByteSource {
    public:
        std::size_t Read(char* buffer, std::size_t size) override
        {
            const std::size_t n = std::min(size, text_.size() - at_);
            text_.copy(buffer, n, at_);
            at_ += n;
            return n;
        }

    private:
        std::string text_ = "123456789";
        std::size_t at_ = 0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedMember member(std::make_unique<Bytes>(), c.crc, c.size, "a.zip:m", {});
        // Four bytes at a time cannot hold the nine, so the CRC and the size have to be carried
        // from one read to the next.
        char buffer[4];
        std::string read;
        try {
            // Reads on to the 0 at the end, because missing bytes show there and not before.
            while (const std::size_t n = member.Read(buffer, sizeof buffer))
                read.append(buffer, n);
            EXPECT_TRUE(c.whole);
            EXPECT_EQ(read, "123456789");
        } catch (const EInOutError& error) {
            EXPECT_FALSE(c.whole);
            EXPECT_EQ(error.code(), IoCode::DamagedArchive);
            EXPECT_STREQ(error.what(), "a.zip:m: Archive is damaged");
        }
    }
}

TEST(IsTarHeader, TellsATarHeaderByItsChecksum)
{
    std::string header(512, '\0');
    header.replace(0, 4, "name");
    header.replace(124, 11, "00000000000");
    std::uint32_t sum = 0;
    // The checksum is taken as if its own eight bytes were spaces. Here that makes 417 for "name",
    // 528 for the eleven zeros and 256 for the spaces: 1201, or "002261" in octal.
    for (std::size_t i = 0; i < 512; ++i)
        sum += i >= 148 && i < 156 ? ' ' : static_cast<unsigned char>(header[i]);
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    // Seven bytes are copied, six digits and the NUL that snprintf put after them; the eighth
    // stays NUL.
    header.replace(148, 7, field, 7);
    EXPECT_TRUE(IsTarHeader(header));
    // "N" is 32 less than "n", so the sum no longer agrees with the one stored.
    header[0] = 'N';
    EXPECT_FALSE(IsTarHeader(header));
    // A block of zeros marks the end of a tar and is not a header.
    EXPECT_FALSE(IsTarHeader(std::string(512, '\0')));
    EXPECT_FALSE(IsTarHeader(std::string(600, 'D')));
}

}  // namespace
