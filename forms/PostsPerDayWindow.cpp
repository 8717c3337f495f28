#include "PostsPerDayWindow.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "BarTotals.h"
#include "Calendar.h"
#include "CountProgress.h"
#include "CountRunner.h"
#include "DaysChart.h"
#include "DaysCsv.h"
#include "DaysModel.h"
#include "ErrorBox.h"
#include "PrintableText.h"
#include "WindowPlacement.h"

using namespace std::chrono;

namespace {

// Zones that many people count by, after the local zone and UTC; any other
// name of the zone database, or an offset, can be typed.
const char* const kCommonZones[] = {
    "Europe/London",  "Europe/Amsterdam",  "Europe/Berlin",  "Europe/Moscow",       "America/New_York",
    "America/Chicago", "America/Denver",   "America/Los_Angeles", "America/Sao_Paulo", "Asia/Kolkata",
    "Asia/Shanghai",  "Asia/Tokyo",        "Australia/Sydney",    "Pacific/Auckland",
};

// "Local (Europe/Amsterdam)": the zone the C library tells local time by, or,
// when TZ gives one that cannot be counted by, a word that choosing it shows why.
QString LocalZoneEntry()
{
    try {
        return QStringLiteral("Local (%1)").arg(QString::fromStdString(ClockZone::Local().Name()));
    } catch (const std::exception&) {
        return QStringLiteral("Local (unusable TZ)");
    }
}

QString DayText(sys_days day)
{
    return QString::fromStdString(FormatDay(day));
}

QString Number(std::int64_t value)
{
    return QString::fromStdString(ThousandsText(value));
}

// "10 with a weekday that does not fit the date, the first: Date: Thu Apr  2 ..."
QString GroupLines(const std::vector<LineGroup>& groups)
{
    QString text;
    for (const GroupReportLine& group : ReportOfGroups(groups)) {
        text += QStringLiteral("\n    %1 with %2, the first: %3")
                    .arg(Number(group.lines), QString::fromUtf8(group.shape.data(), qsizetype(group.shape.size())),
                         QString::fromStdString(group.first));
    }
    return text;
}

// A label that shows its text as it is, never as rich text.
QLabel* NewTextLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

PostsPerDayWindow::PostsPerDayWindow(ErrorBox& errorBox, QWidget* parent)
    : QWidget(parent, Qt::Window), errorBox_(errorBox)
{
    setObjectName(QStringLiteral("PostsPerDay"));
    setWindowTitle(QStringLiteral("The Tallywick - Posts per Day"));
    // Only the main window's closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(sizeHint());
    PlaceOnScreen(this, QPoint(200, 60));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (runner_ && runner_->Busy())
            runner_->CancelByPerson();
        else
            close();
    });

    daysModel_ = new DaysModel(this);

    title_ = NewTextLabel(QStringLiteral("Title"), this);
    BuildClockChoice();
    BuildChartControls();
    BuildChartAndTable();
    BuildNotes();
    LayOut();
    Clear();
}

void PostsPerDayWindow::BuildClockChoice()
{
    countedBox_ = new QComboBox(this);
    countedBox_->setObjectName(QStringLiteral("CountedBox"));
    countedBox_->addItems({QStringLiteral("Date lines, as the buttons count"), QStringLiteral("posts, one per message")});
    countedBox_->setAccessibleName(QStringLiteral("What to count"));
    countedBox_->setToolTip(QStringLiteral("Posts: each message once, by its own header's Date field; Date lines in "
                                           "bodies and copies of a Message-ID do not count"));
    connect(countedBox_, &QComboBox::currentIndexChanged, this,
            [this] { errorBox_.Run(this, [this] { CountedChosen(); }); });

    byNamedDay_ = new QRadioButton(QStringLiteral("the day each Date line names (as the buttons do)"), this);
    byNamedDay_->setObjectName(QStringLiteral("ByNamedDay"));
    byNamedDay_->setChecked(true);
    byZone_ = new QRadioButton(QStringLiteral("the date and time, in zone"), this);
    byZone_->setObjectName(QStringLiteral("ByZone"));
    auto* countBy = new QButtonGroup(this);
    countBy->addButton(byNamedDay_);
    countBy->addButton(byZone_);
    connect(byZone_, &QRadioButton::toggled, this, [this] { errorBox_.Run(this, [this] { ClockChosen(); }); });

    zoneBox_ = new QComboBox(this);
    zoneBox_->setObjectName(QStringLiteral("ZoneBox"));
    zoneBox_->setEditable(true);
    zoneBox_->setInsertPolicy(QComboBox::NoInsert);
    zoneBox_->setMinimumContentsLength(14);
    zoneBox_->setAccessibleName(QStringLiteral("Time zone"));
    // On Linux a combo box is named by its text; its box says what it is.
    zoneBox_->lineEdit()->setAccessibleName(QStringLiteral("Time zone"));
    zoneBox_->setToolTip(QStringLiteral("A zone such as Europe/Amsterdam, UTC, or an offset such as +0100"));
    zoneBox_->addItem(LocalZoneEntry(), QStringLiteral("local"));
    zoneBox_->addItem(QStringLiteral("UTC"), QStringLiteral("UTC"));
    for (const char* zone : kCommonZones) {
        if (ClockZone::Find(zone))
            zoneBox_->addItem(QString::fromLatin1(zone), QString::fromLatin1(zone));
    }
    try {
        chosenZone_ = ZoneInBox();
    } catch (const UnusableZone&) {
        // A TZ that cannot be counted by: choosing the entry says why.
    }
    chosenZoneText_ = zoneBox_->currentText();
    // A zone from the list takes effect when chosen, a typed one on Enter or
    // on leaving the box; passing through the box changes nothing.
    connect(zoneBox_, &QComboBox::activated, this, [this] { errorBox_.Run(this, [this] { ZoneBoxChanged(); }); });
    connect(zoneBox_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!zoneBox_->lineEdit()->isModified())
            return;
        zoneBox_->lineEdit()->setModified(false);
        errorBox_.Run(this, [this] { ZoneBoxChanged(); });
    });
}

void PostsPerDayWindow::BuildChartControls()
{
    midnightBars_ = new QRadioButton(QStringLiteral("00.00 - 00.00"), this);
    midnightBars_->setObjectName(QStringLiteral("MidnightBars"));
    midnightBars_->setChecked(true);
    elevenBars_ = new QRadioButton(QStringLiteral("23.00 - 23.00"), this);
    elevenBars_->setObjectName(QStringLiteral("ElevenBars"));
    auto* periods = new QButtonGroup(this);
    periods->addButton(midnightBars_);
    periods->addButton(elevenBars_);
    connect(midnightBars_, &QRadioButton::toggled, this, [this] { errorBox_.Run(this, [this] { FillChart(); }); });

    totalsBox_ = new QComboBox(this);
    totalsBox_->setObjectName(QStringLiteral("TotalsBox"));
    totalsBox_->addItems({QStringLiteral("By day"), QStringLiteral("By week"), QStringLiteral("By month")});
    totalsBox_->setAccessibleName(QStringLiteral("Chart totals"));
    connect(totalsBox_, &QComboBox::currentIndexChanged, this,
            [this] { errorBox_.Run(this, [this] { FillChart(); }); });

    wholeSpanButton_ = new QPushButton(QStringLiteral("Whole span"), this);
    wholeSpanButton_->setObjectName(QStringLiteral("WholeSpanButton"));
    connect(wholeSpanButton_, &QPushButton::clicked, this,
            [this] { errorBox_.Run(this, [this] { ShowWholeSpan(); }); });

    copyButton_ = new QPushButton(QStringLiteral("Copy as CSV"), this);
    copyButton_->setObjectName(QStringLiteral("CopyButton"));
    connect(copyButton_, &QPushButton::clicked, this, [this] { errorBox_.Run(this, [this] { CopyAsCsv(); }); });
}

void PostsPerDayWindow::BuildChartAndTable()
{
    chart_ = new DaysChart(this);
    chart_->setObjectName(QStringLiteral("Chart"));
    chart_->setMinimumHeight(120);
    connect(chart_, &DaysChart::BarClicked, this,
            [this](int index) { errorBox_.Run(this, [this, index] { BarClicked(index); }); });

    dayTable_ = new QTableView(this);
    dayTable_->setObjectName(QStringLiteral("DayTable"));
    dayTable_->setModel(daysModel_);
    dayTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dayTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab moves on out of the table, as out of any other part of the window.
    dayTable_->setTabKeyNavigation(false);
    dayTable_->installEventFilter(this);
    dayTable_->viewport()->installEventFilter(this);
    dayTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dayTable_->verticalHeader()->hide();
    // Columns of one width, set by EvenColumns.
    dayTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(daysModel_, &QAbstractItemModel::modelReset, this, &PostsPerDayWindow::EvenColumns);
    dayTable_->setAccessibleName(QStringLiteral("Posts per day table"));
    // A click picks a day; one with Shift or Ctrl only selects, for copying.
    connect(dayTable_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (QApplication::keyboardModifiers() == Qt::NoModifier)
            errorBox_.Run(this, [this, index] { PickDay(index.row()); });
    });
    connect(dayTable_, &QTableView::activated, this,
            [this](const QModelIndex& index) { errorBox_.Run(this, [this, index] { PickDay(index.row()); }); });
}

void PostsPerDayWindow::BuildNotes()
{
    note_ = NewTextLabel(QStringLiteral("Note"), this);
    note_->setWordWrap(true);
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    message_ = NewTextLabel(QStringLiteral("Message"), this);
    message_->setWordWrap(true);
    // Its line is there when empty too, so that a message does not move the chart.
    message_->setMinimumHeight(message_->fontMetrics().lineSpacing());

    // The clock of the table's first figures, named once above it.
    tableClock_ = NewTextLabel(QStringLiteral("TableClock"), this);
}

void PostsPerDayWindow::LayOut()
{
    // Rows that stay narrow enough for a small screen at a large scale:
    // Posts per Day opens whole beside the main window on 1920x1080 at 2.
    auto* byZoneRow = new QHBoxLayout;
    byZoneRow->addWidget(byZone_);
    byZoneRow->addWidget(zoneBox_);
    byZoneRow->addStretch();
    auto* periods = new QHBoxLayout;
    periods->addWidget(new QLabel(QStringLiteral("Chart:"), this));
    periods->addWidget(midnightBars_);
    periods->addWidget(elevenBars_);
    periods->addStretch();
    auto* chartCommands = new QHBoxLayout;
    chartCommands->addWidget(totalsBox_);
    chartCommands->addWidget(wholeSpanButton_);
    chartCommands->addStretch();
    chartCommands->addWidget(copyButton_);
    auto* countedRow = new QHBoxLayout;
    auto* countedLabel = new QLabel(QStringLiteral("&Count:"), this);
    countedLabel->setBuddy(countedBox_);
    countedRow->addWidget(countedLabel);
    countedRow->addWidget(countedBox_);
    countedRow->addStretch();
    auto* controls = new QVBoxLayout;
    controls->addLayout(countedRow);
    controls->addWidget(new QLabel(QStringLiteral("Count by:"), this));
    controls->addWidget(byNamedDay_);
    controls->addLayout(byZoneRow);
    controls->addLayout(periods);
    controls->addLayout(chartCommands);

    // The table under its clock, in the splitter's lower part.
    auto* tablePart = new QWidget(this);
    auto* tableLayout = new QVBoxLayout(tablePart);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(tableClock_);
    tableLayout->addWidget(dayTable_);
    dayTable_->setMinimumHeight(dayTable_->horizontalHeader()->sizeHint().height() +
                                dayTable_->verticalHeader()->defaultSectionSize() * 3);

    // The chart and the table share the height: a splitter that the person
    // moves, half each of what is more than their least at first.
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("ChartAndTable"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(chart_);
    splitter_->addWidget(tablePart);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);
    // It takes what height there is, none beyond its least asked for: the
    // window scrolls only where that least does not fit.
    splitter_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    splitter_->setMinimumHeight(splitter_->minimumSizeHint().height());

    // On a screen too small for all of it, the window scrolls.
    content_ = new QWidget;
    auto* layout = new QVBoxLayout(content_);
    layout->addWidget(title_);
    layout->addLayout(controls);
    layout->addWidget(message_);
    progressPlace_ = new QVBoxLayout;
    progressPlace_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(progressPlace_);
    layout->addWidget(splitter_, 1);
    layout->addWidget(note_);
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("Scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(content_);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(scroller);
    setMinimumSize(320, 240);
}

QSize PostsPerDayWindow::WholeSize() const
{
    // As narrow as it goes, where the note's lines wrap the most.
    const int width = content_->minimumSizeHint().width();
    return {width, content_->layout()->totalMinimumHeightForWidth(width)};
}

void PostsPerDayWindow::EvenColumns()
{
    // As wide as the widest needs, whole headers included, and as wide as
    // the table makes them: it scrolls sideways rather than cut a header.
    QHeaderView* header = dayTable_->horizontalHeader();
    const int columns = header->count();
    if (columns == 0)
        return;
    const QAbstractItemView* view = dayTable_;
    int widest = 0;
    for (int column = 0; column < columns; ++column)
        widest = std::max({widest, header->sectionSizeHint(column), view->sizeHintForColumn(column)});
    const int width = std::max(widest, dayTable_->viewport()->width() / columns);
    for (int column = 0; column < columns; ++column)
        header->resizeSection(column, width);
}

PostsPerDayWindow::~PostsPerDayWindow()
{
    // The box loses the focus as the window goes, and what it had typed must
    // not reach a window that is half gone.
    zoneBox_->lineEdit()->disconnect(this);
}

void PostsPerDayWindow::ShowOverview(const QString& fileName, const DaysOverview& overview)
{
    fileName_ = fileName;
    overview_ = overview;
    message_->clear();
    ShowChosenClock();
}

void PostsPerDayWindow::SetFileRemark(const QString& remark)
{
    fileRemark_ = remark;
}

void PostsPerDayWindow::Clear()
{
    fileName_.clear();
    fileRemark_.clear();
    overview_ = DaysOverview{};
    ShowNothing(QStringLiteral("No export counted"));
}

void PostsPerDayWindow::ShowProgressOf(CountRunner& runner)
{
    runner_ = &runner;
    progressPlace_->addWidget(new CountProgress(runner, this));
}

void PostsPerDayWindow::ShowCounting(const QString& fileName)
{
    fileName_ = fileName;
    fileRemark_.clear();
    overview_ = DaysOverview{};
    ShowNothing(CountingTitle());
}

QString PostsPerDayWindow::CountingTitle() const
{
    const std::optional<ClockZone> zone = Zone();
    const QString what = What() == Counted::Posts ? QStringLiteral("counting posts") : QStringLiteral("counting");
    return zone ? QStringLiteral("%1: %2 by %3 ...").arg(fileName_, what, QString::fromStdString(zone->Name()))
                : QStringLiteral("%1: %2 ...").arg(fileName_, what);
}

Counted PostsPerDayWindow::What() const
{
    return countedBox_->currentIndex() == 1 ? Counted::Posts : Counted::DateLines;
}

std::optional<ClockZone> PostsPerDayWindow::Zone() const
{
    return byZone_->isChecked() ? chosenZone_ : std::nullopt;
}

std::optional<ClockZone> PostsPerDayWindow::ZoneInBox() const
{
    // A zone from the list is known by its item's data; anything else is typed.
    const int item = zoneBox_->findText(zoneBox_->currentText());
    const QString name = item >= 0 ? zoneBox_->itemData(item).toString() : zoneBox_->currentText().trimmed();
    return ClockZone::Find(name.toStdString());
}

PostsPerDayWindow::Totals PostsPerDayWindow::ChosenTotals() const
{
    return static_cast<Totals>(std::max(0, totalsBox_->currentIndex()));
}

// Shows the figures of the clock chosen; false when the overview in hand is by
// another zone, which has none of them, and nothing is shown.
bool PostsPerDayWindow::ShowChosenClock()
{
    const std::optional<ClockZone> zone = Zone();
    if (overview_.counted != What()) {
        // Posts and date lines are counted apart: neither holds the other's figures.
        ShowNothing(fileName_.isEmpty() ? QStringLiteral("No export counted") : CountingTitle());
        return false;
    }
    if (!zone) {
        // Every overview holds the figures as written, though one by a zone
        // lists the days of its clock too.
        Show(overview_.zone ? AsWritten(overview_) : overview_, false);
        return true;
    }
    if (overview_.zone && overview_.zone->Name() == zone->Name()) {
        Show(overview_, true);
        return true;
    }
    ShowNothing(fileName_.isEmpty() ? QStringLiteral("No export counted") : CountingTitle());
    return false;
}

void PostsPerDayWindow::Show(const DaysOverview& overview, bool byClock)
{
    daysModel_->SetOverview(overview, byClock);
    const auto& days = overview.days;
    title_->setText(days.empty() ? QStringLiteral("%1: no day found").arg(fileName_)
                                 : QStringLiteral("%1: %2 to %3").arg(fileName_, DayText(days.front().day),
                                                                       DayText(days.back().day)));
    // Nothing to copy without a day.
    copyButton_->setEnabled(!days.empty());
    tableClock_->setVisible(daysModel_->ByClock());
    if (daysModel_->ByClock())
        tableClock_->setText(QStringLiteral("By the clock in %1, then as written:")
                            .arg(QString::fromStdString(overview.zone->Name())));
    FillChart();
    FillNote();
    dayTable_->scrollToTop();
}

void PostsPerDayWindow::ShowNothing(const QString& title)
{
    daysModel_->SetOverview(DaysOverview{}, false);
    title_->setText(title);
    note_->clear();
    // What was said of the figures shown goes with them.
    message_->clear();
    copyButton_->setEnabled(false);
    tableClock_->hide();
    FillChart();
}

void PostsPerDayWindow::FillChart()
{
    const auto& days = daysModel_->Overview().days;
    const auto figures = daysModel_->ByClock() ? &DayRow::byClock : &DayRow::asWritten;
    TotalledBars totalled = TotalBars(days, ChosenTotals(), figures,
                                      elevenBars_->isChecked() ? &DayFigures::elevenToEleven
                                                                : &DayFigures::midnightToMidnight);
    barRows_ = std::move(totalled.rows);
    // The days far outside the rest are those of the days' own figures,
    // whichever period and totals the chart shows.
    const BarRange main = MainDays();
    if (main.Empty())
        chart_->SetBars(std::move(totalled.bars), 0, -1);
    else
        chart_->SetBars(std::move(totalled.bars), DayNumberOf(days[std::size_t(main.first)].day),
                        DayNumberOf(days[std::size_t(main.last)].day));
}

BarRange PostsPerDayWindow::MainDays() const
{
    const TotalledBars days = TotalBars(daysModel_->Overview().days, Totals::ByDay,
                                        daysModel_->ByClock() ? &DayRow::byClock : &DayRow::asWritten,
                                        &DayFigures::midnightToMidnight);
    return TimeAxisBars(days.bars);
}

void PostsPerDayWindow::FillNote()
{
    const DaysOverview& overview = daysModel_->Overview();
    const QString remark = fileRemark_.isEmpty() ? QString() : QStringLiteral("%1: %2.\n").arg(fileName_, fileRemark_);
    const bool posts = overview.counted == Counted::Posts;
    if (overview.dateLines == 0) {
        note_->setText(fileName_.isEmpty() ? QString()
                       : posts ? remark + QStringLiteral("No posts with a Date field.")
                               : remark + QStringLiteral("No date lines: no line of this file starts with \"Date:\"."));
        return;
    }
    QString note = posts ? QStringLiteral("%1 post(s) with a Date field, each counted once by it.")
                               .arg(Number(overview.dateLines))
                         : QStringLiteral("%1 date line(s).").arg(Number(overview.dateLines));
    const std::int64_t unmatched = overview.UnmatchedLines();
    if (unmatched == 0)
        note += QStringLiteral(" Each names a day as the buttons read it.");
    else
        note += QStringLiteral(" %1 name no day as the buttons read it and are not in the figures as written:%2")
                    .arg(Number(unmatched), GroupLines(overview.unmatched));
    const QString apart = SetApartDays();
    if (!apart.isEmpty())
        note += QStringLiteral("\nSet apart at the ends of the chart, far from the rest: %1.").arg(apart);
    if (daysModel_->ByClock()) {
        const QString zone = QString::fromStdString(overview.zone->Name());
        const std::int64_t unreadable = overview.UnreadableLines();
        if (unreadable == 0)
            note += QStringLiteral("\nBy the clock in %1, every date line could be read.").arg(zone);
        else
            note += QStringLiteral("\nBy the clock in %1, %2 could not be read and are not in its figures:%3")
                        .arg(zone, Number(unreadable), GroupLines(overview.unreadable));
        if (overview.readAsUtc > 0)
            note += QStringLiteral("\n%1 written like Fri Apr  2 02:39:26 2004 carry no zone and were read as UTC.")
                        .arg(Number(overview.readAsUtc));
    }
    note_->setText(remark + note);
}

QString PostsPerDayWindow::SetApartDays() const
{
    const auto& days = daysModel_->Overview().days;
    const BarRange main = MainDays();
    if (main.Empty())
        return {};
    const auto figures = daysModel_->ByClock() ? &DayRow::byClock : &DayRow::asWritten;
    // "Mon, 01 Jan 1945 (1 post)", or "Sat, 01 Jan 1944 to Mon, 01 Jan 1945 (3 posts)".
    const auto named = [&](int first, int last) {
        std::int64_t posts = 0;
        for (int row = first; row <= last; ++row)
            posts += (days[std::size_t(row)].*figures).midnightToMidnight;
        const QString span = first == last ? DayText(days[std::size_t(first)].day)
                                           : QStringLiteral("%1 to %2").arg(DayText(days[std::size_t(first)].day),
                                                                            DayText(days[std::size_t(last)].day));
        return QStringLiteral("%1 (%2 %3)").arg(span, Number(posts), posts == 1 ? QStringLiteral("post")
                                                                                 : QStringLiteral("posts"));
    };
    QStringList apart;
    if (main.first > 0)
        apart << named(0, main.first - 1);
    if (main.last + 1 < static_cast<int>(days.size()))
        apart << named(main.last + 1, static_cast<int>(days.size()) - 1);
    return apart.join(QStringLiteral("; "));
}

void PostsPerDayWindow::ClockChosen()
{
    if (byZone_->isChecked() && !chosenZone_) {
        ZoneBoxChanged();
        return;
    }
    message_->clear();
    if (!ShowChosenClock())
        emit ZoneChosen(Zone());
}

void PostsPerDayWindow::CountedChosen()
{
    message_->clear();
    if (!ShowChosenClock())
        emit WhatChosen(What());
}

void PostsPerDayWindow::ZoneBoxChanged()
{
    const std::optional<ClockZone> typed = ZoneInBox();
    if (!typed) {
        // Told at once, in the counter's words, and the figures stay with the
        // name of their zone.
        QString told = QString::fromStdString(UnknownZoneMessage(zoneBox_->currentText().toStdString()));
        told[0] = told[0].toUpper();
        message_->setText(told + QLatin1Char('.'));
        zoneBox_->setEditText(chosenZoneText_);
        zoneBox_->lineEdit()->selectAll();
        return;
    }
    // A typed zone is named as its figures name it: "+05:30" as "+0530".
    if (zoneBox_->findText(zoneBox_->currentText()) < 0)
        zoneBox_->setEditText(QString::fromStdString(typed->Name()));
    chosenZoneText_ = zoneBox_->currentText();
    const bool unchanged = byZone_->isChecked() && chosenZone_ && chosenZone_->Name() == typed->Name();
    chosenZone_ = typed;
    if (unchanged)
        return;
    message_->clear();
    {
        // Choosing a zone is choosing to count by it.
        const QSignalBlocker quiet(byZone_);
        byZone_->setChecked(true);
    }
    if (!ShowChosenClock())
        emit ZoneChosen(chosenZone_);
}

void PostsPerDayWindow::CopyAsCsv()
{
    CopyDays(daysModel_->Overview().days);
}

void PostsPerDayWindow::CopySelectedDays()
{
    QModelIndexList rows = dayTable_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    const auto& days = daysModel_->Overview().days;
    std::vector<DayRow> selected;
    for (const QModelIndex& row : rows)
        selected.push_back(days[static_cast<std::size_t>(row.row())]);
    CopyDays(selected);
}

void PostsPerDayWindow::CopyDays(const std::vector<DayRow>& days)
{
    DaysOverview shown = daysModel_->Overview();
    shown.days = days;
    if (!daysModel_->ByClock())
        shown.zone.reset();
    QApplication::clipboard()->setText(QString::fromStdString(DaysCsv(shown)));
    const std::size_t rows = shown.days.size();
    message_->setText(rows == 1 ? QStringLiteral("1 day copied.")
                              : QStringLiteral("%1 days copied.").arg(Number(static_cast<std::int64_t>(rows))));
}

bool PostsPerDayWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dayTable_->viewport() && event->type() == QEvent::Resize)
        EvenColumns();
    // Ctrl+C in the table copies the rows selected, as Copy as CSV copies
    // them all, rather than one cell.
    if (watched == dayTable_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        errorBox_.Run(this, [this] { CopySelectedDays(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PostsPerDayWindow::ShowWholeSpan()
{
    chart_->ShowWholeSpan();
}

void PostsPerDayWindow::BarClicked(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= barRows_.size())
        return;
    const auto [first, last] = barRows_[static_cast<std::size_t>(index)];
    if (ChosenTotals() == Totals::ByDay) {
        if (first < daysModel_->rowCount())
            dayTable_->selectRow(first);
        PickDay(first);
        return;
    }
    // A week or a month opens into its days.
    totalsBox_->setCurrentIndex(static_cast<int>(Totals::ByDay));
    chart_->ShowBars(first, last);
}

void PostsPerDayWindow::PickDay(int row)
{
    const auto& rows = daysModel_->Overview().days;
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return;
    if (ChosenTotals() == Totals::ByDay)
        chart_->SetSelectedBar(row);
    const sys_days day = rows[static_cast<std::size_t>(row)].day;
    emit DaySelected(DayText(day), IsWritableDay(day - days(1)) ? DayText(day - days(1)) : QString());
}
