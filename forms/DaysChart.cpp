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
constexpr double kWheelZoom = 1.25;  // per notch of the wheel
constexpr double kKeyZoom = 1.5;

// "Fri, 06 Apr 2001", as the day boxes and the table write days.
QString FullDayText(std::int32_t day)
{
    return QString::fromStdString(FormatDay(DayOfNumber(day)));
}

QString CountText(std::int64_t count)
{
    return QString::fromStdString(ThousandsText(count));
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

    scrollBar_ = new QScrollBar(Qt::Horizontal, this);
    scrollBar_->setObjectName(QStringLiteral("DaysInView"));
    scrollBar_->setAccessibleName(QStringLiteral("Days in view"));
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncingScrollBar_)
            SetView(value, viewSpan_);
    });
    SetBars({});
}

void DaysChart::SetBars(std::vector<ChartBar> bars)
{
    bars_ = std::move(bars);
    peaks_ = BarPeaks(bars_);
    breaks_ = BarBreaks(bars_);
    highest_ = 0;
    longestBar_ = 1;
    for (const ChartBar& bar : bars_) {
        highest_ = std::max(highest_, bar.value);
        longestBar_ = std::max(longestBar_, bar.lastDay - bar.firstDay + 1);
    }
    selected_ = -1;
    hovered_ = -1;
    pressed_ = false;
    dragging_ = false;
    PlaceScrollBar();  // the plot's left edge follows the widest value label
    scrollBar_->setVisible(!bars_.empty());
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
}

void DaysChart::ZoomAround(double factor, double x)
{
    if (bars_.empty())
        return;
    const BarScale scale = CurrentScale();
    const double anchor = scale.Slot(std::clamp<double>(x, scale.left, scale.left + scale.width));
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
    scrollBar_->setRange(0, std::max(0, count - page));
    scrollBar_->setPageStep(page);
    scrollBar_->setSingleStep(std::max(1, page / 8));
    scrollBar_->setValue(static_cast<int>(std::lround(viewStart_)));
    scrollBar_->setEnabled(count > page);
    syncingScrollBar_ = false;
}

QRect DaysChart::PlotRect() const
{
    const QFontMetrics metrics(font());
    const int top = kMargin + 2 * metrics.height();  // under the caption, with room for the top value label
    const int bottom = height() - kMargin - scrollBar_->sizeHint().height() - 4 - metrics.height() - kTickLength - 4;
    // The value labels take the width of the highest label any view can need,
    // so that the plot does not shift sideways as the view changes.
    int labelWidth = 0;
    for (const std::int64_t tick : ::ValueTicks(highest_, bottom - top, metrics.height()))
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(CountText(tick)));
    const int left = kMargin + labelWidth + kTickLength + 4;
    // Room for half a date label right of the last bar.
    const auto textWidth = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    const int right = width() - kMargin - PlainLabelWidth(TimeUnit::Days, textWidth) / 2;
    return QRect(QPoint(left, top), QPoint(std::max(left + 1, right), std::max(top + 1, bottom)));
}

void DaysChart::PlaceScrollBar()
{
    const QRect plot = PlotRect();
    const int barHeight = scrollBar_->sizeHint().height();
    scrollBar_->setGeometry(plot.left(), height() - kMargin - barHeight, plot.width(), barHeight);
}

BarScale DaysChart::CurrentScale() const
{
    return ScaleFor(PlotRect());
}

BarScale DaysChart::ScaleFor(const QRect& plot) const
{
    return BarScale{plot.left(), plot.width(), viewStart_, viewSpan_ > 0 ? plot.width() / viewSpan_ : 1.0};
}

std::int64_t DaysChart::ValueOf(int index) const
{
    return index < 0 ? 0 : bars_[static_cast<std::size_t>(index)].value;
}

std::int64_t DaysChart::HighestInView() const
{
    const auto [first, last] = VisibleBars();
    return first < 0 ? 0 : ValueOf(peaks_.Highest(first, last + 1));
}

int DaysChart::BarAt(const QPoint& position) const
{
    const QRect plot = PlotRect();
    if (bars_.empty() || !plot.contains(position))
        return -1;
    const BarScale scale = ScaleFor(plot);
    const int count = static_cast<int>(bars_.size());
    if (scale.pixelsPerBar < 1) {
        const auto [first, last] = scale.BarsInColumn(position.x() - scale.left, count);
        return peaks_.Highest(first, last);
    }
    const int index = static_cast<int>(std::floor(scale.Slot(position.x() + 0.5)));
    return index >= 0 && index < count ? index : -1;
}

QRect DaysChart::BarRect(int index) const
{
    const auto [first, last] = VisibleBars();
    if (index < first || index > last || first < 0)
        return {};
    const QRect plot = PlotRect();
    const BarScale scale = ScaleFor(plot);
    QRect column;
    if (scale.pixelsPerBar < 1) {
        column = QRect(PixelHolding(scale.X(index + 0.5)), plot.top(), 1, plot.height());
    } else {
        const int left = PixelAt(scale.X(index));
        column = QRect(left, plot.top(), PixelAt(scale.X(index + 1)) - left, plot.height());
    }
    return column.intersected(plot);
}

std::vector<std::int64_t> DaysChart::ValueTicks() const
{
    return ::ValueTicks(HighestInView(), PlotRect().height(), QFontMetrics(font()).height());
}

DateLabels DaysChart::CurrentDateLabels() const
{
    return DateLabelsFor(CurrentScale());
}

DateLabels DaysChart::DateLabelsFor(const BarScale& scale) const
{
    const QFontMetrics metrics(font());
    const auto [first, last] = VisibleBars();
    DateAxisInput input;
    input.bars = bars_;
    input.breaks = breaks_;
    input.longestBar = longestBar_;
    input.firstBar = first;
    input.lastBar = last;
    input.scale = scale;
    input.roomLeft = kMargin / 2;
    input.roomRight = width() - kMargin / 2;
    input.textWidth = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    return LabelDates(input);
}

TimeUnit DaysChart::LabelUnit() const
{
    return CurrentDateLabels().unit;
}

std::vector<TimeLabel> DaysChart::TimeLabels() const
{
    return CurrentDateLabels().labels;
}

QRect DaysChart::LabelRect(const TimeLabel& label) const
{
    return LabelRectUnder(PlotRect(), label);
}

QRect DaysChart::LabelRectUnder(const QRect& plot, const TimeLabel& label) const
{
    return QRect(label.left, plot.bottom() + kTickLength + 3, label.width, QFontMetrics(font()).height());
}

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
        name = QString::fromStdString(FormatMonth(first));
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

void DaysChart::PaintBars(QPainter& painter, const QRect& plot, const BarScale& scale, std::int64_t top) const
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

    if (scale.pixelsPerBar < 1) {
        // Many bars to a pixel: each column shows the highest of its bars, and
        // columns of one height are filled together.
        const int count = static_cast<int>(bars_.size());
        int runLeft = plot.left();
        std::int64_t runValue = 0;
        for (int c = 0; c <= plot.width(); ++c) {
            std::int64_t value = 0;
            if (c < plot.width()) {
                const auto [first, last] = scale.BarsInColumn(c, count);
                value = ValueOf(peaks_.Highest(first, last));
            }
            const int x = plot.left() + c;
            if (c == plot.width() || heightOf(value) != heightOf(runValue)) {
                column(runLeft, x - runLeft, runValue, plain);
                runLeft = x;
                runValue = value;
            }
        }
        if (hovered_ >= 0)
            column(PixelHolding(scale.X(hovered_ + 0.5)), 1, ValueOf(hovered_), hover);
        // A selected bar one pixel wide would be lost: it is drawn wider.
        if (selected_ >= 0)
            column(PixelHolding(scale.X(selected_ + 0.5)) - 1, 3, ValueOf(selected_), accent);
        return;
    }

    const double gap = scale.pixelsPerBar >= 4 ? std::max(1.0, scale.pixelsPerBar * 0.2) : 0.0;
    const auto [first, last] = VisibleBars();
    for (int i = first; i <= last; ++i) {
        const int left = PixelAt(scale.X(i) + gap / 2);
        const int right = std::max(left + 1, PixelAt(scale.X(i + 1) - gap / 2));
        const QColor& colour = i == selected_ ? accent : i == hovered_ ? hover : plain;
        column(left, right - left, ValueOf(i), colour);
    }
}

void DaysChart::PaintBreaks(QPainter& painter, const QRect& plot, const BarScale& scale) const
{
    // One line to a pixel column however many breaks fall in it.
    const auto [first, last] = VisibleBars();
    for (auto it = std::lower_bound(breaks_.begin(), breaks_.end(), first); it != breaks_.end() && *it <= last;) {
        const int x = PixelAt(scale.X(*it));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        const int next = static_cast<int>(std::ceil(scale.Slot(x + 1.5)));
        it = std::lower_bound(it + 1, breaks_.end(), next);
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

    const QRect plot = PlotRect();
    const BarScale scale = ScaleFor(plot);
    const QFontMetrics metrics(font());
    const std::vector<std::int64_t> ticks = ::ValueTicks(HighestInView(), plot.height(), metrics.height());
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
    PaintBars(painter, plot, scale, top);
    painter.setPen(QPen(Mix(text, base, 0.55), 1, Qt::DashLine));
    PaintBreaks(painter, plot, scale);
    painter.restore();

    // The time axis: a base line, and ticks and labels under it.
    painter.setPen(Mix(text, base, 0.45));
    painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    for (const TimeLabel& label : DateLabelsFor(scale).labels) {
        painter.setPen(Mix(text, base, 0.45));
        painter.drawLine(label.tick, plot.bottom() + 2, label.tick, plot.bottom() + 1 + kTickLength);
        painter.setPen(label.afterBreak ? text : soft);
        painter.drawText(LabelRectUnder(plot, label), Qt::AlignCenter, label.text);
    }

    // The caption: the days in view.
    const auto [first, last] = VisibleBars();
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
        SetView(pressViewStart_ - (position.x() - pressPosition_.x()) / CurrentScale().pixelsPerBar, viewSpan_);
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
