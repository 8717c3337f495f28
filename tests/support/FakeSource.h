#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <string>

#include "ByteSource.h"
#include "EInOutError.h"

// An export held in memory, served the way files, pipes and failing disks
// serve theirs: a test sets only what it needs.
class FakeSource : public ByteSource {
public:
    struct Options {
        // At most this many bytes a read, as a pipe may give.
        std::size_t maxRead = SIZE_MAX;
        // Not 0: each read gives a size of its own, drawn from this and where it
        // starts (so that threads share no generator and a run repeats).
        std::uint32_t randomReads = 0;
        // A bad spot, as Linux reports one: a read that reaches it gives the
        // bytes before it, and the read that starts there fails with failCode.
        std::optional<std::size_t> failAt;
        std::int32_t failCode = IoCode::DeviceIoError;
        // Whether it can be read at any offset, by several threads, as a
        // regular file can (CanReadAt); and the size it then claims, which a
        // file cut or grown since it was opened does not hold.
        bool readableAt = false;
        std::optional<std::int64_t> claimedSize;
        // The data again and again, without end.
        bool endless = false;
        // Every read waits for this first.
        std::shared_future<void> gate;
    };

    explicit FakeSource(std::string data, Options options);
    explicit FakeSource(std::string data) : FakeSource(std::move(data), Options{}) {}

    std::size_t Read(char* buffer, std::size_t size) override;
    std::int64_t Size() const override;
    ReadProgress Progress() const override;
    bool CanReadAt() const override { return options_.readableAt; }
    std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) override;

private:
    std::size_t Serve(char* buffer, std::size_t size, std::size_t at) const;

    std::string data_;
    Options options_;
    std::size_t offset_ = 0;  // where Read goes on
};
