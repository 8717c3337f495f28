/*
 * Counts the posts of one day as a clock in a chosen zone shows them, whatever zone each post was
 * written in. A scan hands date lines to a ClockCount, which reads each into an instant, converts
 * it to local day and hour, and adds one if the day matches. Separate accumulators made by Fresh
 * are summed by Merge.
 */
#include "ClockCounts.h"

#include <memory>
#include <string>

#include "Ascii.h"
#include "Calendar.h"
#include "ElevenToEleven.h"
#include "LocalClock.h"
#include "MailDate.h"

using namespace std::chrono;

namespace {

// Every line the mail standard allows, whole, with whatever comment follows the date.
constexpr std::size_t kFieldSize = DateLineText::kMailLineLimit;

std::optional<sys_days> ReadIsoDay(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    // Checked before std::stoi, which would accept a blank or a sign, as in "2024-+1-05", and
    // throw on letters.
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!IsDigit(text[i]))
            return std::nullopt;
    }
    const year_month_day date{year(std::stoi(std::string(text.substr(0, 4)))),
                              month(static_cast<unsigned>(std::stoi(std::string(text.substr(5, 2))))),
                              day(static_cast<unsigned>(std::stoi(std::string(text.substr(8, 2)))))};
    if (!date.ok())
        return std::nullopt;
    return sys_days(date);
}

class ClockCount final : public DateLineAccumulator {
public:
    ClockCount(const ClockZone& zone, sys_days day, std::optional<sys_days> previous)
        : zone_(zone), clock_(zone), day_(day), previous_(previous)
    {
    }

    std::size_t HeadSize() const override { return kFieldSize; }
    bool Unfolds() const override { return true; }
    // Starts from a total of 0 with a LocalClock of its own, because At changes the offset and
    // range that the clock remembers between lines.
    std::unique_ptr<DateLineAccumulator> Fresh() const override
    {
        return std::make_unique<ClockCount>(zone_, day_, previous_);
    }
    void Merge(DateLineAccumulator& later) override { total += static_cast<ClockCount&>(later).total; }

    void Add(const DateLineText& line) override
    {
        const MailDate date = ReadMailDate(line.Field());
        if (!IsRead(date.shape))
            return;
        const LocalClock::DayAndHour local = clock_.At(date.instant);
        // Without a previous day the local day alone decides. With one, the hour first selects
        // which date the local day must equal. Either comparison adds 0 or 1.
        if (!previous_)
            total += local.day == day_;
        else
            total += local.day == DateCountedFor(IsLateHour(local.hour), day_, *previous_);
    }

    std::int64_t total = 0;

private:
    ClockZone zone_;
    LocalClock clock_;
    sys_days day_;
    std::optional<sys_days> previous_;
};

}  // namespace

std::optional<sys_days> ReadTypedDay(std::string_view text)
{
    text = TrimBlankBytes(text);
    if (const auto iso = ReadIsoDay(text))
        return iso;
    // A day as mail writes it is read as the start of that day in UTC.
    const MailDate date = ReadMailDate(std::string(text) + " 00:00 +0000");
    // Midnight at +0000 makes the instant fall on the very day typed, so the floor below gives
    // that day back. Other shapes the reader knows are refused here.
    if (date.shape != DateShape::Mail)
        return std::nullopt;
    const sys_days day = floor<days>(date.instant);
    if (!IsWritableDay(day))
        return std::nullopt;
    return day;
}

// Leaving previous empty counts from midnight to midnight; giving it makes the late hour matter.
std::int64_t CountByClock(DateSource& source, const ClockZone& zone, sys_days day, std::optional<sys_days> previous,
                          const ScanControl& control, SourceNotes* notes)
{
    ClockCount count(zone, day, previous);
    ScanSource(source, count, control, notes);
    return count.total;
}
