#pragma once

#include <memory>
#include <string>

class DateSource;
struct NewsAddress;
struct NewsSettings;
struct ScanControl;

// Opens what the windows count: an export, a folder of messages, a group on a
// news server. A test puts its own opener in this one's place to hand the
// windows a source of its making.
class SourceOpener {
public:
    virtual ~SourceOpener() = default;

    // What path names, by the window's rules (OpenNamed): the export at path,
    // decompressed when it is compressed, or the folder of messages at path
    // read as the export of its messages. An empty path stands for the
    // standard input a windowed program does not have: the source opens, and
    // its first read fails with IoCode::InvalidHandle. Throws EInOutError.
    virtual std::unique_ptr<DateSource> Open(const std::string& path);

    // The group at address, one date line per article (NewsGroupSource),
    // reached with settings. Nothing is sent before it is scanned.
    virtual std::unique_ptr<DateSource> OpenGroup(const NewsAddress& address, const NewsSettings& settings);

    // Reaches the group at address with settings as a count does, as far as
    // the server's taking the group, and no further: returns once the server
    // has, and throws what a count would throw on the way there (NewsError),
    // or ScanCancelled once control's stop is requested. On the count's thread.
    virtual void ReachGroup(const NewsAddress& address, const NewsSettings& settings, const ScanControl& control);
};
