#include "DateAxis.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>

#include "Calendar.h"

namespace chrono = std::chrono;

namespace {

struct LabelScale {
    TimeUnit unit;
    int step;          // months or years from one label to the next
    int shortestDays;  // the fewest days one step can hold
};

constexpr std::array<LabelScale, 17> kScales{{
    {TimeUnit::Days, 1, 1},
    {TimeUnit::Weeks, 1, 7},
    {TimeUnit::Months, 1, 28},
    {TimeUnit::Months, 3, 90},
    {TimeUnit::Months, 6, 181},
    {TimeUnit::Years, 1, 365},
    {TimeUnit::Years, 2, 2 * 365},
    {TimeUnit::Years, 5, 5 * 365},
    {TimeUnit::Years, 10, 10 * 365},
    {TimeUnit::Years, 20, 20 * 365},
    {TimeUnit::Years, 50, 50 * 365},
    {TimeUnit::Years, 100, 100 * 365},
    {TimeUnit::Years, 200, 200 * 365},
    {TimeUnit::Years, 500, 500 * 365},
    {TimeUnit::Years, 1000, 1000 * 365},
    {TimeUnit::Years, 2000, 2000 * 365},
    {TimeUnit::Years, 5000, 5000 * 365},
}};

const std::int32_t kFirstDay = DayNumberOf(kFirstWritableDay);
const std::int32_t kLastDay = DayNumberOf(kLastWritableDay);

int YearOf(std::int32_t day)
{
    return int(chrono::year_month_day{DayOfNumber(day)}.year());
}

// The first day of the step of scale that holds day, and the first day of the next.
std::pair<std::int32_t, std::int32_t> PeriodOf(const LabelScale& scale, std::int32_t day)
{
    const chrono::sys_days date = DayOfNumber(day);
    switch (scale.unit) {
    case TimeUnit::Days:
        return {day, day + 1};
    case TimeUnit::Weeks: {
        const chrono::sys_days monday = date - (chrono::weekday{date} - chrono::Monday);
        return {DayNumberOf(monday), DayNumberOf(monday + chrono::days{7})};
    }
    case TimeUnit::Months: {
        const chrono::year_month_day ymd{date};
        const unsigned month = (unsigned(ymd.month()) - 1) / unsigned(scale.step) * unsigned(scale.step) + 1;
        const chrono::year_month first{ymd.year(), chrono::month{month}};
        const chrono::year_month next = first + chrono::months{scale.step};
        return {DayNumberOf(chrono::sys_days{first / 1}), DayNumberOf(chrono::sys_days{next / 1})};
    }
    case TimeUnit::Years:
        break;
    }
    const int year = YearOf(day);
    const int first = year - year % scale.step;  // years are never negative here
    return {DayNumberOf(chrono::sys_days{chrono::year{first} / chrono::January / 1}),
            DayNumberOf(chrono::sys_days{chrono::year{first + scale.step} / chrono::January / 1})};
}

// The label of a step of unit that begins on day: "06 Apr", "Apr", "2002"
// for a month that is January, "2001"; with the year, "06 Apr 2001" and "Apr 2001".
QString LabelText(TimeUnit unit, std::int32_t day, bool withYear)
{
    const chrono::sys_days date = DayOfNumber(day);
    switch (unit) {
    case TimeUnit::Days:
    case TimeUnit::Weeks: {
        const std::string text = FormatDay(date);  // "Fri, 06 Apr 2001"
        return QString::fromStdString(withYear ? text.substr(5) : text.substr(5, 6));
    }
    case TimeUnit::Months: {
        if (chrono::year_month_day{date}.month() == chrono::January)
            return QString::fromStdString(FormatYear(date));
        const std::string text = FormatMonth(date);  // "Apr 2001"
        return QString::fromStdString(withYear ? text : text.substr(0, 3));
    }
    case TimeUnit::Years:
        break;
    }
    return QString::fromStdString(FormatYear(date));
}

// Whether the label of a step of unit that begins on day names its year.
bool NamesYear(TimeUnit unit, std::int32_t day, bool withYear)
{
    return withYear || unit == TimeUnit::Years ||
           (unit == TimeUnit::Months && chrono::year_month_day{DayOfNumber(day)}.month() == chrono::January);
}

TimeUnit UnitOfBars(int shortestStep)
{
    return shortestStep <= 1 ? TimeUnit::Days
           : shortestStep <= 7 ? TimeUnit::Weeks
           : shortestStep <= 31 ? TimeUnit::Months
                               : TimeUnit::Years;
}

}  // namespace

int PlainLabelWidth(TimeUnit unit, const std::function<int(const QString&)>& textWidth)
{
    int month = 0;
    for (unsigned m = 2; m <= 12; ++m) {
        const chrono::sys_days first{chrono::year{2001} / chrono::month{m} / 1};
        month = std::max(month, textWidth(LabelText(TimeUnit::Months, DayNumberOf(first), false)));
    }
    const int year = textWidth(QStringLiteral("0000"));
    switch (unit) {
    case TimeUnit::Days:
    case TimeUnit::Weeks:
        return textWidth(QStringLiteral("00 ")) + month;
    case TimeUnit::Months:
        return std::max(month, year);
    case TimeUnit::Years:
        break;
    }
    return year;
}

DateLabels LabelDates(const DateAxisInput& input)
{
    const TimeScale& scale = input.scale;
    const int gap = input.textWidth(QStringLiteral("0")) + 4;
    DateLabels result;
    LabelScale chosen = kScales.back();
    const TimeUnit barUnit = UnitOfBars(input.shortestStep);
    for (const LabelScale& candidate : kScales) {
        if (candidate.unit < barUnit)
            continue;
        if (candidate.shortestDays * scale.pixelsPerDay >= PlainLabelWidth(candidate.unit, input.textWidth) + gap) {
            chosen = candidate;
            break;
        }
    }
    result.unit = chosen.unit;
    result.step = chosen.step;
    const int plainWidth = PlainLabelWidth(chosen.unit, input.textWidth);

    const double viewStart = scale.start;
    const double viewEnd = scale.End();
    const auto writable = [](double day) { return std::clamp(day, double(kFirstDay), double(kLastDay) + 1); };
    const auto from = static_cast<std::int32_t>(std::min(writable(std::floor(viewStart)), double(kLastDay)));
    const auto to = static_cast<std::int32_t>(writable(std::ceil(viewEnd)));
    const auto inPlot = [&](std::int32_t day) { return day >= viewStart && day <= viewEnd; };
    std::vector<bool> namesYear;  // of each label
    for (std::int32_t day = PeriodOf(chosen, from).first; day < to;) {
        const std::int32_t next = PeriodOf(chosen, day).second;
        const int tick = PixelAt(scale.X(day));
        if (inPlot(day))
            result.ticks.push_back(tick);
        // Minor ticks only where they stand apart.
        const int unitDays = chosen.unit == TimeUnit::Months ? 28 : 365;
        if (chosen.step > 1 && unitDays * scale.pixelsPerDay >= 3) {
            const LabelScale unit{chosen.unit, 1, 1};
            for (std::int32_t minor = PeriodOf(unit, day).second; minor < next && minor < to;
                 minor = PeriodOf(unit, minor).second) {
                if (inPlot(minor))
                    result.minorTicks.push_back(PixelAt(scale.X(minor)));
            }
        }
        // Where the label goes: over the part of its step in the plot, or at its tick.
        double centre = scale.X(day);
        double room = 0;
        if (chosen.step == 1) {
            const double left = scale.X(std::max<double>(day, viewStart));
            const double right = scale.X(std::min<double>(next, viewEnd));
            centre = (left + right) / 2;
            room = right - left;
        }
        const bool withYear = result.labels.empty() || YearOf(day) != YearOf(result.labels.back().day);
        const QString text = LabelText(chosen.unit, day, withYear);
        const int width = input.textWidth(text);
        // A label wider than a step in view whole (one with its year) may
        // stand out over its neighbours, which then give way; a step cut by
        // the plot's edge keeps to its part.
        const bool whole = day >= viewStart && next <= viewEnd;
        const bool placed = chosen.step == 1 ? room >= (whole ? std::min(width, plainWidth) : width) &&
                                                   (chosen.unit != TimeUnit::Weeks || day >= viewStart)
                                             : inPlot(day);
        if (placed && day >= kFirstDay && day <= kLastDay) {
            const int left = std::clamp(static_cast<int>(std::lround(centre - width / 2.0)), input.roomLeft,
                                        std::max(input.roomLeft, input.roomRight - width));
            const bool year = NamesYear(chosen.unit, day, withYear);
            // A label with its year pushes aside those without it in its way.
            while (!result.labels.empty() && result.labels.back().Right() + gap > left && year && !namesYear.back()) {
                result.labels.pop_back();
                namesYear.pop_back();
            }
            if (result.labels.empty() || result.labels.back().Right() + gap <= left) {
                result.labels.push_back({tick, left, width, text, day});
                namesYear.push_back(year);
            }
        }
        day = next;
    }
    return result;
}
