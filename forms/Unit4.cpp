#include "Unit4.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include "PrintableText.h"

namespace {

QString DayText(DayNumber day)
{
    return QString::fromLatin1(FormatDay(day));
}

}  // namespace

TDaysModel::TDaysModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDaysModel::setOverview(const DaysOverview& overview)
{
    beginResetModel();
    overview_ = overview;
    endResetModel();
}

int TDaysModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(overview_.days.size());
}

int TDaysModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TDaysModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const DayFigures& row = overview_.days[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return DayText(row.day);
    case 1:
        return QVariant::fromValue<qlonglong>(row.midnightToMidnight);
    default:
        return QVariant::fromValue<qlonglong>(row.elevenToEleven);
    }
}

QVariant TDaysModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const kHeaders[] = {"Day", "00.00 - 00.00", "23.00 - 23.00"};
    return QString::fromLatin1(kHeaders[section]);
}

TForm4::TForm4(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("Form4");
    setWindowTitle("The Tallywick - Posts per Day");
    // Only the main window's closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(760, 560);

    DaysModel1 = new TDaysModel(this);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");

    RadioButton1 = new QRadioButton("00.00 - 00.00", this);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setChecked(true);
    connect(RadioButton1, &QRadioButton::toggled, this, &TForm4::RadioButtonClick);

    RadioButton2 = new QRadioButton("23.00 - 23.00", this);
    RadioButton2->setObjectName("RadioButton2");

    chart = new QChart();
    chart->legend()->hide();
    Chart1 = new QChartView(chart, this);
    Chart1->setObjectName("Chart1");
    Chart1->setRenderHint(QPainter::Antialiasing);
    Chart1->setMinimumHeight(260);
    Chart1->setAccessibleName("Posts per day chart");

    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setModel(DaysModel1);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGrid1->setAccessibleName("Posts per day table");
    connect(StringGrid1, &QTableView::clicked, this, [this](const QModelIndex& index) { selectRow(index.row()); });
    connect(StringGrid1, &QTableView::activated, this, [this](const QModelIndex& index) { selectRow(index.row()); });

    Button1 = new QPushButton("Copy as CSV", this);
    Button1->setObjectName("Button1");
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);

    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    Label2->setWordWrap(true);
    Label2->setTextFormat(Qt::PlainText);

    auto* periods = new QHBoxLayout;
    periods->addWidget(RadioButton1);
    periods->addWidget(RadioButton2);
    periods->addStretch();
    periods->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(periods);
    layout->addWidget(Chart1, 3);
    layout->addWidget(StringGrid1, 2);
    layout->addWidget(Label2);
}

void TForm4::showOverview(const QString& fileName, const DaysOverview& overview)
{
    DaysModel1->setOverview(overview);
    const auto& days = overview.days;
    Label1->setText(days.empty() ? QString("%1: no day found").arg(fileName)
                                 : QString("%1: %2 to %3").arg(fileName, DayText(days.front().day),
                                                                DayText(days.back().day)));
    if (overview.unmatchedLines == 0) {
        Label2->setText("Every date line matches a day.");
    } else {
        Label2->setText(
            QString("%1 date line(s) match no day and are not in these figures; the first begins: %2")
                .arg(overview.unmatchedLines)
                .arg(QString::fromStdString(PrintableText(overview.firstUnmatched))));
    }
    fillChart();
}

void TForm4::fillChart()
{
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);  // hands the axis back to us
        delete axis;
    }

    const auto& days = DaysModel1->overview().days;
    const bool eleven = RadioButton2->isChecked();
    chartFirstRow = days.size() > kMaxChartDays ? static_cast<int>(days.size()) - kMaxChartDays : 0;

    auto* set = new QBarSet(eleven ? "23.00 - 23.00" : "00.00 - 00.00");
    QStringList categories;
    qint64 highest = 0;
    for (std::size_t i = static_cast<std::size_t>(chartFirstRow); i < days.size(); ++i) {
        const qint64 value = eleven ? days[i].elevenToEleven : days[i].midnightToMidnight;
        set->append(static_cast<qreal>(value));
        categories << DayText(days[i].day).mid(5, 6);
        highest = std::max(highest, value);
    }
    auto* series = new QBarSeries;
    series->append(set);
    series->setBarWidth(0.9);
    chart->addSeries(series);
    connect(series, &QBarSeries::hovered, this, &TForm4::barHovered);
    connect(series, &QBarSeries::clicked, this, [this](int index, QBarSet*) { selectRow(chartFirstRow + index); });

    auto* daysAxis = new QBarCategoryAxis;
    daysAxis->append(categories);
    // Beyond two weeks the labels would be cut to nothing; hovering over a bar
    // names its day, and the title gives the range.
    daysAxis->setLabelsVisible(categories.size() <= 14);
    chart->addAxis(daysAxis, Qt::AlignBottom);
    series->attachAxis(daysAxis);

    auto* postsAxis = new QValueAxis;
    postsAxis->setLabelFormat("%d");
    postsAxis->setRange(0, static_cast<qreal>(std::max<qint64>(highest, 1)));
    postsAxis->applyNiceNumbers();
    chart->addAxis(postsAxis, Qt::AlignLeft);
    series->attachAxis(postsAxis);

    QString title = days.empty() ? QString("Posts per day")
                                 : QString("Posts per day, %1 to %2")
                                       .arg(DayText(days[static_cast<std::size_t>(chartFirstRow)].day),
                                            DayText(days.back().day));
    if (chartFirstRow > 0)
        title += QString(" (the last %1 days; the table has them all)").arg(kMaxChartDays);
    chart->setTitle(title);
}

void TForm4::RadioButtonClick()
{
    fillChart();
}

void TForm4::Button1Click()
{
    QApplication::clipboard()->setText(QString::fromLatin1(DaysOverviewCsv(DaysModel1->overview())));
}

void TForm4::selectRow(int row)
{
    const auto& days = DaysModel1->overview().days;
    if (row < 0 || static_cast<std::size_t>(row) >= days.size())
        return;
    StringGrid1->selectRow(row);
    const DayNumber day = days[static_cast<std::size_t>(row)].day;
    emit daySelected(DayText(day), IsWritableDay(day - 1) ? DayText(day - 1) : QString());
}

void TForm4::barHovered(bool status, int index, QBarSet* set)
{
    if (!status) {
        QToolTip::hideText();
        return;
    }
    const DayFigures& row = DaysModel1->overview().days[static_cast<std::size_t>(chartFirstRow + index)];
    QToolTip::showText(QCursor::pos(), QString("%1: %2").arg(DayText(row.day)).arg(set->at(index)), Chart1);
}
