#pragma once

#include <cstdint>
#include <optional>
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
// thousand years. Time is drawn as time: equal spans take equal room, each bar
// stands over the days it totals, and a silence is an empty stretch. Dates far
// outside the rest (TimeAxisBars) are set apart in a strip at either end of
// the axis, drawn side by side there and named under it. When several bars
// share a pixel column the column shows the highest of them, so that no busy
// day disappears.
// The wheel zooms around the cursor, dragging pans, a double-click or Home
// shows the whole span; +, -, Up and Down zoom, Left, Right, Page Up and
// Page Down pan. A scroll bar under the plot shows and moves the part in view.
class DaysChart : public QWidget {
    Q_OBJECT

public:
    // The view never narrows to fewer days than this many of the longest bar's.
    static constexpr int kFewestBarsInView = 7;

    // Which end of the axis a strip of dates set apart stands at.
    enum class End { Before, After };

    explicit DaysChart(QWidget* parent = nullptr);

    // Replaces the bars (in date order, never overlapping), clears the
    // selection and shows the whole span. The bars that end before mainFirst
    // or begin after mainLast (days) are set apart; without them, those
    // TimeAxisBars sets apart.
    void SetBars(std::vector<ChartBar> bars);
    void SetBars(std::vector<ChartBar> bars, std::int32_t mainFirst, std::int32_t mainLast);
    const std::vector<ChartBar>& Bars() const { return bars_; }
    // The bars on the time axis; the others are set apart.
    BarRange MainBars() const { return main_; }

    // Draws bar index highlighted, panning it into view if it is out of view;
    // -1 for none.
    void SetSelectedBar(int index);
    int SelectedBar() const { return selected_; }

    void ShowWholeSpan();
    // Shows the days of bars first..last (widened to the fewest days shown).
    void ShowBars(int first, int last);
    // The bars of the time axis in view, [first, last] by index; {-1, -1} when none is.
    std::pair<int, int> VisibleBars() const;

    // The bar a click at position picks: the bar whose days the pixel at
    // position shows, or of the bars whose days share its pixel column, the
    // highest; in a strip, the bar whose place holds it; -1 elsewhere, a
    // silence included.
    int BarAt(const QPoint& position) const;
    // The part of the plot (or strip) that stands for bar index, as high as
    // the plot: the pixels of its days, or the pixel column its centre falls in
    // when it is narrower than a pixel (where a click picks it unless a higher
    // bar shares the column); empty when the bar is out of view.
    QRect BarRect(int index) const;
    // The area the bars of the time axis are drawn in.
    QRect PlotRect() const;
    // The strip of the dates set apart at end; empty without them.
    QRect StripRect(End end) const;
    // What the strip at end says under it: "1945", "1945\u20131960"; empty without one.
    QString StripText(End end) const;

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
    // The view: viewSpan_ days from viewStart_, kept inside spanStart_..spanEnd_.
    void SetView(double start, double span);
    void ZoomAround(double factor, double x);
    void PanBy(double days);
    void SyncScrollBar();
    void ShowToolTipAt(const QPoint& position);
    void PlaceScrollBar();

    // Days to pixels for the view and size of the moment, on plot.
    TimeScale CurrentScale() const;
    TimeScale ScaleFor(const QRect& plot) const;
    DateLabels DateLabelsFor(const TimeScale& scale) const;
    QRect LabelRectUnder(const QRect& plot, const TimeLabel& label) const;
    int StripWidth(End end) const;  // 0 without the strip
    BarRange StripBars(End end) const;
    // Where bars are narrower than a pixel (BarsNarrowerThanAPixel), the
    // bars of the time axis that the pixel column column of the plot (0 at
    // its left edge) shows: [first, last).
    std::pair<int, int> BarsInColumn(const TimeScale& scale, int column) const;
    bool BarsNarrowerThanAPixel(const TimeScale& scale) const;
    double FewestDaysInView() const;
    std::int64_t HighestInView() const;
    std::int64_t ValueOf(int index) const;  // 0 for -1
    void PaintBars(QPainter& painter, const QRect& plot, const TimeScale& scale, std::int64_t top) const;
    void PaintStrip(QPainter& painter, End end, const QRect& plot, std::int64_t top) const;

    std::vector<ChartBar> bars_;
    BarPeaks peaks_;                // over bars_
    BarRange main_;                 // the bars of the time axis; those before and after are set apart
    std::int64_t highest_ = 0;      // the highest value of all bars
    int longestBar_ = 1;            // in days, of all bars
    double spanStart_ = 0;          // the days the view may show: the main bars' days, widened to
    double spanEnd_ = 0;            // at least FewestDaysInView()
    double viewStart_ = 0;          // in days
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
