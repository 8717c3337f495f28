#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ByteSource.h"
#include "DateSource.h"

// What zip and tar members share.

// The name of a member as a part: "ARCHIVE:MEMBER".
std::string PartName(const std::string& archive, std::string_view member);

// Scans a member's bytes by the rules of a file (OpenExport) into
// accumulator, and returns what it told of itself.
SourceNotes ScanMember(std::unique_ptr<ByteSource> bytes, const std::string& name,
                       DateLineAccumulator& accumulator, const ScanControl& control);

// Gives every part the one accumulator: an archive scanned as one export.
class OneAccumulatorSink final : public PartSink {
public:
    explicit OneAccumulatorSink(DateLineAccumulator& accumulator) noexcept : accumulator_(accumulator) {}

    DateLineAccumulator& BeginPart(const std::string&) override { return accumulator_; }
    void EndPart(const SourceNotes& notes) override;

    // What the parts told: the first name that says a format its part is not
    // in, and the posts without a date, summed.
    const SourceNotes& Notes() const noexcept { return notes_; }

private:
    DateLineAccumulator& accumulator_;
    SourceNotes notes_;
};

// A member's bytes as the archive stores them once unpacked, held to the
// CRC-32 and size the archive gives: more bytes than size, fewer at the end,
// or another CRC-32 throw IoCode::DamagedArchive naming the member. The check
// is made at the end, so a reader must read to it (ChecksAtEnd).
class CheckedMember final : public ByteSource {
public:
    using ProgressOfArchive = std::function<ReadProgress()>;

    CheckedMember(std::unique_ptr<ByteSource> bytes, std::uint32_t crc, std::uint64_t size, std::string name,
                  ProgressOfArchive progress);

    std::size_t Read(char* buffer, std::size_t size) override;
    ReadProgress Progress() const override { return progress_ ? progress_() : ReadProgress{-1, -1}; }
    bool ChecksAtEnd() const override { return true; }

private:
    std::unique_ptr<ByteSource> bytes_;
    std::uint32_t expectedCrc_;
    std::uint64_t expectedSize_;
    std::uint32_t crc_ = 0;     // CRC-32 of the bytes read so far
    std::uint64_t read_ = 0;    // bytes read so far, never above expectedSize_
    bool ended_ = false;        // read to its end, and checked
    std::string name_;          // what its errors name
    ProgressOfArchive progress_;         // how far the archive is read; empty: not known
};

// A source whose first bytes were taken to look at: its reads deliver them,
// then the failure met taking them (if any), then the rest.
class PrefixedSource final : public ByteSource {
public:
    PrefixedSource(std::unique_ptr<ByteSource> rest, std::string taken, std::exception_ptr failure) noexcept;

    std::size_t Read(char* buffer, std::size_t size) override;
    std::int64_t Size() const override { return rest_->Size(); }
    ReadProgress Progress() const override { return rest_->Progress(); }
    bool ChecksAtEnd() const override { return rest_->ChecksAtEnd(); }

private:
    std::unique_ptr<ByteSource> rest_;
    std::string taken_;           // bytes to deliver before reading rest_
    std::size_t delivered_ = 0;   // how many of taken_ were delivered
    std::exception_ptr failure_;  // thrown once, after taken_
};

// Reads up to size bytes from source into a string, fewer only at its end.
// A failure is kept in failure rather than thrown, with the bytes taken
// before it returned.
std::string TakeFirst(ByteSource& source, std::size_t size, std::exception_ptr& failure);
