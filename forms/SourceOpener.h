#pragma once

#include <memory>
#include <string>

class ByteSource;

// Opens the chosen export for a count. A test puts its own opener in this
// one's place to hand the windows a stream of its making.
class SourceOpener {
public:
    virtual ~SourceOpener() = default;

    // The export at path, decompressed when it is compressed. An empty path
    // stands for the standard input a windowed program does not have: the
    // stream opens, and its first read fails with IoCode::InvalidHandle.
    // Throws EInOutError.
    virtual std::unique_ptr<ByteSource> Open(const std::string& path);
};
