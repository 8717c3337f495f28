#include "NewsProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// The terminal's width, or a usual one where it does not say.
std::size_t Columns(std::FILE* terminal) noexcept
{
    struct winsize size {};
    if (::ioctl(::fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

}  // namespace

bool NewsProgressLine::Wanted(std::FILE* stream) noexcept
{
    return ::isatty(::fileno(stream)) == 1;
}

void NewsProgressLine::Show(const NewsProgress& progress)
{
    if (progress.ended) {
        Clear();
        return;
    }
    if (progress.groups == 0)
        return;  // not yet listed
    const auto now = std::chrono::steady_clock::now();
    if (progress.groupsDone == groupsDone_ && now - drawn_ < kRedrawEvery)
        return;
    groupsDone_ = progress.groupsDone;
    drawn_ = now;
    std::string line = "tallywick-count: ";
    if (progress.groups > 1)
        line += std::to_string(progress.groupsDone) + " of " + std::to_string(progress.groups) + " groups, ";
    line += std::to_string(progress.fetched) + (progress.fetched == 1 ? " article" : " articles") + " fetched";
    // A line wider than the terminal would wrap, and the carriage return
    // would then rewrite only its last row.
    line.resize(std::min(line.size(), Columns(terminal_) - 1));
    const std::size_t width = line.size();
    if (width < shown_)
        line.append(shown_ - width, ' ');
    std::fputc('\r', terminal_);
    std::fputs(line.c_str(), terminal_);
    std::fflush(terminal_);
    shown_ = width;
}

void NewsProgressLine::Clear()
{
    if (shown_ == 0)
        return;
    std::fprintf(terminal_, "\r%*s\r", static_cast<int>(shown_), "");
    std::fflush(terminal_);
    shown_ = 0;
    groupsDone_ = -1;
}
