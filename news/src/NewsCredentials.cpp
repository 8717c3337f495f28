#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "NewsCredentials.h"
#include "NewsError.h"

namespace {

// A .netrc larger than this is not one.
constexpr std::size_t kMaxNetrcSize = 1 << 20;

bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool SameHost(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

class NetrcTokens {
public:
    explicit NetrcTokens(std::string_view text) : text_(text) {}

    // The next token, or nothing at the end of the text.
    std::optional<std::string> Next()
    {
        for (;;) {
            while (at_ < text_.size() && IsBlank(text_[at_]))
                ++at_;
            // A '#' at the start of a line begins a comment to its end.
            if (at_ < text_.size() && text_[at_] == '#' && (at_ == 0 || text_[at_ - 1] == '\n')) {
                while (at_ < text_.size() && text_[at_] != '\n')
                    ++at_;
                continue;
            }
            break;
        }
        if (at_ >= text_.size())
            return std::nullopt;
        std::string token;
        if (text_[at_] == '"') {
            for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
                if (text_[at_] == '\\' && at_ + 1 < text_.size())
                    ++at_;
                token += text_[at_];
            }
            ++at_;
        } else {
            while (at_ < text_.size() && !IsBlank(text_[at_]))
                token += text_[at_++];
        }
        return token;
    }

    // Skips a macro definition: everything up to an empty line.
    void SkipMacro()
    {
        const std::size_t end = text_.find("\n\n", at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 2;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// The text of a ~/.netrc, and whether its passwords are the user's alone.
struct NetrcFile {
    std::string path;
    std::string text;
    bool othersMayReach = false;  // another user owns it, or others may read or write it
};

// ~/.netrc, or nothing when there is none. Throws NewsError when it cannot
// be read.
std::optional<NetrcFile> ReadNetrc(const std::string& server)
{
    const std::string home = HomeFolder();
    if (home.empty())
        return std::nullopt;
    NetrcFile netrc;
    netrc.path = home + "/.netrc";
    const int fd = ::open(netrc.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw NewsError(server, "cannot read " + netrc.path + ": " + std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) > kMaxNetrcSize) {
        ::close(fd);
        throw NewsError(server, netrc.path + " is not a file of a sensible size");
    }
    netrc.othersMayReach = status.st_uid != ::getuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0;
    netrc.text.resize(static_cast<std::size_t>(status.st_size));
    std::size_t got = 0;
    while (got < netrc.text.size()) {
        const ssize_t n = ::read(fd, netrc.text.data() + got, netrc.text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    netrc.text.resize(got);
    ::close(fd);
    return netrc;
}

}  // namespace

std::optional<NetrcEntry> FindNetrcEntry(std::string_view netrc, std::string_view host, bool takeDefault)
{
    NetrcTokens tokens(netrc);
    std::optional<NetrcEntry> reading;   // the entry being read, when it is host's or the default
    std::optional<NetrcEntry> fallback;  // the first default entry, once read
    // Ends the entry being read: host's is the answer.
    auto finish = [&]() -> std::optional<NetrcEntry> {
        if (reading && !reading->forAnyHost)
            return reading;
        if (reading && !fallback)
            fallback = reading;
        reading.reset();
        return std::nullopt;
    };
    while (const auto token = tokens.Next()) {
        if (*token == "machine" || *token == "default") {
            if (auto done = finish())
                return done;
            if (*token == "default")
                reading.emplace(NetrcEntry{{}, true});
            else if (const auto name = tokens.Next(); name && SameHost(*name, host))
                reading.emplace();
        } else if (*token == "login" || *token == "password" || *token == "account") {
            const auto value = tokens.Next();
            if (reading && value) {
                if (*token == "login")
                    reading->credentials.user = *value;
                else if (*token == "password")
                    reading->credentials.password = *value;
            }
        } else if (*token == "macdef") {
            tokens.Next();
            tokens.SkipMacro();
        }
    }
    if (auto done = finish())
        return done;
    if (takeDefault)
        return fallback;
    return std::nullopt;
}

NewsCredentialSource NetrcCredentials()
{
    return [](const NewsCredentialRequest& request) -> std::optional<NewsCredentials> {
        if (request.rejected)
            return std::nullopt;
        const std::optional<NetrcFile> netrc = ReadNetrc(request.server);
        if (!netrc)
            return std::nullopt;
        // A default entry is taken only when nothing else will do: it may be
        // meant for another program (ftp's anonymous login) and refused here.
        std::optional<NetrcEntry> entry = FindNetrcEntry(netrc->text, request.host, request.demanded);
        if (!entry)
            return std::nullopt;
        if (netrc->othersMayReach)
            throw NewsError(request.server, netrc->path + " may be read or changed by others, so its passwords are "
                                            "not used (chmod 600 " + netrc->path + ")");
        const std::string which = entry->forAnyHost ? "the default entry of " + netrc->path
                                                    : "the entry for " + request.host + " in " + netrc->path;
        if (entry->credentials.user.empty())
            throw NewsError(request.server, which + " has no login");
        if (entry->credentials.password.empty())
            throw NewsError(request.server, which + " has no password");
        return std::move(entry->credentials);
    };
}
