/*
 * Draws a bar chart of counts over days and handles its zooming, panning, hovering and clicking.
 * SetBars splits the bars into a main range, drawn to a day scale, and bars set apart before and
 * after it, drawn in evenly spaced slots of two side strips. The view is a start and a span in
 * fractional days, and zoom, pan, drag, keys and scroll bar all change it through SetView, which
 * clamps it. Rectangles and scale are worked out anew from font, size, bars and view at each use,
 * so painting and hit testing agree as long as both use the same helpers. The bars must be in day
 * order without overlaps, since they are found by binary search.
 */
#include "DaysChart.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include "Calendar.h"
#include "PrintableText.h"
#include "ValueTicks.h"

namespace {

namespace chrono = std::chrono;

constexpr int kMargin = 8;
constexpr int kTickLength = 4;
constexpr int kStripGap = 14;        // between a strip of dates set apart and the plot, where the axis breaks
constexpr double kWheelZoom = 1.25;  // per notch of the wheel
constexpr double kKeyZoom = 1.5;

// "Fri, 06 Apr 2001", as the day boxes and the table write days.
QString FullDayText(std::int32_t day)
{
    return QString::fromStdString(FormatDay(DayOfNumber(day)));
}

QString YearText(std::int32_t day)
{
    return QString::fromStdString(FormatYear(DayOfNumber(day)));
}

QString CountText(std::int64_t count)
{
    return QString::fromStdString(ThousandsText(count));
}

// How many pixels of a plot height pixels high value takes when top is at the
// plot's top; a bar of a single post still shows when the highest has thousands.
int RiseOf(std::int64_t value, std::int64_t top, int height)
{
    // Zero and below draw nothing, so the one-pixel minimum below applies only to real counts.
    if (value <= 0)
        return 0;
    // Capped at 1 so that a value above top cannot rise out of the plot. With height 200 and top
    // 5000, a value of 1 gives 0.04 pixels, which rounds to 0 and is then lifted to 1.
    const double share = std::min(1.0, static_cast<double>(value) / static_cast<double>(top));
    return std::max(1, static_cast<int>(std::lround(share * height)));
}

// share is the weight of a: 0.6 gives six tenths of a and four tenths of b. Alpha is not carried
// over, so the result is opaque.
QColor Mix(const QColor& a, const QColor& b, double share)
{
    const auto blend = [share](float x, float y) { return static_cast<float>(x * share + y * (1 - share)); };
    return QColor::fromRgbF(blend(a.redF(), b.redF()), blend(a.greenF(), b.greenF()), blend(a.blueF(), b.blueF()));
}

}  // namespace

DaysChart::DaysChart(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Posts per day chart"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is down, and hovering would not
    // work.
    setMouseTracking(true);
    // Qt then skips clearing the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    scrollBar_ = new QScrollBar(Qt::Horizontal, this);
    scrollBar_->setObjectName(QStringLiteral("DaysInView"));
    scrollBar_->setAccessibleName(QStringLiteral("Days in view"));
    // SyncScrollBar also moves the bar, and its value is a whole day. Without the flag that
    // rounded value would come back here and overwrite a fractional viewStart_.
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncingScrollBar_)
            SetView(value, viewSpan_);
    });
    // Comes last because SetBars places and synchronises the scroll bar, which must exist by then.
    SetBars({});
}

void DaysChart::SetBars(std::vector<ChartBar> bars)
{
    const BarRange main = TimeAxisBars(bars);
    if (main.Empty()) {
        SetBars(std::move(bars), 0, -1);
        return;
    }
    // Both days are read before the vector is moved away in the call below.
    const std::int32_t first = bars[std::size_t(main.first)].firstDay;
    const std::int32_t last = bars[std::size_t(main.last)].lastDay;
    SetBars(std::move(bars), first, last);
}

// Bars that reach into mainFirst to mainLast, even in part, form the main range; those wholly
// before or after it go to the strips. Everything derived from the bars is rebuilt here, so bars_
// must not be changed elsewhere without the same steps.
void DaysChart::SetBars(std::vector<ChartBar> bars, std::int32_t mainFirst, std::int32_t mainLast)
{
    bars_ = std::move(bars);
    peaks_ = BarPeaks(bars_);
    const auto firstMain = std::partition_point(bars_.begin(), bars_.end(),
                                                [mainFirst](const ChartBar& bar) { return bar.lastDay < mainFirst; });
    const auto afterMain = std::partition_point(firstMain, bars_.end(),
                                                [mainLast](const ChartBar& bar) { return bar.firstDay <= mainLast; });
    // The range includes its last index: if the first main bar is 2 and the first one after is 10,
    // main_ is 2 to 9. If no bar matches, last is one less than first, which makes the range
    // empty.
    main_ = {static_cast<int>(firstMain - bars_.begin()), static_cast<int>(afterMain - bars_.begin()) - 1};
    // highest_ covers the strips too and sets the width kept for value labels. longestBar_ starts
    // at 1, so the least view and the key steps are never zero days.
    highest_ = 0;
    longestBar_ = 1;
    for (const ChartBar& bar : bars_) {
        highest_ = std::max(highest_, bar.value);
        longestBar_ = std::max(longestBar_, bar.lastDay - bar.firstDay + 1);
    }
    if (main_.Empty()) {
        spanStart_ = spanEnd_ = 0;
    } else {
        // A span shorter than the view's least stands in the middle of it.
        spanStart_ = bars_[std::size_t(main_.first)].firstDay;
        // The end is exclusive, one past the last day, so that end minus start is the number of
        // days.
        spanEnd_ = bars_[std::size_t(main_.last)].lastDay + 1.0;
        const double least = FewestDaysInView();
        if (spanEnd_ - spanStart_ < least) {
            // Days 100 to 102 give 100 to 103; with a least of 10 the start becomes floor(96.5) =
            // 96 and the end 106. Rounding down keeps the span on whole days, which the scroll bar
            // counts in.
            spanStart_ = std::floor((spanStart_ + spanEnd_ - least) / 2);
            spanEnd_ = spanStart_ + least;
        }
    }
    // The old indices point into the previous bars and mean nothing in the new ones.
    selected_ = -1;
    hovered_ = -1;
    pressed_ = false;
    dragging_ = false;
    PlaceScrollBar();  // the plot's edges follow the widest value label and the strips
    scrollBar_->setVisible(!bars_.empty());
    ShowWholeSpan();
    update();
}

// In days, and so it grows with the bars: bars of a week need a view seven times as long as bars
// of a day.
double DaysChart::FewestDaysInView() const
{
    return static_cast<double>(kFewestBarsInView) * longestBar_;
}

// An index outside the bars clears the selection. The view moves only when a main bar is wholly
// out of it; one that shows in part leaves the view alone, and bars in the strips are in view
// whatever the zoom. No signal is emitted.
void DaysChart::SetSelectedBar(int index)
{
    selected_ = index >= 0 && index < static_cast<int>(bars_.size()) ? index : -1;
    if (main_.Holds(selected_)) {
        // The bar's middle goes to the view's middle: for day 500 and a span of 100 the view
        // starts at 500.5 - 50 = 450.5, before SetView clamps it.
        const ChartBar& bar = bars_[std::size_t(selected_)];
        if (bar.lastDay + 1 <= viewStart_ || bar.firstDay >= viewStart_ + viewSpan_)
            SetView((bar.firstDay + bar.lastDay + 1) / 2.0 - viewSpan_ / 2, viewSpan_);
    }
    update();
}

void DaysChart::ShowWholeSpan()
{
    SetView(spanStart_, spanEnd_ - spanStart_);
}

void DaysChart::ShowBars(int first, int last)
{
    first = std::clamp(first, main_.first, main_.last);
    last = std::clamp(last, first, main_.last);
    if (main_.Empty())
        return;
    const double from = bars_[std::size_t(first)].firstDay;
    const double to = bars_[std::size_t(last)].lastDay + 1.0;
    // A range shorter than the least view is widened evenly on both sides, so the bars asked for
    // stay in the middle unless an end of the span stops it.
    const double span = std::max(to - from, FewestDaysInView());
    SetView((from + to) / 2 - span / 2, span);
}

// First and last index, both included, of the main bars that show at least in part; {-1, -1} when
// there are none, as when the view lies inside a gap between bars.
std::pair<int, int> DaysChart::VisibleBars() const
{
    if (main_.Empty())
        return {-1, -1};
    // The tolerance keeps a sliver of a bar that rounding leaves at an edge out of view.
    constexpr double kSliver = 1e-6;
    const auto begin = bars_.begin() + main_.first;
    const auto end = bars_.begin() + main_.last + 1;
    // In a view from 10 to 20, the bar of day 9 ends at 10 and the bar of day 20 starts at 20.
    // Both touch the view without being in it, and the result is days 10 to 19.
    const double from = viewStart_ + kSliver;
    const double to = viewStart_ + viewSpan_ - kSliver;
    const auto first =
        std::partition_point(begin, end, [from](const ChartBar& bar) { return bar.lastDay + 1 <= from; });
    const auto after = std::partition_point(first, end, [to](const ChartBar& bar) { return bar.firstDay < to; });
    if (first == after)
        return {-1, -1};
    return {static_cast<int>(first - bars_.begin()), static_cast<int>(after - bars_.begin()) - 1};
}

// The one place that writes viewStart_ and viewSpan_, so callers may pass values beyond the ends
// and rely on the clamping here.
void DaysChart::SetView(double start, double span)
{
    const double whole = spanEnd_ - spanStart_;
    // The span is settled first, because the latest possible start depends on it. The inner min
    // keeps the lower bound from passing the upper when there are no bars and whole is 0.
    span = std::clamp(span, std::min(whole, FewestDaysInView()), whole);
    viewStart_ = std::clamp(start, spanStart_, spanEnd_ - span);
    viewSpan_ = span;
    SyncScrollBar();
    update();
}

void DaysChart::ZoomAround(double factor, double x)
{
    if (main_.Empty())
        return;
    const TimeScale scale = CurrentScale();
    const double anchor = scale.Day(std::clamp<double>(x, scale.left, scale.left + scale.width));
    const double share = (anchor - viewStart_) / viewSpan_;
    const double whole = spanEnd_ - spanStart_;
    // Clamped here as well as in SetView because the start is computed from it. At the zoom limit
    // an unclamped span would still shift the start, and the view would creep sideways.
    const double span = std::clamp(viewSpan_ * factor, std::min(whole, FewestDaysInView()), whole);
    SetView(anchor - share * span, span);
}

void DaysChart::PanBy(double days)
{
    SetView(viewStart_ + days, viewSpan_);
}

// Maps the view to the scroll bar in whole days, its value being the day the view starts at. A
// span from 0 to 365 with 30 days in view gives the range 0 to 335.
void DaysChart::SyncScrollBar()
{
    syncingScrollBar_ = true;
    const int page = std::max(1, static_cast<int>(std::lround(viewSpan_)));
    const int first = static_cast<int>(std::lround(spanStart_));
    const int last = static_cast<int>(std::lround(spanEnd_)) - page;
    // The range is set before the value, since QScrollBar clamps a value to its current range.
    // Either call can emit valueChanged, hence the flag around them all.
    scrollBar_->setRange(first, std::max(first, last));
    scrollBar_->setPageStep(page);
    scrollBar_->setSingleStep(std::max(1, page / 8));
    scrollBar_->setValue(static_cast<int>(std::lround(viewStart_)));
    scrollBar_->setEnabled(last > first);
    syncingScrollBar_ = false;
}

// The bars on one side of the main range. When main_ starts at index 0, or ends at the last bar,
// the range for that side runs backwards and is empty.
BarRange DaysChart::StripBars(End end) const
{
    if (bars_.empty())
        return {};
    return end == End::Before ? BarRange{0, main_.first - 1}
                              : BarRange{main_.last + 1, static_cast<int>(bars_.size()) - 1};
}

QString DaysChart::StripText(End end) const
{
    const BarRange strip = StripBars(end);
    if (strip.Empty())
        return {};
    const QString first = YearText(bars_[std::size_t(strip.first)].firstDay);
    const QString last = YearText(bars_[std::size_t(strip.last)].lastDay);
    return first == last ? first : first + QStringLiteral("\u2013") + last;
}

// Wide enough for the label of years, or four pixels a bar if that is more, up to 96: 10 bars ask
// for 40 pixels, 24 or more for 96. It must not use PlotRect, which calls it.
int DaysChart::StripWidth(End end) const
{
    const BarRange strip = StripBars(end);
    if (strip.Empty())
        return 0;
    const int places = std::min(4 * (strip.last - strip.first + 1), 96);
    return std::max(QFontMetrics(font()).horizontalAdvance(StripText(end)) + 8, places);
}

// The area of the main bars, from which the strips, scroll bar, scale and labels all take their
// place. It depends on highest_ and not on the view, so zooming does not move it.
QRect DaysChart::PlotRect() const
{
    const QFontMetrics metrics(font());
    const int top = kMargin + 2 * metrics.height();  // under the caption, with room for the top value label
    // Counted up from the lower edge: margin, scroll bar, a gap, one line of date labels, the tick
    // marks and a last gap.
    const int bottom = height() - kMargin - scrollBar_->sizeHint().height() - 4 - metrics.height() - kTickLength - 4;
    // The value labels take the width of the highest label any view can need,
    // so that the plot does not shift sideways as the view changes.
    int labelWidth = 0;
    for (const std::int64_t tick : ::ValueTicks(highest_, bottom - top, metrics.height()))
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(CountText(tick)));
    int left = kMargin + labelWidth + kTickLength + 4;
    if (const int strip = StripWidth(End::Before))
        left += strip + kStripGap;
    // Room for half a date label right of the plot.
    const auto textWidth = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    int right = width() - kMargin - PlainLabelWidth(TimeUnit::Days, textWidth) / 2;
    if (const int strip = StripWidth(End::After))
        right -= strip + kStripGap;
    // QRect takes its corner points as included, so the result is at least two pixels each way and
    // dividing by its width is always possible.
    return QRect(QPoint(left, top), QPoint(std::max(left + 1, right), std::max(top + 1, bottom)));
}

QRect DaysChart::StripRect(End end) const
{
    const int width = StripWidth(end);
    if (width == 0)
        return {};
    const QRect plot = PlotRect();
    // QRect::right() is the last pixel inside, so the strip after the plot needs the extra 1 to
    // leave a full gap.
    const int left = end == End::Before ? plot.left() - kStripGap - width : plot.right() + 1 + kStripGap;
    return QRect(left, plot.top(), width, plot.height());
}

void DaysChart::PlaceScrollBar()
{
    const QRect plot = PlotRect();
    const int barHeight = scrollBar_->sizeHint().height();
    scrollBar_->setGeometry(plot.left(), height() - kMargin - barHeight, plot.width(), barHeight);
}

TimeScale DaysChart::CurrentScale() const
{
    return ScaleFor(PlotRect());
}

// For callers that already hold the plot, to spare working it out again. A plot of 800 pixels with
// 100 days in view has 8 pixels a day; with no days in view the 1.0 avoids a division by zero.
TimeScale DaysChart::ScaleFor(const QRect& plot) const
{
    return TimeScale{plot.left(), plot.width(), viewStart_, viewSpan_ > 0 ? plot.width() / viewSpan_ : 1.0};
}

// A negative index stands for no bar and counts as 0, so results of a search can be passed
// straight in. There is no check at the upper end.
std::int64_t DaysChart::ValueOf(int index) const
{
    return index < 0 ? 0 : bars_[static_cast<std::size_t>(index)].value;
}

// The value axis is scaled to this, so bars grow as higher ones leave the view.
std::int64_t DaysChart::HighestInView() const
{
    const auto [first, last] = VisibleBars();
    // Highest takes a half-open range, while VisibleBars and BarRange include their last index,
    // hence the + 1 here and below.
    std::int64_t highest = first < 0 ? 0 : ValueOf(peaks_.Highest(first, last + 1));
    // The dates set apart are always in view.
    for (const End end : {End::Before, End::After}) {
        const BarRange strip = StripBars(end);
        if (!strip.Empty())
            highest = std::max(highest, ValueOf(peaks_.Highest(strip.first, strip.last + 1)));
    }
    return highest;
}

// Returns a half-open range of indices, with both equal for a column without bars. At half a pixel
// a day, the column from day 10 to 12 holds the middles 10.5 and 11.5, so days 10 and 11. A middle
// right on an edge goes to the column on its right, so no bar is counted twice.
std::pair<int, int> DaysChart::BarsInColumn(const TimeScale& scale, int column) const
{
    // A bar narrower than a pixel belongs to the column its middle is in.
    const double from = scale.Day(scale.left + column);
    const double to = scale.Day(scale.left + column + 1.0);
    const auto middle = [](const ChartBar& bar) { return (bar.firstDay + bar.lastDay + 1.0) / 2; };
    const auto begin = bars_.begin() + main_.first;
    const auto end = bars_.begin() + main_.last + 1;
    const auto first = std::partition_point(begin, end, [&](const ChartBar& bar) { return middle(bar) < from; });
    const auto after = std::partition_point(first, end, [&](const ChartBar& bar) { return middle(bar) < to; });
    return {static_cast<int>(first - bars_.begin()), static_cast<int>(after - bars_.begin())};
}

// Judged by the longest bar, so one answer holds for the whole chart. PaintBars, BarAt and BarRect
// all switch on it and must keep doing so together, or the mouse would find other bars than those
// drawn.
bool DaysChart::BarsNarrowerThanAPixel(const TimeScale& scale) const
{
    return longestBar_ * scale.pixelsPerDay < 1;
}

// The index of the bar at a point in the widget, or a negative one for none. Height does not
// matter: the space above a bar belongs to it, so low bars are easy to hit.
int DaysChart::BarAt(const QPoint& position) const
{
    for (const End end : {End::Before, End::After}) {
        const QRect strip = StripRect(end);
        if (!strip.isEmpty() && strip.contains(position)) {
            const BarRange bars = StripBars(end);
            const int places = bars.last - bars.first + 1;
            // The inverse of the slots in BarRect: with 10 bars in 40 pixels, offset 13 gives 130
            // / 40 = 3, and slot 3 covers offsets 12 to 15.
            return bars.first + std::clamp((position.x() - strip.left()) * places / strip.width(), 0, places - 1);
        }
    }
    const QRect plot = PlotRect();
    if (main_.Empty() || !plot.contains(position))
        return -1;
    const TimeScale scale = ScaleFor(plot);
    if (BarsNarrowerThanAPixel(scale)) {
        const auto [first, after] = BarsInColumn(scale, position.x() - plot.left());
        // Several bars share this column; the answer is the highest, the one PaintBars shows
        // there.
        return peaks_.Highest(first, after);
    }
    // The bar whose days hold the pixel's middle; none in a silence.
    const double day = scale.Day(position.x() + 0.5);
    const auto end = bars_.begin() + main_.last + 1;
    const auto after = std::partition_point(bars_.begin() + main_.first, end,
                                            [day](const ChartBar& bar) { return bar.firstDay <= day; });
    // The last bar starting at or before day may have ended already. With bars on days 10 and 14,
    // day 12.3 finds the first, which ends at 11, and so hits nothing.
    if (after == bars_.begin() + main_.first || (after - 1)->lastDay + 1 <= day)
        return -1;
    return static_cast<int>(after - bars_.begin()) - 1;
}

// The full-height area of a bar, not just its filled part, to match what BarAt accepts. Empty for
// a main bar out of view.
QRect DaysChart::BarRect(int index) const
{
    for (const End end : {End::Before, End::After}) {
        const BarRange bars = StripBars(end);
        if (bars.Holds(index)) {
            const QRect strip = StripRect(end);
            const int places = bars.last - bars.first + 1;
            // Each slot's right edge is computed just as the next one's left, so rounding leaves
            // no holes between slots.
            const int left = strip.left() + (index - bars.first) * strip.width() / places;
            const int right = strip.left() + (index - bars.first + 1) * strip.width() / places;
            return QRect(left, strip.top(), std::max(1, right - left), strip.height());
        }
    }
    const auto [first, last] = VisibleBars();
    // The test of first is needed for index -1: with nothing in view both ends are -1 too, and the
    // range test alone would let it through.
    if (index < first || index > last || first < 0)
        return {};
    const QRect plot = PlotRect();
    const TimeScale scale = ScaleFor(plot);
    const ChartBar& bar = bars_[std::size_t(index)];
    const int left = PixelAt(scale.X(bar.firstDay));
    const int right = PixelAt(scale.X(bar.lastDay + 1.0));
    QRect column(left, plot.top(), right - left, plot.height());
    // Rounded edges could leave such a bar no width at all, so it gets the pixel its middle is in,
    // the rule BarsInColumn follows.
    if (BarsNarrowerThanAPixel(scale))
        column = QRect(PixelHolding(scale.X((bar.firstDay + bar.lastDay + 1.0) / 2)), plot.top(), 1, plot.height());
    return column.intersected(plot);
}

std::vector<std::int64_t> DaysChart::ValueTicks() const
{
    // The leading :: calls the free function; without it the name would mean this method.
    return ::ValueTicks(HighestInView(), PlotRect().height(), QFontMetrics(font()).height());
}

DateLabels DaysChart::DateLabelsFor(const TimeScale& scale) const
{
    if (main_.Empty())
        return {};
    const QFontMetrics metrics(font());
    DateAxisInput input;
    input.scale = scale;
    // The longest bar decides how fine labels may be: with bars of a month, no label names a day
    // or a week.
    input.shortestStep = longestBar_;
    // Labels keep clear of the strips' own.
    const QRect before = StripRect(End::Before);
    const QRect after = StripRect(End::After);
    input.roomLeft = before.isEmpty() ? kMargin / 2 : before.right() + kStripGap / 2;
    input.roomRight = after.isEmpty() ? width() - kMargin / 2 : after.left() - kStripGap / 2;
    input.textWidth = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    return LabelDates(input);
}

TimeUnit DaysChart::LabelUnit() const
{
    return DateLabelsFor(CurrentScale()).unit;
}

std::vector<TimeLabel> DaysChart::TimeLabels() const
{
    return DateLabelsFor(CurrentScale()).labels;
}

QRect DaysChart::LabelRect(const TimeLabel& label) const
{
    return LabelRectUnder(PlotRect(), label);
}

QRect DaysChart::LabelRectUnder(const QRect& plot, const TimeLabel& label) const
{
    return QRect(label.left, plot.bottom() + kTickLength + 3, label.width, QFontMetrics(font()).height());
}

// Names the bar by what its days are: one day, a week from Monday to Sunday, a whole calendar
// month, or else any range from first to last day. An index outside the bars gives an empty text.
QString DaysChart::BarText(int index) const
{
    if (index < 0 || index >= static_cast<int>(bars_.size()))
        return {};
    const ChartBar& bar = bars_[static_cast<std::size_t>(index)];
    const chrono::sys_days first = DayOfNumber(bar.firstDay);
    const chrono::year_month_day date{first};
    QString name;
    if (bar.lastDay == bar.firstDay) {
        name = FullDayText(bar.firstDay);
    } else if (chrono::weekday{first} == chrono::Monday && bar.lastDay == bar.firstDay + 6) {
        name = QStringLiteral("Week of ") + FullDayText(bar.firstDay);
    } else if (date.day() == chrono::day{1} &&
               chrono::sys_days{date.year() / date.month() / chrono::last} == DayOfNumber(bar.lastDay)) {
        // The last day of the month comes from the calendar, so 1 to 29 February counts as a whole
        // month only in a leap year.
        name = QString::fromStdString(FormatMonth(first));
    } else {
        name = FullDayText(bar.firstDay) + QStringLiteral(" to ") + FullDayText(bar.lastDay);
    }
    const QString posts = bar.value == 1 ? QStringLiteral("post") : QStringLiteral("posts");
    // All three texts are filled in by one call, so a percent sign in one of them would not be
    // taken for a placeholder.
    return QStringLiteral("%1: %2 %3").arg(name, CountText(bar.value), posts);
}

QSize DaysChart::sizeHint() const
{
    return {640, 300};
}

QSize DaysChart::minimumSizeHint() const
{
    return {240, 160};
}

// Draws the main bars only. top is the value at the plot's upper edge, and the caller must have
// clipped the painter to the plot, as a bar partly in view reaches past it.
void DaysChart::PaintBars(QPainter& painter, const QRect& plot, const TimeScale& scale, std::int64_t top) const
{
    const QPalette& colours = palette();
    const QColor base = colours.color(QPalette::Base);
    const QColor accent = colours.color(QPalette::Highlight);
    const QColor plain = Mix(accent, base, 0.6);
    const QColor hover = Mix(accent, base, 0.8);
    const auto heightOf = [&](std::int64_t value) { return RiseOf(value, top, plot.height()); };
    const auto column = [&](int left, int width, std::int64_t value, const QColor& colour) {
        const int rise = heightOf(value);
        if (rise > 0)
            painter.fillRect(left, plot.bottom() + 1 - rise, width, rise, colour);
    };

    if (BarsNarrowerThanAPixel(scale)) {
        // Several bars to a pixel: each column shows the highest of its
        // bars, and columns of one height are filled together.
        int runLeft = plot.left();
        std::int64_t runValue = 0;
        // Runs one step past the last column so that the final run is drawn too. Column heights of
        // 5, 5 and 7 fill two columns at 5 on reaching the third, then start a new run.
        for (int c = 0; c <= plot.width(); ++c) {
            std::int64_t value = 0;
            if (c < plot.width()) {
                const auto [first, after] = BarsInColumn(scale, c);
                value = ValueOf(peaks_.Highest(first, after));
            }
            const int x = plot.left() + c;
            // Compares heights in pixels, not values: different counts that look the same need no
            // separate fill.
            if (c == plot.width() || heightOf(value) != heightOf(runValue)) {
                column(runLeft, x - runLeft, runValue, plain);
                runLeft = x;
                runValue = value;
            }
        }
        // A bar one pixel wide would be lost: the one hovered or selected is drawn wider.
        for (const auto& [index, colour] : {std::pair{hovered_, hover}, std::pair{selected_, accent}}) {
            // The selected bar comes second in the list, so it covers the hovered one where they
            // meet.
            if (main_.Holds(index)) {
                const QRect bar = BarRect(index);
                if (!bar.isEmpty())
                    column(bar.center().x() - 1, 3, ValueOf(index), colour);
            }
        }
        return;
    }

    const auto [first, last] = VisibleBars();
    // The test of first skips the loop when nothing is in view, where both ends are -1.
    for (int i = first; first >= 0 && i <= last; ++i) {
        const ChartBar& bar = bars_[std::size_t(i)];
        const double width = (bar.lastDay - bar.firstDay + 1) * scale.pixelsPerDay;
        // A bar 10 pixels wide gives up 2, one on each side; below 4 pixels the bars stand without
        // gaps, since a gap would take too much of them.
        const double gap = width >= 4 ? std::max(1.0, width * 0.2) : 0.0;
        const int left = PixelAt(scale.X(bar.firstDay) + gap / 2);
        // A short bar among longer ones can round to no width; it still gets one pixel.
        const int right = std::max(left + 1, PixelAt(scale.X(bar.lastDay + 1.0) - gap / 2));
        const QColor& colour = i == selected_ ? accent : i == hovered_ ? hover : plain;
        column(left, right - left, bar.value, colour);
    }
}

// Draws the bars set apart at one side, their ground, baseline, break mark and years. It uses the
// same top as the plot, so heights compare across the break, and it needs a painter not clipped to
// the plot.
void DaysChart::PaintStrip(QPainter& painter, End end, const QRect& plot, std::int64_t top) const
{
    const QRect strip = StripRect(end);
    if (strip.isEmpty())
        return;
    const QPalette& colours = palette();
    const QColor base = colours.color(QPalette::Base);
    const QColor text = colours.color(QPalette::Text);
    const QColor accent = colours.color(QPalette::Highlight);
    // Its own ground, apart from the plot's, and a broken axis between them.
    painter.fillRect(strip, Mix(text, base, 0.06));
    const BarRange bars = StripBars(end);
    for (int i = bars.first; i <= bars.last; ++i) {
        const QRect slot = BarRect(i);
        const int gap = slot.width() >= 4 ? std::max(1, slot.width() / 5) : 0;
        const int rise = RiseOf(ValueOf(i), top, plot.height());
        const QColor colour = i == selected_ ? accent : Mix(accent, base, i == hovered_ ? 0.8 : 0.6);
        if (rise > 0)
            painter.fillRect(slot.left() + gap / 2, plot.bottom() + 1 - rise, std::max(1, slot.width() - gap), rise,
                             colour);
    }
    painter.setPen(Mix(text, base, 0.45));
    painter.drawLine(strip.left(), plot.bottom() + 1, strip.right(), plot.bottom() + 1);
    // The middle of the gap between strip and plot. Two short slanted strokes cross the axis
    // line's height there, four pixels apart.
    const int breakAt = end == End::Before ? strip.right() + kStripGap / 2 : strip.left() - kStripGap / 2;
    for (const int dx : {-2, 2})
        painter.drawLine(breakAt + dx - 2, plot.bottom() + 5, breakAt + dx + 2, plot.bottom() - 3);
    const QFontMetrics metrics(font());
    painter.setPen(Mix(text, base, 0.7));
    painter.drawText(QRect(strip.left() - kStripGap / 2, plot.bottom() + kTickLength + 3, strip.width() + kStripGap,
                           metrics.height()),
                     Qt::AlignCenter, StripText(end));
}

void DaysChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const QColor base = colours.color(QPalette::Base);
    const QColor text = colours.color(QPalette::Text);
    const QColor soft = Mix(text, base, 0.7);
    // Covers every pixel, as WA_OpaquePaintEvent demands.
    painter.fillRect(rect(), base);
    painter.setPen(hasFocus() ? colours.color(QPalette::Highlight) : colours.color(QPalette::Mid));
    // An outline drawn with a one-pixel pen extends a pixel past the rectangle's size, so it is
    // shrunk to keep the right and lower edges inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    if (bars_.empty()) {
        painter.setPen(soft);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No posts"));
        return;
    }

    const QRect plot = PlotRect();
    const TimeScale scale = ScaleFor(plot);
    const QFontMetrics metrics(font());
    const std::vector<std::int64_t> ticks = ::ValueTicks(HighestInView(), plot.height(), metrics.height());
    // The last tick sets the scale for grid, bars and strips alike, so the ticks must be in rising
    // order and not empty.
    const std::int64_t top = ticks.back();

    // Value grid and labels, over the strips too but not the breaks between.
    const QRect before = StripRect(End::Before);
    const QRect after = StripRect(End::After);
    const int labelsRight = (before.isEmpty() ? plot.left() : before.left()) - kTickLength - 4;
    for (const std::int64_t tick : ticks) {
        // Uses RiseOf as the bars do, so a bar whose value equals a tick has its top row on that
        // line. Tick 0 lands just under the plot, on the axis.
        const int y = plot.bottom() + 1 - RiseOf(tick, top, plot.height());
        painter.setPen(Mix(text, base, 0.12));
        for (const QRect& area : {before, plot, after}) {
            if (!area.isEmpty())
                painter.drawLine(area.left(), y, area.right(), y);
        }
        painter.setPen(soft);
        const QRect label(kMargin, y - metrics.height() / 2, labelsRight - kMargin, metrics.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, CountText(tick));
    }

    // Keeps bars cut by the view's edge inside the plot. The clip has to be lifted before the
    // strips are drawn, since they lie outside it.
    painter.save();
    painter.setClipRect(plot);
    PaintBars(painter, plot, scale, top);
    painter.restore();
    PaintStrip(painter, End::Before, plot, top);
    PaintStrip(painter, End::After, plot, top);

    // The time axis: a base line, ticks at every step, and labels under it.
    const DateLabels labels = DateLabelsFor(scale);
    painter.setPen(Mix(text, base, 0.45));
    painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    for (const int x : labels.minorTicks)
        painter.drawLine(x, plot.bottom() + 2, x, plot.bottom() + 2);
    for (const int x : labels.ticks)
        painter.drawLine(x, plot.bottom() + 2, x, plot.bottom() + 1 + kTickLength);
    painter.setPen(soft);
    for (const TimeLabel& label : labels.labels)
        painter.drawText(LabelRectUnder(plot, label), Qt::AlignCenter, label.text);

    // The caption: the days in view.
    const auto day = [](double number) {
        // A short span padded by SetBars can reach past the days that can be written, so the
        // number is clamped before it is narrowed and formatted.
        return static_cast<std::int32_t>(
            std::clamp(number, double(DayNumberOf(kFirstWritableDay)), double(DayNumberOf(kLastWritableDay))));
    };
    constexpr double kSliver = 1e-6;
    // Rounding error must not add a day: a start of 99.9999999 still reads as day 100, and an end
    // of 130, which is exclusive, as day 129. mid(5) drops the weekday, as in "Fri, ".
    const QString from = FullDayText(day(std::floor(viewStart_ + kSliver))).mid(5);
    const QString to = FullDayText(day(std::ceil(viewStart_ + viewSpan_ - kSliver) - 1)).mid(5);
    painter.drawText(QRect(kMargin, kMargin, width() - 2 * kMargin, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     from + QStringLiteral(" \u2013 ") + to);
}

// Also keeps hovered_ up to date, repainting only when the bar under the mouse changes and not at
// each move.
void DaysChart::ShowToolTipAt(const QPoint& position)
{
    const int index = BarAt(position);
    if (index != hovered_) {
        hovered_ = index;
        update();
    }
    if (index < 0) {
        QToolTip::hideText();
        return;
    }
    // The rect keeps the tip up while the mouse stays on the bar; the time
    // only ends it when the mouse has not moved for weeks.
    QToolTip::showText(mapToGlobal(position), BarText(index), this, BarRect(index), std::numeric_limits<int>::max());
}

bool DaysChart::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // The mouse has rested: the tip of the bar under it, never an empty one.
        if (!pressed_)
            ShowToolTipAt(static_cast<QHelpEvent*>(event)->pos());
        // Handled even without a tip, so the base class does not act on it. During a press no tip
        // is shown, as it would get in the way of a drag.
        return true;
    }
    return QWidget::event(event);
}

void DaysChart::resizeEvent(QResizeEvent* event)
{
    // The view is kept in days, so a new size changes only its scale; the scroll bar is a child
    // widget and has to be moved by hand.
    QWidget::resizeEvent(event);
    PlaceScrollBar();
}

void DaysChart::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The font sets the label sizes around the plot and the style the scroll bar's height, so
    // either can move the plot's edges.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        PlaceScrollBar();
}

void DaysChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || bars_.empty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressPosition_ = event->position().toPoint();
    // A drag is measured from here, not from the last move, so pulling past an end and back brings
    // the same days under the mouse again.
    pressViewStart_ = viewStart_;
}

void DaysChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (!pressed_) {
        ShowToolTipAt(position);
        return;
    }
    // Below the system's drag distance the press still counts as a click, so a slight tremble does
    // not lose it. Once begun, a drag stays one until release, even back at its start.
    if (!dragging_ && (position - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
        QToolTip::hideText();
    }
    // Dragging right shows earlier days: 80 pixels at 8 pixels a day start the view 10 days sooner
    // than at the press.
    if (dragging_)
        SetView(pressViewStart_ - (position.x() - pressPosition_.x()) / CurrentScale().pixelsPerDay, viewSpan_);
}

void DaysChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Read before the flags are reset. A release that ends a drag reports no bar.
    const bool clicked = !dragging_;
    pressed_ = false;
    dragging_ = false;
    unsetCursor();
    if (clicked) {
        // The bar is looked up where the button is released. selected_ is not touched here;
        // marking the bar takes a call of SetSelectedBar.
        const int index = BarAt(event->position().toPoint());
        if (index >= 0)
            emit BarClicked(index);
    }
}

void DaysChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The first click of the two has been reported; the second is not.
    pressed_ = false;
    // With pressed_ cleared above, the release that follows goes to the base class and emits no
    // BarClicked.
    ShowWholeSpan();
}

void DaysChart::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // An ignored event passes on to the parent, which may scroll with it.
    if (main_.Empty() || delta.isNull()) {
        event->ignore();
        return;
    }
    // Angle deltas count 120 to a notch. One notch up gives a factor of 1 / 1.25 = 0.8 and zooms
    // in at the pointer; the power makes finer wheels add up to the same zoom, and a notch back
    // undoes it. Sideways, a notch pans by a tenth of the view.
    if (delta.y() != 0)
        ZoomAround(std::pow(kWheelZoom, -delta.y() / 120.0), event->position().x() + 0.5);
    else
        PanBy(-delta.x() / 120.0 * viewSpan_ / 10);
    event->accept();
}

void DaysChart::keyPressEvent(QKeyEvent* event)
{
    const QRect plot = PlotRect();
    // Keys have no position of their own, so they zoom around the middle of the plot.
    const double centre = plot.left() + plot.width() / 2.0;
    // Whole bars, so that a count stays in view.
    const double step = std::max(1.0, std::round(viewSpan_ / 8 / longestBar_)) * longestBar_;
    // The step is about an eighth of the view: 365 days with bars of 7 give 6.5 bars, rounded to
    // 7, so 49 days. It is at least one bar, so a key still moves a narrow view.
    switch (event->key()) {
    case Qt::Key_Home:
        ShowWholeSpan();
        break;
    case Qt::Key_Plus:
    // On many keyboards plus is the shifted equals key, so zooming in works without shift.
    case Qt::Key_Equal:
    case Qt::Key_Up:
        ZoomAround(1 / kKeyZoom, centre);
        break;
    case Qt::Key_Minus:
    case Qt::Key_Down:
        ZoomAround(kKeyZoom, centre);
        break;
    case Qt::Key_Left:
        PanBy(-step);
        break;
    case Qt::Key_Right:
        PanBy(step);
        break;
    case Qt::Key_PageUp:
        PanBy(-viewSpan_);
        break;
    case Qt::Key_PageDown:
        PanBy(viewSpan_);
        break;
    default:
        // Returning here skips the accept below, so keys the chart does not use can still reach
        // the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DaysChart::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // No move event comes once the mouse is outside, so the last hovered bar would stay
    // highlighted without this.
    if (hovered_ >= 0) {
        hovered_ = -1;
        update();
    }
}
