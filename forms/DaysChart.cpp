#include "DaysChart.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include "Calendar.h"

namespace {

namespace chrono = std::chrono;

constexpr int kMargin = 8;
constexpr int kTickLength = 4;
constexpr double kWheelZoom = 1.25;  // per notch of the wheel
constexpr double kKeyZoom = 1.5;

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

constexpr std::array<const char*, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

chrono::sys_days ToSysDays(std::int32_t day)
{
    return chrono::sys_days{chrono::days{day}};
}

std::int32_t DayNumberOf(chrono::sys_days day)
{
    return static_cast<std::int32_t>(day.time_since_epoch().count());
}

QString MonthText(chrono::month month)
{
    return QString::fromLatin1(kMonthNames[unsigned(month) - 1]);
}

QString YearText(chrono::year year)
{
    return QStringLiteral("%1").arg(int(year), 4, 10, QLatin1Char('0'));
}

// "06 Apr"
QString DayMonthText(const chrono::year_month_day& date)
{
    return QStringLiteral("%1 %2").arg(unsigned(date.day()), 2, 10, QLatin1Char('0')).arg(MonthText(date.month()));
}

// "Fri, 06 Apr 2001", as the day boxes and the table write days.
QString FullDayText(std::int32_t day)
{
    return QString::fromStdString(FormatDay(chrono::sys_days(chrono::days(day))));
}

QString CountText(std::int64_t count)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(count));
}

// The first day of the step of scale that holds day, and the first day of the next.
std::pair<std::int32_t, std::int32_t> PeriodOf(const LabelScale& scale, std::int32_t day)
{
    const chrono::sys_days date = ToSysDays(day);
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
    const int year = int(chrono::year_month_day{date}.year());
    const int first = year - year % scale.step;  // years are never negative here
    return {DayNumberOf(chrono::sys_days{chrono::year{first} / chrono::January / 1}),
            DayNumberOf(chrono::sys_days{chrono::year{first + scale.step} / chrono::January / 1})};
}

// The label of a step that begins on day: "06 Apr", "Apr" ("2002" for January), "2001".
QString StepText(TimeUnit unit, std::int32_t day)
{
    const chrono::year_month_day date{ToSysDays(day)};
    switch (unit) {
    case TimeUnit::Days:
    case TimeUnit::Weeks:
        return DayMonthText(date);
    case TimeUnit::Months:
        return date.month() == chrono::January ? YearText(date.year()) : MonthText(date.month());
    case TimeUnit::Years:
        break;
    }
    return YearText(date.year());
}

// The label of the first bar after a break, with its year, as precise as unit.
QString BreakText(TimeUnit unit, std::int32_t day)
{
    const chrono::year_month_day date{ToSysDays(day)};
    switch (unit) {
    case TimeUnit::Days:
    case TimeUnit::Weeks:
        return DayMonthText(date) + QLatin1Char(' ') + YearText(date.year());
    case TimeUnit::Months:
        return MonthText(date.month()) + QLatin1Char(' ') + YearText(date.year());
    case TimeUnit::Years:
        break;
    }
    return YearText(date.year());
}

// The widest text a label of unit can have.
int LabelWidth(const QFontMetrics& metrics, TimeUnit unit)
{
    int month = 0;
    for (const char* name : kMonthNames)
        month = std::max(month, metrics.horizontalAdvance(QString::fromLatin1(name)));
    const int year = metrics.horizontalAdvance(QStringLiteral("0000"));
    switch (unit) {
    case TimeUnit::Days:
    case TimeUnit::Weeks:
        return metrics.horizontalAdvance(QStringLiteral("00 ")) + month;
    case TimeUnit::Months:
        return std::max(month, year);
    case TimeUnit::Years:
        break;
    }
    return year;
}

// The space kept between two date labels.
int LabelGap(const QFontMetrics& metrics)
{
    return metrics.averageCharWidth() + 4;
}

// Pixel p covers x from p to p + 1. A bar wider than a pixel takes the pixels
// whose centres it covers; a narrower one belongs to the pixel its centre is in.
int PixelAt(double x)
{
    return static_cast<int>(std::ceil(x - 0.5));  // the first pixel whose centre lies at or right of x
}

int PixelHolding(double x)
{
    return static_cast<int>(std::floor(x));
}

// How many pixels of a plot height pixels high value takes when top is at the
// plot's top; a bar of a single post still shows when the highest has thousands.
int RiseOf(std::int64_t value, std::int64_t top, int height)
{
    if (value <= 0)
        return 0;
    const double share = std::min(1.0, static_cast<double>(value) / static_cast<double>(top));
    return std::max(1, static_cast<int>(std::lround(share * height)));
}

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
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setAccessibleName(QStringLiteral("Days in view"));
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncingScrollBar_)
            SetView(value, viewSpan_);
    });
    SetBars({});
}

void DaysChart::SetBars(std::vector<ChartBar> bars)
{
    bars_ = std::move(bars);
    const int count = static_cast<int>(bars_.size());
    breaks_.clear();
    highest_ = 0;
    longestBar_ = 1;
    for (int i = 0; i < count; ++i) {
        const ChartBar& bar = bars_[static_cast<std::size_t>(i)];
        highest_ = std::max(highest_, bar.value);
        longestBar_ = std::max(longestBar_, bar.lastDay - bar.firstDay + 1);
        if (i > 0 && bar.firstDay != bars_[static_cast<std::size_t>(i) - 1].lastDay + 1)
            breaks_.push_back(i);
    }
    peaks_.assign(static_cast<std::size_t>(count), 0);
    for (int k = count - 1; k >= 1; --k)
        peaks_[static_cast<std::size_t>(k)] = Higher(PeakNode(2 * k), PeakNode(2 * k + 1));
    selected_ = -1;
    hovered_ = -1;
    pressed_ = false;
    dragging_ = false;
    PlaceScrollBar();  // the plot's left edge follows the widest value label
    ScrollBar1->setVisible(!bars_.empty());
    ShowWholeSpan();
    update();
}

void DaysChart::SetSelectedBar(int index)
{
    selected_ = index >= 0 && index < static_cast<int>(bars_.size()) ? index : -1;
    const auto [first, last] = VisibleBars();
    if (selected_ >= 0 && (selected_ < first || selected_ > last))
        SetView(selected_ + 0.5 - viewSpan_ / 2, viewSpan_);
    update();
}

void DaysChart::ShowWholeSpan()
{
    SetView(0, static_cast<double>(bars_.size()));
}

void DaysChart::ShowBars(int first, int last)
{
    const double span = std::max<double>(last - first + 1, kFewestBarsInView);
    SetView((first + last + 1) / 2.0 - span / 2, span);
}

std::pair<int, int> DaysChart::VisibleBars() const
{
    if (bars_.empty())
        return {-1, -1};
    // The tolerance keeps a sliver of a bar that rounding leaves at an edge out of view.
    constexpr double kSliver = 1e-6;
    const int count = static_cast<int>(bars_.size());
    const int first = std::clamp(static_cast<int>(std::floor(viewStart_ + kSliver)), 0, count - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(viewStart_ + viewSpan_ - kSliver)) - 1, first, count - 1);
    return {first, last};
}

void DaysChart::SetView(double start, double span)
{
    const double count = static_cast<double>(bars_.size());
    span = std::clamp(span, std::min<double>(count, kFewestBarsInView), count);
    viewStart_ = std::clamp(start, 0.0, count - span);
    viewSpan_ = span;
    SyncScrollBar();
    update();
    const auto visible = VisibleBars();
    if (visible != reportedView_) {
        reportedView_ = visible;
        emit VisibleBarsChanged(visible.first, visible.second);
    }
}

void DaysChart::ZoomAround(double factor, double x)
{
    if (bars_.empty())
        return;
    const Mapping mapping = CurrentMapping();
    const double anchor = mapping.Slot(std::clamp<double>(x, mapping.plot.left(), mapping.plot.right() + 1));
    const double share = (anchor - viewStart_) / viewSpan_;
    const double count = static_cast<double>(bars_.size());
    const double span = std::clamp(viewSpan_ * factor, std::min<double>(count, kFewestBarsInView), count);
    SetView(anchor - share * span, span);
}

void DaysChart::PanBy(double shift)
{
    SetView(viewStart_ + shift, viewSpan_);
}

void DaysChart::SyncScrollBar()
{
    syncingScrollBar_ = true;
    const int count = static_cast<int>(bars_.size());
    const int page = std::max(1, static_cast<int>(std::lround(viewSpan_)));
    ScrollBar1->setRange(0, std::max(0, count - page));
    ScrollBar1->setPageStep(page);
    ScrollBar1->setSingleStep(std::max(1, page / 8));
    ScrollBar1->setValue(static_cast<int>(std::lround(viewStart_)));
    ScrollBar1->setEnabled(count > page);
    syncingScrollBar_ = false;
}

QRect DaysChart::PlotRect() const
{
    const QFontMetrics metrics(font());
    const int top = kMargin + 2 * metrics.height();  // under the caption, with room for the top value label
    const int bottom = height() - kMargin - ScrollBar1->sizeHint().height() - 4 - metrics.height() - kTickLength - 4;
    // The value labels take the width of the highest label any view can need,
    // so that the plot does not shift sideways as the view changes.
    int labelWidth = 0;
    for (const std::int64_t tick : TicksFor(highest_, bottom - top))
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(CountText(tick)));
    const int left = kMargin + labelWidth + kTickLength + 4;
    const int right = width() - kMargin - LabelWidth(metrics, TimeUnit::Days) / 2;
    return QRect(QPoint(left, top), QPoint(std::max(left + 1, right), std::max(top + 1, bottom)));
}

void DaysChart::PlaceScrollBar()
{
    const QRect plot = PlotRect();
    const int barHeight = ScrollBar1->sizeHint().height();
    ScrollBar1->setGeometry(plot.left(), height() - kMargin - barHeight, plot.width(), barHeight);
}

DaysChart::Mapping DaysChart::CurrentMapping() const
{
    const QRect plot = PlotRect();
    return Mapping{plot, viewStart_, viewSpan_ > 0 ? plot.width() / viewSpan_ : 1.0};
}

std::pair<int, int> DaysChart::ColumnBars(const Mapping& mapping, int column) const
{
    // Bar i belongs to the column that holds its centre, i + 0.5.
    const auto firstFrom = [&](double x) {
        const double slot = std::ceil(mapping.Slot(x) - 0.5);
        return static_cast<int>(std::clamp(slot, 0.0, static_cast<double>(bars_.size())));
    };
    const double left = mapping.plot.left() + column;
    return {firstFrom(left), firstFrom(left + 1)};
}

int DaysChart::Higher(int a, int b) const
{
    if (a < 0 || b < 0)
        return std::max(a, b);
    const std::int64_t valueA = bars_[static_cast<std::size_t>(a)].value;
    const std::int64_t valueB = bars_[static_cast<std::size_t>(b)].value;
    return valueB > valueA || (valueB == valueA && b < a) ? b : a;
}

int DaysChart::PeakNode(int node) const
{
    const int count = static_cast<int>(bars_.size());
    return node >= count ? node - count : peaks_[static_cast<std::size_t>(node)];
}

int DaysChart::HighestBar(int first, int last) const
{
    const int count = static_cast<int>(bars_.size());
    int best = -1;
    for (int l = first + count, r = last + count; l < r; l >>= 1, r >>= 1) {
        if (l & 1)
            best = Higher(best, PeakNode(l++));
        if (r & 1)
            best = Higher(best, PeakNode(--r));
    }
    return best;
}

std::int64_t DaysChart::HighestInView() const
{
    const auto [first, last] = VisibleBars();
    const int highest = first < 0 ? -1 : HighestBar(first, last + 1);
    return highest < 0 ? 0 : bars_[static_cast<std::size_t>(highest)].value;
}

int DaysChart::BarAt(const QPoint& position) const
{
    if (bars_.empty())
        return -1;
    const Mapping mapping = CurrentMapping();
    if (!mapping.plot.contains(position))
        return -1;
    if (mapping.pixelsPerBar < 1) {
        const auto [first, last] = ColumnBars(mapping, position.x() - mapping.plot.left());
        return HighestBar(first, last);
    }
    const int index = static_cast<int>(std::floor(mapping.Slot(position.x() + 0.5)));
    return index >= 0 && index < static_cast<int>(bars_.size()) ? index : -1;
}

QRect DaysChart::BarRect(int index) const
{
    const auto [first, last] = VisibleBars();
    if (index < first || index > last || first < 0)
        return {};
    const Mapping mapping = CurrentMapping();
    const QRect& plot = mapping.plot;
    QRect column;
    if (mapping.pixelsPerBar < 1) {
        column = QRect(PixelHolding(mapping.X(index + 0.5)), plot.top(), 1, plot.height());
    } else {
        const int left = PixelAt(mapping.X(index));
        column = QRect(left, plot.top(), PixelAt(mapping.X(index + 1)) - left, plot.height());
    }
    return column.intersected(plot);
}

std::vector<std::int64_t> DaysChart::TicksFor(std::int64_t highest, int plotHeight) const
{
    highest = std::max<std::int64_t>(highest, 1);
    const std::int64_t intervals = std::max(1, plotHeight * 2 / (5 * QFontMetrics(font()).height()));
    // Steps of 1, 2 and 5 times a power of ten: the first that needs no more intervals than fit.
    std::int64_t step = 1;
    for (int i = 0; (highest + step - 1) / step > intervals && step <= std::numeric_limits<std::int64_t>::max() / 5;
         ++i)
        step = i % 3 == 1 ? step / 2 * 5 : step * 2;
    std::vector<std::int64_t> ticks{0};
    while (ticks.back() < highest && ticks.back() <= std::numeric_limits<std::int64_t>::max() - step)
        ticks.push_back(ticks.back() + step);
    return ticks;
}

std::vector<std::int64_t> DaysChart::ValueTicks() const
{
    return TicksFor(HighestInView(), PlotRect().height());
}

int DaysChart::ChosenScale(const Mapping& mapping) const
{
    const QFontMetrics metrics(font());
    const TimeUnit barUnit = longestBar_ == 1   ? TimeUnit::Days
                             : longestBar_ <= 7 ? TimeUnit::Weeks
                             : longestBar_ <= 31 ? TimeUnit::Months
                                                 : TimeUnit::Years;
    for (std::size_t i = 0; i < kScales.size(); ++i) {
        const LabelScale& scale = kScales[i];
        if (scale.unit < barUnit)
            continue;
        // Two labels stand at least this many bars apart (breaks aside).
        const int bars = std::max(1, scale.shortestDays / longestBar_);
        if (bars * mapping.pixelsPerBar >= LabelWidth(metrics, scale.unit) + LabelGap(metrics))
            return static_cast<int>(i);
    }
    return static_cast<int>(kScales.size()) - 1;
}

TimeUnit DaysChart::LabelUnit() const
{
    return kScales[static_cast<std::size_t>(ChosenScale(CurrentMapping()))].unit;
}

bool DaysChart::BreakBefore(int index) const
{
    return std::binary_search(breaks_.begin(), breaks_.end(), index);
}

std::vector<TimeLabel> DaysChart::TimeLabels() const
{
    std::vector<TimeLabel> labels;
    const auto [first, last] = VisibleBars();
    if (first < 0)
        return labels;
    const Mapping mapping = CurrentMapping();
    const QRect& plot = mapping.plot;
    const LabelScale& scale = kScales[static_cast<std::size_t>(ChosenScale(mapping))];
    const QFontMetrics metrics(font());
    const int gap = LabelGap(metrics);
    const int top = plot.bottom() + kTickLength + 3;
    const auto box = [&](int left, const QString& text) {
        const int textWidth = metrics.horizontalAdvance(text);
        return QRect(std::clamp(left, kMargin / 2, width() - kMargin / 2 - textWidth), top, textWidth,
                     metrics.height());
    };
    // The first bar whose slot lies at or right of x.
    const auto barFrom = [&](double x) { return static_cast<int>(std::max(0.0, std::ceil(mapping.Slot(x)))); };

    // Breaks first: where one is labelled, no other label may stand.
    std::vector<TimeLabel> breakLabels;
    for (auto it = std::lower_bound(breaks_.begin(), breaks_.end(), first); it != breaks_.end() && *it <= last;) {
        const int tick = PixelAt(mapping.X(*it));
        const QString text = BreakText(scale.unit, bars_[static_cast<std::size_t>(*it)].firstDay);
        breakLabels.push_back({box(tick, text), tick, text, true});
        // Skip the breaks whose labels would run into this one.
        it = std::lower_bound(it + 1, breaks_.end(), barFrom(breakLabels.back().rect.right() + gap));
    }

    auto nextBreak = breakLabels.begin();
    int rightEdge = std::numeric_limits<int>::min() / 2;
    for (int i = first; i <= last;) {
        const ChartBar& bar = bars_[static_cast<std::size_t>(i)];
        const auto [start, end] = PeriodOf(scale, bar.firstDay);
        // A step is labelled at the first bar that begins in it: the data's
        // first bar only when it begins the step, never a bar after a break.
        const bool opens = i == 0 ? bar.firstDay == start
                                  : bars_[static_cast<std::size_t>(i) - 1].firstDay < start && !BreakBefore(i);
        const double centre = mapping.X(i + 0.5);
        if (opens && centre >= plot.left() && centre <= plot.right() + 1) {
            const QString text = StepText(scale.unit, start);
            const int tick = PixelHolding(centre);
            const QRect rect = box(tick - metrics.horizontalAdvance(text) / 2, text);
            while (nextBreak != breakLabels.end() && nextBreak->rect.right() + gap < rect.left())
                ++nextBreak;
            const bool clear = rect.left() >= rightEdge + gap &&
                               (nextBreak == breakLabels.end() || rect.right() + gap < nextBreak->rect.left());
            if (clear) {
                labels.push_back({rect, tick, text, false});
                rightEdge = rect.right();
            }
        }
        const auto after = std::partition_point(bars_.begin() + i + 1, bars_.end(),
                                                [end](const ChartBar& later) { return later.firstDay < end; });
        i = std::max(static_cast<int>(after - bars_.begin()), barFrom(rightEdge + gap));
    }

    labels.insert(labels.end(), breakLabels.begin(), breakLabels.end());
    std::sort(labels.begin(), labels.end(), [](const TimeLabel& a, const TimeLabel& b) { return a.tick < b.tick; });
    return labels;
}

QString DaysChart::BarText(int index) const
{
    if (index < 0 || index >= static_cast<int>(bars_.size()))
        return {};
    const ChartBar& bar = bars_[static_cast<std::size_t>(index)];
    const chrono::sys_days first = ToSysDays(bar.firstDay);
    const chrono::year_month_day date{first};
    QString name;
    if (bar.lastDay == bar.firstDay) {
        name = FullDayText(bar.firstDay);
    } else if (chrono::weekday{first} == chrono::Monday && bar.lastDay == bar.firstDay + 6) {
        name = QStringLiteral("Week of ") + FullDayText(bar.firstDay);
    } else if (date.day() == chrono::day{1} &&
               chrono::sys_days{date.year() / date.month() / chrono::last} == ToSysDays(bar.lastDay)) {
        name = MonthText(date.month()) + QLatin1Char(' ') + YearText(date.year());
    } else {
        name = FullDayText(bar.firstDay) + QStringLiteral(" to ") + FullDayText(bar.lastDay);
    }
    const QString posts = bar.value == 1 ? QStringLiteral("post") : QStringLiteral("posts");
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

void DaysChart::PaintBars(QPainter& painter, const Mapping& mapping, std::int64_t top) const
{
    const QRect& plot = mapping.plot;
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

    if (mapping.pixelsPerBar < 1) {
        // Many bars to a pixel: each column shows the highest of its bars, and
        // columns of one height are filled together.
        int runLeft = plot.left();
        std::int64_t runValue = 0;
        for (int c = 0; c <= plot.width(); ++c) {
            std::int64_t value = 0;
            if (c < plot.width()) {
                const auto [first, last] = ColumnBars(mapping, c);
                const int highest = HighestBar(first, last);
                value = highest < 0 ? 0 : bars_[static_cast<std::size_t>(highest)].value;
            }
            const int x = plot.left() + c;
            if (c == plot.width() || heightOf(value) != heightOf(runValue)) {
                column(runLeft, x - runLeft, runValue, plain);
                runLeft = x;
                runValue = value;
            }
        }
        if (hovered_ >= 0)
            column(PixelHolding(mapping.X(hovered_ + 0.5)), 1, bars_[static_cast<std::size_t>(hovered_)].value, hover);
        // A selected bar one pixel wide would be lost: it is drawn wider.
        if (selected_ >= 0)
            column(PixelHolding(mapping.X(selected_ + 0.5)) - 1, 3, bars_[static_cast<std::size_t>(selected_)].value,
                   accent);
        return;
    }

    const double gap = mapping.pixelsPerBar >= 4 ? std::max(1.0, mapping.pixelsPerBar * 0.2) : 0.0;
    const auto [first, last] = VisibleBars();
    for (int i = first; i <= last; ++i) {
        const int left = PixelAt(mapping.X(i) + gap / 2);
        const int right = std::max(left + 1, PixelAt(mapping.X(i + 1) - gap / 2));
        const QColor& colour = i == selected_ ? accent : i == hovered_ ? hover : plain;
        column(left, right - left, bars_[static_cast<std::size_t>(i)].value, colour);
    }
}

void DaysChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const QColor base = colours.color(QPalette::Base);
    const QColor text = colours.color(QPalette::Text);
    const QColor soft = Mix(text, base, 0.7);
    painter.fillRect(rect(), base);
    painter.setPen(hasFocus() ? colours.color(QPalette::Highlight) : colours.color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    if (bars_.empty()) {
        painter.setPen(soft);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No posts"));
        return;
    }

    const Mapping mapping = CurrentMapping();
    const QRect& plot = mapping.plot;
    const QFontMetrics metrics(font());
    const std::vector<std::int64_t> ticks = ValueTicks();
    const std::int64_t top = ticks.back();

    // Value grid and labels.
    for (const std::int64_t tick : ticks) {
        const int y = plot.bottom() + 1 - RiseOf(tick, top, plot.height());
        painter.setPen(Mix(text, base, 0.12));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(soft);
        const QRect label(kMargin, y - metrics.height() / 2, plot.left() - kTickLength - 4 - kMargin, metrics.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, CountText(tick));
    }

    painter.save();
    painter.setClipRect(plot);
    PaintBars(painter, mapping, top);

    // Breaks, one line to a pixel column however many fall in it.
    const auto [first, last] = VisibleBars();
    QPen dashed(Mix(text, base, 0.55), 1, Qt::DashLine);
    painter.setPen(dashed);
    for (auto it = std::lower_bound(breaks_.begin(), breaks_.end(), first); it != breaks_.end() && *it <= last;) {
        const int x = PixelAt(mapping.X(*it));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        const int next = static_cast<int>(std::ceil(mapping.Slot(x + 1.5)));
        it = std::lower_bound(it + 1, breaks_.end(), next);
    }
    painter.restore();

    // The time axis: a base line, and ticks and labels under it.
    painter.setPen(Mix(text, base, 0.45));
    painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    for (const TimeLabel& label : TimeLabels()) {
        painter.setPen(Mix(text, base, 0.45));
        painter.drawLine(label.tick, plot.bottom() + 2, label.tick, plot.bottom() + 1 + kTickLength);
        painter.setPen(label.afterBreak ? text : soft);
        painter.drawText(label.rect, Qt::AlignCenter, label.text);
    }

    // The caption: the days in view.
    const QString from = FullDayText(bars_[static_cast<std::size_t>(first)].firstDay).mid(5);
    const QString to = FullDayText(bars_[static_cast<std::size_t>(last)].lastDay).mid(5);
    painter.setPen(soft);
    painter.drawText(QRect(kMargin, kMargin, width() - 2 * kMargin, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     from + QStringLiteral(" \u2013 ") + to);
}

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
        return true;
    }
    return QWidget::event(event);
}

void DaysChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceScrollBar();
}

void DaysChart::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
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
    pressViewStart_ = viewStart_;
}

void DaysChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (!pressed_) {
        ShowToolTipAt(position);
        return;
    }
    if (!dragging_ && (position - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
        QToolTip::hideText();
    }
    if (dragging_)
        SetView(pressViewStart_ - (position.x() - pressPosition_.x()) / CurrentMapping().pixelsPerBar, viewSpan_);
}

void DaysChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool clicked = !dragging_;
    pressed_ = false;
    dragging_ = false;
    unsetCursor();
    if (clicked) {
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
    ShowWholeSpan();
}

void DaysChart::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    if (bars_.empty() || delta.isNull()) {
        event->ignore();
        return;
    }
    if (delta.y() != 0)
        ZoomAround(std::pow(kWheelZoom, -delta.y() / 120.0), event->position().x() + 0.5);
    else
        PanBy(-delta.x() / 120.0 * viewSpan_ / 10);
    event->accept();
}

void DaysChart::keyPressEvent(QKeyEvent* event)
{
    const QRect plot = PlotRect();
    const double centre = plot.left() + plot.width() / 2.0;
    const double step = std::max(1.0, std::round(viewSpan_ / 8));  // whole bars keep the count in view
    switch (event->key()) {
    case Qt::Key_Home:
        ShowWholeSpan();
        break;
    case Qt::Key_Plus:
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
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DaysChart::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (hovered_ >= 0) {
        hovered_ = -1;
        update();
    }
}
