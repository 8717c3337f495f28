#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "ByteSource.h"
#include "EInOutError.h"

// Serves a string, at most maxRead bytes a read, and can fail once failAfter
// bytes are out, the way a failing disk does in the middle of a file.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string data, std::size_t maxRead = SIZE_MAX,
                          std::optional<std::size_t> failAfter = std::nullopt,
                          std::int32_t failCode = IoCode::DeviceIoError)
        : data_(std::move(data)), maxRead_(maxRead), failAfter_(failAfter), failCode_(failCode)
    {
    }

    std::size_t Read(char* buffer, std::size_t size) override
    {
        std::size_t limit = data_.size();
        if (failAfter_) {
            if (offset_ >= *failAfter_)
                throw EInOutError(failCode_);
            limit = std::min(limit, *failAfter_);
        }
        const std::size_t n = std::min({size, maxRead_, limit - offset_});
        std::memcpy(buffer, data_.data() + offset_, n);
        offset_ += n;
        return n;
    }

private:
    std::string data_;
    std::size_t offset_ = 0;
    std::size_t maxRead_;
    std::optional<std::size_t> failAfter_;
    std::int32_t failCode_;
};
