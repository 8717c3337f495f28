#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "BarTotals.h"
#include "ClockZone.h"
#include "DaysTally.h"

class CountRunner;
class DaysChart;
class DaysModel;
class ErrorBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableView;
class QVBoxLayout;

// "Posts per Day": every day of the open export at a glance, as a bar chart
// for either period and as a table, counted as the buttons count (the day each
// date line names) or by the date and time of each line in a zone the person
// chooses. Choosing a day tells the main window; choosing another clock asks
// it for a new overview.
class PostsPerDayWindow : public QWidget {
    Q_OBJECT

public:
    // The chart's totals, in the order the totals box lists them.
    using Totals = ::Totals;

    // errorBox shows what goes wrong in this window's commands.
    explicit PostsPerDayWindow(ErrorBox& errorBox, QWidget* parent = nullptr);
    ~PostsPerDayWindow() override;

    // The size it opens in where the screen has room.
    QSize sizeHint() const override { return {840, 640}; }
    // The least size in which nothing of it scrolls.
    QSize WholeSize() const;

    // Shows overview, the days of the export named fileName, from the top, by
    // the clock chosen: as written from any overview, by a zone only from an
    // overview by that zone (until one comes, nothing).
    void ShowOverview(const QString& fileName, const DaysOverview& overview);

    // A word about the export itself that the note begins with (that it was
    // counted as plain text although its name says it is compressed), for the
    // overviews shown from now on; empty for none. Clear() drops it.
    void SetFileRemark(const QString& remark);

    // Shows nothing: no file's days rather than an older file's.
    void Clear();

    // Shows nothing but that the days of the export named fileName are being
    // counted, by the clock chosen, until ShowOverview shows them.
    void ShowCounting(const QString& fileName);

    // Shows the progress of runner's counts inside this window, where Escape
    // cancels a count that runs rather than closing the window.
    void ShowProgressOf(CountRunner& runner);

    // The clock the person chose: a zone, or none for the day each line names.
    std::optional<ClockZone> Zone() const;

    // What the person chose to count: every date line, or each post once.
    Counted What() const;

signals:
    // The person picked a day: its text and the day before, as the boxes want them.
    void DaySelected(const QString& day, const QString& previousDay);
    // The person chose a zone whose figures this window does not hold: it
    // shows none until an overview by that zone comes.
    void ZoneChosen(const std::optional<ClockZone>& zone);
    // The person chose to count what this window holds no figures of (date
    // lines or posts): it shows none until an overview of them comes.
    void WhatChosen(Counted what);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's steps, in the order it takes them.
    void BuildClockChoice();    // countedBox_, byNamedDay_, byZone_ and zoneBox_
    void BuildChartControls();  // the period, the totals, "Whole span" and "Copy as CSV"
    void BuildChartAndTable();
    void BuildNotes();          // note_, message_ and tableClock_; progress_'s place
    void LayOut();
    // The table's columns of one width: the widest one's, or a share of the table's.
    void EvenColumns();

    // The person chose to count by the day each line names, or by a zone.
    void ClockChosen();
    // The person chose to count date lines or posts.
    void CountedChosen();
    // A zone chosen from the zone box's list, or typed there.
    void ZoneBoxChanged();
    // "Copy as CSV": the figures shown, as the counter writes them.
    void CopyAsCsv();
    // Ctrl+C in the table: the rows selected there, the same way.
    void CopySelectedDays();
    void CopyDays(const std::vector<DayRow>& days);
    // "Whole span": the chart shows every bar.
    void ShowWholeSpan();
    // A click on the chart's bar index: a day selects its row, a week or a
    // month opens into its days.
    void BarClicked(int index);
    // The day of the table's row is picked: the chart marks it, the main
    // window is told.
    void PickDay(int row);

    std::optional<ClockZone> ZoneInBox() const;
    // "FILE: counting posts by ZONE ...", for the clock and the count chosen.
    QString CountingTitle() const;
    bool ShowChosenClock();
    void Show(const DaysOverview& overview, bool byClock);
    void ShowNothing(const QString& title);
    void FillChart();
    void FillNote();
    // The rows of the days the chart draws on its time axis; those before
    // and after are far outside the rest, and set apart.
    BarRange MainDays() const;
    // The days set apart, as the note names them; empty for none.
    QString SetApartDays() const;
    Totals ChosenTotals() const;

    ErrorBox& errorBox_;
    CountRunner* runner_ = nullptr;  // whose counts' progress is shown; none until ShowProgressOf
    QString fileName_;
    DaysOverview overview_;  // the last overview of fileName_, by whichever clock
    // The zone the box names, and the text it names it by: what the box goes
    // back to when a zone typed there is not known.
    std::optional<ClockZone> chosenZone_;
    QString chosenZoneText_;
    QString fileRemark_;  // said of the export before the note; may be empty
    // The rows of the table each bar of the chart stands for: [first, last].
    std::vector<std::pair<int, int>> barRows_;

    DaysModel* daysModel_;              // the table's rows
    QLabel* title_;                     // the file and its first and last day
    QComboBox* countedBox_;             // date lines or posts, in the order of Counted
    QRadioButton* byNamedDay_;          // count by the day each date line names
    QRadioButton* byZone_;              // count by date and time in zoneBox_'s zone
    QComboBox* zoneBox_;                // the zone, from a list or typed
    QRadioButton* midnightBars_;        // the chart shows 00.00 - 00.00
    QRadioButton* elevenBars_;          // the chart shows 23.00 - 23.00
    QComboBox* totalsBox_;              // bars by day, week or month
    QPushButton* wholeSpanButton_;      // "Whole span"
    QPushButton* copyButton_;           // "Copy as CSV"
    DaysChart* chart_;
    QSplitter* splitter_;               // the chart over the table
    QWidget* content_;                  // everything, in a scroll area
    QTableView* dayTable_;              // a row per day, both counts
    QLabel* note_;                      // below the table: the date lines and what was not counted
    QLabel* message_;                   // above the chart: what a command just did or could not do
    QLabel* tableClock_;                // above the table: the clock its first figures are by
    QVBoxLayout* progressPlace_;        // above the chart: the progress of a count, once shown
};
