#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "ChartBar.h"

// The date labels under the plot step by one of these, the finest whose labels fit.
enum class TimeUnit { Days, Weeks, Months, Years };

struct TimeLabel {
    int tick;          // the x of the tick mark at the start of the step it names
    int left;          // where its text begins
    int width;         // of its text
    QString text;      // "06 Apr", "Apr", "2002" (at January), "2001"; with the year: "06 Apr 2001", "Apr 2001"
    std::int32_t day;  // the first day of the step it names (as ChartBar counts)

    int Right() const { return left + width; }  // one past its last pixel
};

struct DateLabels {
    TimeUnit unit = TimeUnit::Days;
    int step = 1;                   // months or years from one label to the next; 1 for days and weeks
    std::vector<TimeLabel> labels;  // left to right, never touching: at least a gap apart
    std::vector<int> ticks;         // the x of the start of every step in the plot, labelled or not
    std::vector<int> minorTicks;    // with steps of several months or years: the start of each one between
};

// The widest label of unit without a year, in a font whose advance of a text is textWidth.
int PlainLabelWidth(TimeUnit unit, const std::function<int(const QString&)>& textWidth);

// What the date axis is given.
struct DateAxisInput {
    TimeScale scale;  // the plot and the days it shows
    int shortestStep = 1;  // in days, of the bars: the labels are never finer than a bar (7: weeks, 28 or more: months)
    int roomLeft = 0;   // labels stand between these x, though ticks stay in the plot
    int roomRight = 0;  // one past the last pixel
    std::function<int(const QString&)> textWidth;  // the font's advance of a text
};

// The date labels of the days the plot shows, from the finest unit and step
// whose labels fit (days, weeks, months, quarters, half years, years and
// multiples of years up to 5000), whatever days hold posts: time as time.
// Every step that begins in the plot gets a tick. With steps of one unit each
// label stands centred over the part of its step in the plot, where that part
// has room for it (a step in the plot whole, for a label without a year; a
// week only where it begins in the plot, since its label names its first
// day); with longer steps, centred on its tick. The first label
// carries the year, and so does each whose year is not that of the label
// before it. Labels never run into each other: where they would, one that
// carries a year pushes aside one that does not, and otherwise the later one
// gives way. Only days from 1 Jan 0000 to 31 Dec 9999 are labelled.
DateLabels LabelDates(const DateAxisInput& input);
