#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "ByteSource.h"

// A source from which some bytes have already been taken: its reads deliver
// those bytes first, then the failure met while taking them (if any), then the
// rest of the source. Size() is the source's; it cannot be read at offsets.
class ReplayingSource final : public ByteSource {
public:
    ReplayingSource(std::unique_ptr<ByteSource> source, std::string taken, std::exception_ptr failure = nullptr);

    std::size_t Read(char* buffer, std::size_t size) override;
    std::int64_t Size() const override { return source_->Size(); }
    ReadProgress Progress() const override { return source_->Progress(); }
    bool ChecksAtEnd() const override { return source_->ChecksAtEnd(); }

private:
    std::unique_ptr<ByteSource> source_;
    std::string taken_;              // bytes to deliver before reading source_ on
    std::size_t delivered_ = 0;      // how many of taken_ have been delivered
    std::exception_ptr failure_;     // thrown once, after taken_, then cleared
};
