#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QRect>
#include <QString>
#include <QWidget>

#include "BarPeaks.h"
#include "ChartBar.h"
#include "DateAxis.h"

class QPainter;
class QScrollBar;

// A bar chart of posts over time, painted for any span from a week to ten
// thousand years. Bars stand side by side in slots of equal width; where a bar
// does not begin the day after its predecessor ends, a dashed line marks the
// break instead of empty years. When several bars share a pixel column the
// column shows the highest of them, so that no busy day disappears.
// The wheel zooms around the cursor, dragging pans, a double-click or Home
// shows the whole span; +, -, Up and Down zoom, Left, Right, Page Up and
// Page Down pan. A scroll bar under the plot shows and moves the part in view.
class DaysChart : public QWidget {
    Q_OBJECT

public:
    // The view never narrows to fewer bars than this.
    static constexpr int kFewestBarsInView = 7;

    explicit DaysChart(QWidget* parent = nullptr);

    // Replaces the bars (in date order, never overlapping), clears the
    // selection and shows the whole span.
    void SetBars(std::vector<ChartBar> bars);
    const std::vector<ChartBar>& Bars() const { return bars_; }

    // Draws bar index highlighted, panning it into view if it is out of view;
    // -1 for none.
    void SetSelectedBar(int index);
    int SelectedBar() const { return selected_; }

    void ShowWholeSpan();
    // Shows bars first..last (widened to kFewestBarsInView, kept in range).
    void ShowBars(int first, int last);
    // The bars in view, [first, last] by index; {-1, -1} without bars.
    std::pair<int, int> VisibleBars() const;

    // The bar a click at position picks: the bar whose slot holds it, or the
    // highest of the bars that share its pixel column; -1 outside the plot.
    int BarAt(const QPoint& position) const;
    // The part of the plot that stands for bar index, as high as the plot: its
    // slot, or the pixel column its centre falls in when bars are narrower than
    // a pixel (where a click picks it unless a higher bar shares the column);
    // empty when the bar is out of view.
    QRect BarRect(int index) const;
    // The area the bars are drawn in.
    QRect PlotRect() const;

    // What the axes show for the current view: the value ticks from 0 up,
    // and the date labels with the unit they step by.
    std::vector<std::int64_t> ValueTicks() const;
    TimeUnit LabelUnit() const;
    std::vector<TimeLabel> TimeLabels() const;
    // Where label's text is drawn.
    QRect LabelRect(const TimeLabel& label) const;

    // "Fri, 06 Apr 2001: 42 posts", "Week of Mon, 02 Apr 2001: 1 post", "Apr 2001: 1,200 posts".
    QString BarText(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click (pressed and released without dragging) on the bar, or in the plot above it.
    void BarClicked(int index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The view: viewSpan_ slots from viewStart_, kept inside 0..bars_.size().
    void SetView(double start, double span);
    void ZoomAround(double factor, double x);
    void PanBy(double shift);  // in slots
    void SyncScrollBar();
    void ShowToolTipAt(const QPoint& position);
    void PlaceScrollBar();

    // Slots to pixels for the view and size of the moment, on plot.
    BarScale CurrentScale() const;
    BarScale ScaleFor(const QRect& plot) const;
    DateLabels CurrentDateLabels() const;
    DateLabels DateLabelsFor(const BarScale& scale) const;
    QRect LabelRectUnder(const QRect& plot, const TimeLabel& label) const;
    std::int64_t HighestInView() const;
    std::int64_t ValueOf(int index) const;  // 0 for -1
    void PaintBars(QPainter& painter, const QRect& plot, const BarScale& scale, std::int64_t top) const;
    void PaintBreaks(QPainter& painter, const QRect& plot, const BarScale& scale) const;

    std::vector<ChartBar> bars_;
    BarPeaks peaks_;                // over bars_
    std::vector<int> breaks_;       // BarBreaks(bars_)
    std::int64_t highest_ = 0;      // the highest value of all bars
    int longestBar_ = 1;            // in days, of all bars
    double viewStart_ = 0;          // in slots; one slot per bar
    double viewSpan_ = 0;
    int selected_ = -1;
    int hovered_ = -1;

    bool pressed_ = false;   // the left button went down on the chart and is still down
    bool dragging_ = false;  // ... and has moved far enough to pan rather than click
    QPoint pressPosition_;
    double pressViewStart_ = 0;
    bool syncingScrollBar_ = false;  // the scroll bar is being set from the view, not by the user

    QScrollBar* scrollBar_;  // the days in view, under the plot
};
