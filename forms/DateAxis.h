#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <QString>

#include "ChartBar.h"

// The date labels under the bars step by one of these, the finest whose labels fit.
enum class TimeUnit { Days, Weeks, Months, Years };

struct TimeLabel {
    int tick;            // the x of its tick mark under the plot
    int left;            // where its text begins
    int width;           // of its text
    QString text;        // "06 Apr", "Apr", "2002" (at January), "2001"; with the year: "06 Apr 2001", "Apr 2001"
    std::int32_t day;    // the first day of the step it names, or of the bar after a break (as ChartBar counts)
    bool afterBreak;     // names the first bar after a stretch the chart leaves out, with its year

    int Right() const { return left + width; }  // one past its last pixel
};

struct DateLabels {
    TimeUnit unit = TimeUnit::Days;
    int step = 1;                   // months or years from one label to the next; 1 for days and weeks
    std::vector<TimeLabel> labels;  // left to right, never touching: at least a gap apart
};

// Every index i > 0 whose bar does not begin the day after bar i - 1 ends:
// the breaks, where the chart leaves out a stretch of days.
std::vector<int> BarBreaks(std::span<const ChartBar> bars);

// The widest label of unit without a year, in a font whose advance of a text is textWidth.
int PlainLabelWidth(TimeUnit unit, const std::function<int(const QString&)>& textWidth);

// What the date axis is given.
struct DateAxisInput {
    std::span<const ChartBar> bars;  // in date order, never overlapping
    std::span<const int> breaks;     // BarBreaks(bars)
    int longestBar = 1;              // in days, of all bars: the date labels are never finer than a bar
    int firstBar = 0;                // the bars in view, [firstBar, lastBar], in the slots scale shows
    int lastBar = -1;
    BarScale scale;
    int roomLeft = 0;   // labels stand between these x, though ticks stay in the plot
    int roomRight = 0;  // one past the last pixel
    std::function<int(const QString&)> textWidth;  // the font's advance of a text
};

// The date labels for the bars in view, from the finest unit and step whose
// labels fit (days, weeks, months, quarters, half years, years and multiples
// of years up to 5000). A step is labelled at the first bar that begins in
// it, with the tick under that bar's middle and the text centred on it; the
// first bar after a break is labelled at the break, text to the right. The
// first label, the first after a break and every label whose year is not the
// year of the label before it carry the year. Labels never overlap: where
// they would, a label that carries a new year or stands at a break gives way
// only to the last label, which always names the step of the last bar in view
// that has one, so that the labels reach the data's end.
DateLabels LabelDates(const DateAxisInput& input);
