#include "Unit4.h"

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
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "BarTotals.h"
#include "Calendar.h"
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

}  // namespace

TForm4::TForm4(ErrorBox& errorBox, QWidget* parent) : QWidget(parent, Qt::Window), errorBox_(errorBox)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("The Tallywick - Posts per Day"));
    // Only the main window's closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(sizeHint());
    PlaceOnScreen(this, QPoint(200, 60));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    DaysModel1 = new DaysModel(this);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);

    RadioButton3 = new QRadioButton(QStringLiteral("the day each Date line names (as the buttons do)"), this);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setChecked(true);
    RadioButton4 = new QRadioButton(QStringLiteral("the date and time, in zone"), this);
    RadioButton4->setObjectName(QStringLiteral("RadioButton4"));
    auto* countBy = new QButtonGroup(this);
    countBy->addButton(RadioButton3);
    countBy->addButton(RadioButton4);
    connect(RadioButton4, &QRadioButton::toggled, this, [this] { errorBox_.Run(this, [this] { RadioButton3Click(); }); });

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumContentsLength(18);
    ComboBox1->setAccessibleName(QStringLiteral("Time zone"));
    // On Linux a combo box is named by its text; its box says what it is.
    ComboBox1->lineEdit()->setAccessibleName(QStringLiteral("Time zone"));
    ComboBox1->setToolTip(QStringLiteral("A zone such as Europe/Amsterdam, UTC, or an offset such as +0100"));
    ComboBox1->addItem(LocalZoneEntry(), QStringLiteral("local"));
    ComboBox1->addItem(QStringLiteral("UTC"), QStringLiteral("UTC"));
    for (const char* zone : kCommonZones) {
        if (ClockZone::Find(zone))
            ComboBox1->addItem(QString::fromLatin1(zone), QString::fromLatin1(zone));
    }
    try {
        chosenZone_ = ZoneInBox();
    } catch (const UnusableZone&) {
        // A TZ that cannot be counted by: choosing the entry says why.
    }
    chosenZoneText_ = ComboBox1->currentText();
    // A zone from the list takes effect when chosen, a typed one on Enter or
    // on leaving the box.
    connect(ComboBox1, &QComboBox::activated, this, [this] { errorBox_.Run(this, [this] { ComboBox1Change(); }); });
    connect(ComboBox1->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { errorBox_.Run(this, [this] { ComboBox1Change(); }); });

    RadioButton1 = new QRadioButton(QStringLiteral("00.00 - 00.00"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("23.00 - 23.00"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto* periods = new QButtonGroup(this);
    periods->addButton(RadioButton1);
    periods->addButton(RadioButton2);
    connect(RadioButton1, &QRadioButton::toggled, this, [this] { errorBox_.Run(this, [this] { RadioButton1Click(); }); });

    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("By day"), QStringLiteral("By week"), QStringLiteral("By month")});
    ComboBox2->setAccessibleName(QStringLiteral("Chart totals"));
    connect(ComboBox2, &QComboBox::currentIndexChanged, this,
            [this] { errorBox_.Run(this, [this] { ComboBox2Change(); }); });

    Button2 = new QPushButton(QStringLiteral("Whole span"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, [this] { errorBox_.Run(this, [this] { Button2Click(); }); });

    Button1 = new QPushButton(QStringLiteral("Copy as CSV"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, [this] { errorBox_.Run(this, [this] { Button1Click(); }); });

    Chart1 = new DaysChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setMinimumHeight(160);
    connect(Chart1, &DaysChart::BarClicked, this,
            [this](int index) { errorBox_.Run(this, [this, index] { Chart1BarClick(index); }); });

    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(DaysModel1);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    // Whole headers, however narrow the window: it scrolls sideways instead.
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setAccessibleName(QStringLiteral("Posts per day table"));
    connect(StringGrid1, &QTableView::clicked, this,
            [this](const QModelIndex& index) { errorBox_.Run(this, [this, index] { SelectRow(index.row()); }); });
    connect(StringGrid1, &QTableView::activated, this,
            [this](const QModelIndex& index) { errorBox_.Run(this, [this, index] { SelectRow(index.row()); }); });

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    // Its line is there when empty too, so that a message does not move the chart.
    Label3->setMinimumHeight(Label3->fontMetrics().lineSpacing());

    // The clock of the table's first figures, named once above it.
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setTextFormat(Qt::PlainText);

    // Rows that stay narrow enough for a small screen at a large scale.
    auto* countByRows = new QGridLayout;
    countByRows->addWidget(new QLabel(QStringLiteral("Count by:"), this), 0, 0);
    countByRows->addWidget(RadioButton3, 0, 1, 1, 2);
    countByRows->addWidget(RadioButton4, 1, 1);
    countByRows->addWidget(ComboBox1, 1, 2);
    countByRows->setColumnStretch(3, 1);

    auto* chartRow = new QHBoxLayout;
    chartRow->addWidget(RadioButton1);
    chartRow->addWidget(RadioButton2);
    chartRow->addWidget(ComboBox2);
    chartRow->addWidget(Button2);
    chartRow->addStretch();
    chartRow->addWidget(Button1);

    Label3->setWordWrap(true);

    // On a screen too small for all of it, the window scrolls.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(Label1);
    layout->addLayout(countByRows);
    layout->addLayout(chartRow);
    layout->addWidget(Label3);
    layout->addWidget(Chart1, 3);
    layout->addWidget(Label4);
    layout->addWidget(StringGrid1, 2);
    layout->addWidget(Label2);
    // The chart and the table share what height there is, each kept to its
    // least; only below that does the window scroll.
    Chart1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    StringGrid1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    StringGrid1->setMinimumHeight(StringGrid1->verticalHeader()->defaultSectionSize() * 4);
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("ScrollBox1"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(content);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(scroller);
    Clear();
}

TForm4::~TForm4()
{
    // The box loses the focus as the window goes, and what it had typed must
    // not reach a window that is half gone.
    ComboBox1->lineEdit()->disconnect(this);
}

void TForm4::ShowOverview(const QString& fileName, const DaysOverview& overview)
{
    fileName_ = fileName;
    overview_ = overview;
    Label3->clear();
    ShowChosenClock();
}

void TForm4::SetFileRemark(const QString& remark)
{
    fileRemark_ = remark;
}

void TForm4::Clear()
{
    fileName_.clear();
    fileRemark_.clear();
    overview_ = DaysOverview{};
    ShowNothing(QStringLiteral("No export counted"));
}

std::optional<ClockZone> TForm4::Zone() const
{
    return RadioButton4->isChecked() ? chosenZone_ : std::nullopt;
}

std::optional<ClockZone> TForm4::ZoneInBox() const
{
    // A zone from the list is known by its item's data; anything else is typed.
    const int item = ComboBox1->findText(ComboBox1->currentText());
    const QString name = item >= 0 ? ComboBox1->itemData(item).toString() : ComboBox1->currentText().trimmed();
    return ClockZone::Find(name.toStdString());
}

TForm4::Totals TForm4::ChosenTotals() const
{
    return static_cast<Totals>(std::max(0, ComboBox2->currentIndex()));
}

// Shows the figures of the clock chosen; false when the overview in hand is by
// another zone, which has none of them, and nothing is shown.
bool TForm4::ShowChosenClock()
{
    const std::optional<ClockZone> zone = Zone();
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
    ShowNothing(fileName_.isEmpty() ? QStringLiteral("No export counted")
                                    : QStringLiteral("%1: counting by %2 ...")
                                          .arg(fileName_, QString::fromStdString(zone->Name())));
    return false;
}

void TForm4::Show(const DaysOverview& overview, bool byClock)
{
    DaysModel1->SetOverview(overview, byClock);
    const auto& days = overview.days;
    Label1->setText(days.empty() ? QStringLiteral("%1: no day found").arg(fileName_)
                                 : QStringLiteral("%1: %2 to %3").arg(fileName_, DayText(days.front().day),
                                                                       DayText(days.back().day)));
    Button1->setEnabled(true);
    Label4->setVisible(DaysModel1->ByClock());
    if (DaysModel1->ByClock())
        Label4->setText(QStringLiteral("By the clock in %1, then as written:")
                            .arg(QString::fromStdString(overview.zone->Name())));
    FillChart();
    FillNote();
    StringGrid1->scrollToTop();
}

void TForm4::ShowNothing(const QString& title)
{
    DaysModel1->SetOverview(DaysOverview{}, false);
    Label1->setText(title);
    Label2->clear();
    Button1->setEnabled(false);
    Label4->hide();
    FillChart();
}

void TForm4::FillChart()
{
    TotalledBars totalled = TotalBars(DaysModel1->Overview().days, ChosenTotals(),
                                      DaysModel1->ByClock() ? &DayRow::byClock : &DayRow::asWritten,
                                      RadioButton2->isChecked() ? &DayFigures::elevenToEleven
                                                                : &DayFigures::midnightToMidnight);
    barRows_ = std::move(totalled.rows);
    Chart1->SetBars(std::move(totalled.bars));
}

void TForm4::FillNote()
{
    const DaysOverview& overview = DaysModel1->Overview();
    const QString remark = fileRemark_.isEmpty() ? QString() : QStringLiteral("%1: %2.\n").arg(fileName_, fileRemark_);
    if (overview.dateLines == 0) {
        Label2->setText(fileName_.isEmpty()
                            ? QString()
                            : remark + QStringLiteral("No date lines: no line of this file starts with \"Date:\"."));
        return;
    }
    QString note = QStringLiteral("%1 date line(s).").arg(Number(overview.dateLines));
    const std::int64_t unmatched = overview.UnmatchedLines();
    if (unmatched == 0)
        note += QStringLiteral(" Each names a day as the buttons read it.");
    else
        note += QStringLiteral(" %1 name no day as the buttons read it and are not in the figures as written:%2")
                    .arg(Number(unmatched), GroupLines(overview.unmatched));
    if (DaysModel1->ByClock()) {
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
    Label2->setText(remark + note);
}

void TForm4::RadioButton1Click()
{
    FillChart();
}

void TForm4::RadioButton3Click()
{
    if (RadioButton4->isChecked() && !chosenZone_) {
        ComboBox1Change();
        return;
    }
    Label3->clear();
    if (!ShowChosenClock())
        emit ZoneChosen(Zone());
}

void TForm4::ComboBox1Change()
{
    const std::optional<ClockZone> typed = ZoneInBox();
    if (!typed) {
        // Told at once, and the figures stay with the name of their zone.
        Label3->setText(QStringLiteral("Unknown zone \"%1\": give UTC, an offset such as +0100, or a name such as "
                                       "Europe/Amsterdam.")
                            .arg(ComboBox1->currentText()));
        ComboBox1->setEditText(chosenZoneText_);
        ComboBox1->lineEdit()->selectAll();
        return;
    }
    // A typed zone is named as its figures name it: "+05:30" as "+0530".
    if (ComboBox1->findText(ComboBox1->currentText()) < 0)
        ComboBox1->setEditText(QString::fromStdString(typed->Name()));
    chosenZoneText_ = ComboBox1->currentText();
    const bool unchanged = RadioButton4->isChecked() && chosenZone_ && chosenZone_->Name() == typed->Name();
    chosenZone_ = typed;
    if (unchanged)
        return;
    Label3->clear();
    {
        // Choosing a zone is choosing to count by it.
        const QSignalBlocker quiet(RadioButton4);
        RadioButton4->setChecked(true);
    }
    if (!ShowChosenClock())
        emit ZoneChosen(chosenZone_);
}

void TForm4::ComboBox2Change()
{
    FillChart();
}

void TForm4::Button1Click()
{
    DaysOverview shown = DaysModel1->Overview();
    if (!DaysModel1->ByClock())
        shown.zone.reset();
    QApplication::clipboard()->setText(QString::fromStdString(DaysCsv(shown)));
    const std::size_t rows = shown.days.size();
    Label3->setText(rows == 1 ? QStringLiteral("1 day copied.")
                              : QStringLiteral("%1 days copied.").arg(Number(static_cast<std::int64_t>(rows))));
}

void TForm4::Button2Click()
{
    Chart1->ShowWholeSpan();
}

void TForm4::Chart1BarClick(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= barRows_.size())
        return;
    const auto [first, last] = barRows_[static_cast<std::size_t>(index)];
    if (ChosenTotals() == Totals::ByDay) {
        SelectRow(first);
        return;
    }
    // A week or a month opens into its days.
    ComboBox2->setCurrentIndex(static_cast<int>(Totals::ByDay));
    Chart1->ShowBars(first, last);
}

void TForm4::SelectRow(int row)
{
    const auto& rows = DaysModel1->Overview().days;
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return;
    StringGrid1->selectRow(row);
    if (ChosenTotals() == Totals::ByDay)
        Chart1->SetSelectedBar(row);
    const sys_days day = rows[static_cast<std::size_t>(row)].day;
    emit DaySelected(DayText(day), IsWritableDay(day - days(1)) ? DayText(day - days(1)) : QString());
}
