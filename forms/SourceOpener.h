#pragma once

#include <memory>
#include <stop_token>
#include <string>

class ByteSource;
struct NewsAddress;
struct NewsSettings;

// Opens what the windows count: an export, a folder of messages, a group on a
// news server. A test puts its own opener in this one's place to hand the
// windows a stream of its making.
class SourceOpener {
public:
    virtual ~SourceOpener() = default;

    // The export at path, decompressed when it is compressed, or the folder
    // of messages at path read as the export of its messages. An empty path
    // stands for the standard input a windowed program does not have: the
    // stream opens, and its first read fails with IoCode::InvalidHandle.
    // Throws EInOutError.
    virtual std::unique_ptr<ByteSource> Open(const std::string& path);

    // The group at address, one date line per article (NewsGroupSource),
    // reached with settings; stop ends a read at any wait. Nothing is sent
    // before the first read. Called on the thread that counts.
    virtual std::unique_ptr<ByteSource> OpenGroup(const NewsAddress& address, const NewsSettings& settings,
                                                  std::stop_token stop);
};
