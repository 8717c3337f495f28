#include "PeriodCounts.h"

#include "DateLineScan.h"

namespace {

bool IsBlank(char c) noexcept
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view Slice(std::string_view line, std::size_t column, std::size_t length) noexcept
{
    const std::size_t start = column - 1;
    return start >= line.size() ? std::string_view() : line.substr(start, length);
}

constexpr std::string_view kLateHour = "23";

}  // namespace

DateKeys MakeDateKeys(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    DateKeys keys;
    keys.Full = std::string(text);
    if (text.size() > 5)
        keys.Short = std::string(text.substr(5));
    return keys;
}

DateLineSlices SliceDateLine(std::string_view head) noexcept
{
    return {Slice(head, 7, 16), Slice(head, 7, 11), Slice(head, 24, 2), Slice(head, 19, 2)};
}

int MidnightTestsPassed(const DateLineSlices& line, const DateKeys& day) noexcept
{
    return int(line.withWeekday == day.Full) + int(line.withoutWeekday == day.Short);
}

int ElevenTestsPassed(const DateLineSlices& line, const DateKeys& day, const DateKeys& previous) noexcept
{
    const bool lateWithWeekday = line.hourAfterWeekdayDate == kLateHour;
    const bool lateShort = line.hourAfterShortDate == kLateHour;
    return int(line.withWeekday == previous.Full && lateWithWeekday) +
           int(line.withoutWeekday == previous.Short && lateShort) +
           int(line.withWeekday == day.Full && !lateWithWeekday) +
           int(line.withoutWeekday == day.Short && !lateShort);
}

namespace {

class MidnightCount {
public:
    explicit MidnightCount(const DateKeys& day) noexcept : day_(&day) {}
    void operator()(std::string_view head) noexcept { count += MidnightTestsPassed(SliceDateLine(head), *day_); }
    void Merge(MidnightCount&& later) noexcept { count += later.count; }

    std::int64_t count = 0;

private:
    const DateKeys* day_;
};

class ElevenCount {
public:
    ElevenCount(const DateKeys& day, const DateKeys& previous) noexcept : day_(&day), previous_(&previous) {}
    void operator()(std::string_view head) noexcept
    {
        count += ElevenTestsPassed(SliceDateLine(head), *day_, *previous_);
    }
    void Merge(ElevenCount&& later) noexcept { count += later.count; }

    std::int64_t count = 0;

private:
    const DateKeys* day_;
    const DateKeys* previous_;
};

}  // namespace

std::int64_t CountMidnightToMidnight(TextLineReader& reader, const DateKeys& day, ScanProgress* progress)
{
    return ScanDateLines(reader, MidnightCount(day), progress).count;
}

std::int64_t CountElevenToEleven(TextLineReader& reader, const DateKeys& day, const DateKeys& previous,
                                 ScanProgress* progress)
{
    return ScanDateLines(reader, ElevenCount(day, previous), progress).count;
}
