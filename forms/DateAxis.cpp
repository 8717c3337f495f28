#include "DateAxis.h"

#include <algorithm>
#include <array>
#include <chrono>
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

// How much a label must stay: the one naming the last bar's step keeps its
// place against all; one that brings a new year or marks a break gives way
// only to that one; the rest give way to both.
enum class Rank { Plain, NewYear, Last };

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

// The label of a step of unit that begins on day, or of the first bar after a
// break: "06 Apr", "Apr", "2002" for a step of January, "2001"; with the year,
// "06 Apr 2001" and "Apr 2001".
QString LabelText(TimeUnit unit, std::int32_t day, bool withYear, bool afterBreak)
{
    const chrono::sys_days date = DayOfNumber(day);
    switch (unit) {
    case TimeUnit::Days:
    case TimeUnit::Weeks: {
        const std::string text = FormatDay(date);  // "Fri, 06 Apr 2001"
        return QString::fromStdString(withYear ? text.substr(5) : text.substr(5, 6));
    }
    case TimeUnit::Months: {
        if (!afterBreak && chrono::year_month_day{date}.month() == chrono::January)
            return QString::fromStdString(FormatYear(date));
        const std::string text = FormatMonth(date);  // "Apr 2001"
        return QString::fromStdString(withYear ? text : text.substr(0, 3));
    }
    case TimeUnit::Years:
        break;
    }
    return QString::fromStdString(FormatYear(date));
}

}  // namespace

int PlainLabelWidth(TimeUnit unit, const std::function<int(const QString&)>& textWidth)
{
    int month = 0;
    for (unsigned m = 1; m <= 12; ++m) {
        const chrono::sys_days first{chrono::year{2001} / chrono::month{m} / 1};
        month = std::max(month, textWidth(LabelText(TimeUnit::Months, DayNumberOf(first), false, true)));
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

namespace {

class Labeller {
public:
    explicit Labeller(const DateAxisInput& input) : in_(input), gap_(input.textWidth(QStringLiteral("0")) + 4) {}

    DateLabels Run()
    {
        DateLabels result;
        scale_ = ChosenScale();
        result.unit = scale_.unit;
        result.step = scale_.step;
        const int first = std::max(in_.firstBar, 0);
        const int last = std::min(in_.lastBar, static_cast<int>(in_.bars.size()) - 1);
        if (first > last)
            return result;
        first_ = first;
        last_ = last;
        const int lastCandidate = LastCandidate();

        for (int i = first; i <= last;) {
            Consider(i, i == lastCandidate);
            i = Next(i, lastCandidate);
        }
        result.labels = std::move(labels_);
        return result;
    }

private:
    LabelScale ChosenScale() const
    {
        const int longest = std::max(1, in_.longestBar);
        const TimeUnit barUnit = longest == 1    ? TimeUnit::Days
                                 : longest <= 7  ? TimeUnit::Weeks
                                 : longest <= 31 ? TimeUnit::Months
                                                 : TimeUnit::Years;
        for (const LabelScale& scale : kScales) {
            if (scale.unit < barUnit)
                continue;
            // Two labels stand at least this many bars apart, where no days are left out.
            const int bars = std::max(1, scale.shortestDays / longest);
            if (bars * in_.scale.pixelsPerBar >= PlainLabelWidth(scale.unit, in_.textWidth) + gap_)
                return scale;
        }
        return kScales.back();
    }

    const ChartBar& Bar(int i) const { return in_.bars[static_cast<std::size_t>(i)]; }

    bool BreakBefore(int i) const { return std::binary_search(in_.breaks.begin(), in_.breaks.end(), i); }

    // Whether bar i is the first bar of a step, to be labelled as that step: the
    // data's first bar only when it begins the step, never a bar after a break
    // (which is labelled as such), and only with its middle over the plot.
    bool OpensStep(int i) const
    {
        if (i < first_ || i > last_ || BreakBefore(i))
            return false;
        const std::int32_t start = PeriodOf(scale_, Bar(i).firstDay).first;
        if (i == 0 ? Bar(i).firstDay != start : Bar(i - 1).firstDay >= start)
            return false;
        const double centre = in_.scale.X(i + 0.5);
        return centre >= in_.scale.left && centre <= in_.scale.left + in_.scale.width;
    }

    // The first bar at or after from (up to end) that begins on or after day.
    int FirstFrom(int from, std::int32_t day) const
    {
        const auto begin = in_.bars.begin();
        return static_cast<int>(
            std::partition_point(begin + from, in_.bars.end(), [day](const ChartBar& bar) { return bar.firstDay < day; }) -
            begin);
    }

    // The last bar in view that gets a label if there is room: the first bar of
    // the step of the last bar in view, or a later break; -1 if none does.
    int LastCandidate() const
    {
        const auto lastBreak = std::upper_bound(in_.breaks.begin(), in_.breaks.end(), last_);
        const int breakBar = lastBreak != in_.breaks.begin() && *(lastBreak - 1) >= first_ ? *(lastBreak - 1) : -1;
        for (int j = last_; j >= first_ && j > breakBar;) {
            const int opening = FirstFrom(first_, PeriodOf(scale_, Bar(j).firstDay).first);
            if (OpensStep(opening))
                return opening;
            j = opening - 1;
        }
        return breakBar;
    }

    // The bar to look at after bar i: the next that opens a step or follows a
    // break, skipping those that could only run into the labels placed.
    int Next(int i, int lastCandidate) const
    {
        const std::int32_t stepEnd = PeriodOf(scale_, Bar(i).firstDay).second;
        const auto later = std::upper_bound(in_.breaks.begin(), in_.breaks.end(), i);
        const int nextBreak = later == in_.breaks.end() ? last_ + 1 : *later;
        int next = std::min(FirstFrom(i + 1, stepEnd), nextBreak);
        if (labels_.empty())
            return next;
        const double clearX = labels_.back().Right() + gap_;
        const int clear = static_cast<int>(std::max(0.0, std::ceil(in_.scale.Slot(clearX))));
        int worthALook = std::min(clear, lastCandidate > i ? lastCandidate : clear);
        if (ranks_.back() == Rank::Plain) {
            // A label with a new year or at a break may push a plain one aside.
            const chrono::sys_days nextYear{chrono::year{YearOf(Bar(i).firstDay) + 1} / chrono::January / 1};
            worthALook = std::min({worthALook, nextBreak, FirstFrom(i + 1, DayNumberOf(nextYear))});
        }
        return std::max(next, worthALook);
    }

    void Consider(int i, bool last)
    {
        const bool afterBreak = i >= first_ && BreakBefore(i);
        if (!afterBreak && !OpensStep(i))
            return;
        const std::int32_t day = afterBreak ? Bar(i).firstDay : PeriodOf(scale_, Bar(i).firstDay).first;
        Rank rank = Rank::Plain;
        if (last)
            rank = Rank::Last;
        else if (afterBreak || i == 0 || YearOf(day) != YearOf(PeriodOf(scale_, Bar(i - 1).firstDay).first))
            rank = Rank::NewYear;
        const int tick = afterBreak ? PixelAt(in_.scale.X(i)) : PixelHolding(in_.scale.X(i + 0.5));

        for (;;) {
            const bool withYear = afterBreak || labels_.empty() || YearOf(day) != YearOf(labels_.back().day);
            const QString text = LabelText(scale_.unit, day, withYear, afterBreak);
            if (!labels_.empty() && text == labels_.back().text)
                return;  // the label before already says it
            const int width = in_.textWidth(text);
            const int left = std::clamp(afterBreak ? tick : tick - width / 2, in_.roomLeft,
                                        std::max(in_.roomLeft, in_.roomRight - width));
            if (labels_.empty() || labels_.back().Right() + gap_ <= left) {
                labels_.push_back({tick, left, width, text, day, afterBreak});
                ranks_.push_back(rank);
                return;
            }
            if (rank <= ranks_.back())
                return;
            labels_.pop_back();
            ranks_.pop_back();
        }
    }

    const DateAxisInput& in_;
    const int gap_;  // the least space between two labels
    LabelScale scale_{};
    int first_ = 0;  // the bars in view
    int last_ = -1;
    std::vector<TimeLabel> labels_;
    std::vector<Rank> ranks_;  // of each of labels_
};

}  // namespace

std::vector<int> BarBreaks(std::span<const ChartBar> bars)
{
    std::vector<int> breaks;
    for (std::size_t i = 1; i < bars.size(); ++i)
        if (bars[i].firstDay != bars[i - 1].lastDay + 1)
            breaks.push_back(static_cast<int>(i));
    return breaks;
}

DateLabels LabelDates(const DateAxisInput& input)
{
    return Labeller(input).Run();
}
