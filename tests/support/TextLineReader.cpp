/*
 * Splits a byte stream into lines while holding one block at a time. AtEnd and ReadLine both get
 * their bytes through FillIfEmpty, which reads again only once position_ reaches end_ and ended_
 * is unset. Opening or closing resets that state.
 */
#include "TextLineReader.h"

#include <algorithm>
#include <cstring>

#include "EInOutError.h"
#include "FileSource.h"
#include "LineSearch.h"

namespace {
// Reading a closed reader is a caller's mistake; it reports the code for a file
// that is not open rather than crashing.
constexpr std::int32_t kFileNotOpen = 103;
}  // namespace

TextLineReader::TextLineReader(std::size_t blockSize) : buffer_(blockSize == 0 ? 1 : blockSize) {}

TextLineReader::~TextLineReader() = default;

void TextLineReader::Open(const std::string& path)
{
    Close();
    Open(path.empty() ? FileSource::Unusable() : FileSource::Open(path));
}

void TextLineReader::Open(std::unique_ptr<ByteSource> source)
{
    Close();
    source_ = std::move(source);
}

void TextLineReader::Close() noexcept
{
    source_.reset();
    position_ = 0;
    end_ = 0;
    ended_ = false;
}

bool TextLineReader::FillIfEmpty()
{
    if (!source_)
        throw EInOutError(kFileNotOpen);
    while (position_ == end_ && !ended_) {
        const std::size_t n = source_->Read(buffer_.data(), buffer_.size());
        position_ = 0;
        end_ = n;
        if (n == 0) {
            ended_ = true;
        } else if (const void* eof = std::memchr(buffer_.data(), kCtrlZ, n)) {
            // With "ab", Ctrl+Z, "c" in the block, end_ becomes 2, so neither the mark nor the "c"
            // is handed out.
            end_ = static_cast<std::size_t>(static_cast<const char*>(eof) - buffer_.data());
            ended_ = true;
            if (source_->ChecksAtEnd())
                ReadToStreamEnd();
        }
    }
    return position_ < end_;
}

void TextLineReader::ReadToStreamEnd()
{
    // Needs its own buffer: buffer_ still holds the unread bytes before the Ctrl+Z.
    std::vector<char> rest(std::min<std::size_t>(buffer_.size(), 64 * 1024));
    while (source_->Read(rest.data(), rest.size()) != 0) {
    }
}

bool TextLineReader::AtEnd()
{
    return !FillIfEmpty();
}

std::string TextLineReader::ReadLine()
{
    std::string line;
    while (FillIfEmpty()) {
        const char* begin = buffer_.data() + position_;
        const char* stop = buffer_.data() + end_;
        const char* lineEnd = FindLineEnd(begin, stop);
        line.append(begin, lineEnd);
        position_ = static_cast<std::size_t>(lineEnd - buffer_.data());
        // The line runs on into the next block, so keep what was appended and refill.
        if (lineEnd == stop)
            continue;
        ++position_;
        // *lineEnd is tested first because the refill may overwrite it. Refilling finds an LF
        // split from its CR by a block boundary.
        if (*lineEnd == kCR && FillIfEmpty() && buffer_[position_] == kLF)
            ++position_;
        break;
    }
    return line;
}
