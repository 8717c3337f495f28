/*
 * Feeds a table view from its own copy of a DaysOverview: one row per day, and three columns, or
 * five when a clock's figures go in front of those as written. byClock_ settles what a column
 * number means, so columnCount, data and headerData must agree on it and change together. Cells
 * are worked out from overview_ on each request.
 */
#include "DaysModel.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include "Calendar.h"

DaysModel::DaysModel(QObject* parent) : QAbstractTableModel(parent) {}

void DaysModel::SetOverview(const DaysOverview& overview, bool byClock)
{
    // The number of columns can change along with the rows, so the whole model is reset and
    // attached views ask for everything again.
    beginResetModel();
    overview_ = overview;
    // Without a zone the clock's columns stay off even when asked for; headerData relies on this
    // when it dereferences overview_.zone.
    byClock_ = byClock && overview.zone.has_value();
    endResetModel();
}

int DaysModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(overview_.days.size());
}

int DaysModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (byClock_ ? 5 : 3);
}

QVariant DaysModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const DayRow& row = overview_.days[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    if (column == 0) {
        return role == Qt::DisplayRole ? QVariant(QString::fromStdString(FormatDay(row.day))) : QVariant();
    }
    // Columns 1 and 2: the figures shown first; 3 and 4: those as written.
    const bool clockColumn = byClock_ && column <= 2;
    const DayFigures& figures = clockColumn ? row.byClock : row.asWritten;
    const bool eleven = column == 2 || column == 4;
    const std::int64_t value = eleven ? figures.elevenToEleven : figures.midnightToMidnight;
    const std::int64_t written = eleven ? row.asWritten.elevenToEleven : row.asWritten.midnightToMidnight;
    // With 12 by the clock and 10 as written, the clock's cell is bold, tinted and has the tool
    // tip "As written: 10". Columns 3 and 4 are never marked.
    const bool differs = clockColumn && value != written;
    switch (role) {
    case Qt::DisplayRole:
        return QVariant::fromValue<qlonglong>(value);
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        if (differs) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::BackgroundRole:
        if (differs) {
            QColor tint = QGuiApplication::palette().color(QPalette::Highlight);
            // About a quarter opaque, so the cell's text stays readable over the highlight colour.
            tint.setAlpha(60);
            return QBrush(tint);
        }
        return {};
    case Qt::ToolTipRole:
        if (differs)
            return QStringLiteral("As written: %1").arg(written);
        return {};
    default:
        return {};
    }
}

QVariant DaysModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers come from the base class, which numbers them from 1.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QStringLiteral("Day");
    const QString period = section == 1 || section == 3 ? QStringLiteral("00.00 - 00.00") : QStringLiteral("23.00 - 23.00");
    if (!byClock_)
        return period;
    // The zone's name can be long: the window names it once above the table.
    if (section <= 2)
        return role == Qt::ToolTipRole ? QStringLiteral("%1 in %2").arg(period, QString::fromStdString(overview_.zone->Name()))
                                       : period;
    return QStringLiteral("%1 as written").arg(period);
}
