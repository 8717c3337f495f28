#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;
class QScrollBar;

struct ChartBar {
    std::int32_t firstDay;  // days since 1 Jan 1970 (std::chrono::sys_days), from 1 Jan 0000 to 31 Dec 9999
    std::int32_t lastDay;   // the bar covers firstDay..lastDay: one day, a week (Mon..Sun) or a month
    std::int64_t value;     // posts, >= 0
};

// The date labels under the bars step by one of these, the finest whose labels fit.
enum class TimeUnit { Days, Weeks, Months, Years };

struct TimeLabel {
    QRect rect;       // where the text is drawn, in the widget
    int tick;         // the x of its tick mark under the plot
    QString text;     // "06 Apr", "Apr" ("2002" at January), "2001"
    bool afterBreak;  // names the first bar after a stretch the chart leaves out, with its year
};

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

    // "Fri, 06 Apr 2001: 42 posts", "Week of Mon, 02 Apr 2001: 1 post", "Apr 2001: 1,200 posts".
    QString BarText(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click (pressed and released without dragging) on the bar, or in the plot above it.
    void BarClicked(int index);
    // What VisibleBars() gives has changed.
    void VisibleBarsChanged(int first, int last);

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
    // Slots to pixels for the view and size of the moment.
    struct Mapping {
        QRect plot;
        double start;         // the slot at the plot's left edge
        double pixelsPerBar;  // > 0

        double X(double slot) const { return plot.left() + (slot - start) * pixelsPerBar; }
        double Slot(double x) const { return start + (x - plot.left()) / pixelsPerBar; }
    };

    // The view: viewSpan_ slots from viewStart_, kept inside 0..bars_.size().
    void SetView(double start, double span);
    void ZoomAround(double factor, double x);
    void PanBy(double shift);  // in slots
    void SyncScrollBar();
    void ShowToolTipAt(const QPoint& position);
    void PlaceScrollBar();

    Mapping CurrentMapping() const;
    // The bars whose centres fall in the plot's pixel column column (0 at its
    // left edge), [first, last); used when bars are narrower than a pixel.
    std::pair<int, int> ColumnBars(const Mapping& mapping, int column) const;
    // The highest bar of first..last-1 (the first of equals); -1 when the range is empty.
    int HighestBar(int first, int last) const;
    // Of bars a and b (-1 for none), the higher, or the earlier of equals; ties go
    // to the earlier bar so that a column's click and tooltip name the same bar.
    int Higher(int a, int b) const;
    int PeakNode(int node) const;  // the bar that node of peaks_ stands for
    std::int64_t HighestInView() const;
    // 0 and steps of 1, 2 or 5 times a power of ten up to the first at or above
    // highest (at least 1), as many as leave room for their labels in plotHeight.
    std::vector<std::int64_t> TicksFor(std::int64_t highest, int plotHeight) const;
    // The step of the date labels, as an index into the steps from finest to coarsest.
    int ChosenScale(const Mapping& mapping) const;
    bool BreakBefore(int index) const;
    void PaintBars(QPainter& painter, const Mapping& mapping, std::int64_t top) const;

    std::vector<ChartBar> bars_;
    // A max tree over the bars' values: node k (1 <= k < n) holds the index
    // of the highest bar under it, node n + i is bar i itself.
    std::vector<std::int32_t> peaks_;
    // Every index i > 0 whose bar does not begin the day after bar i - 1 ends, ascending.
    std::vector<int> breaks_;
    std::int64_t highest_ = 0;  // the highest value of all bars
    int longestBar_ = 1;        // in days, of all bars
    double viewStart_ = 0;      // in slots; one slot per bar
    double viewSpan_ = 0;
    int selected_ = -1;
    int hovered_ = -1;
    std::pair<int, int> reportedView_{-1, -1};  // what VisibleBarsChanged last said

    bool pressed_ = false;   // the left button went down on the chart and is still down
    bool dragging_ = false;  // ... and has moved far enough to pan rather than click
    QPoint pressPosition_;
    double pressViewStart_ = 0;
    bool syncingScrollBar_ = false;  // the scroll bar is being set from the view, not by the user

    QScrollBar* ScrollBar1;
};
