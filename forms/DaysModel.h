#pragma once

#include <QAbstractTableModel>

#include "DaysTally.h"

// The rows of a DaysOverview for a table view: the day and its figures. Counted
// by a clock, the clock's two figures come first (their headers name the zone
// only in their tool tips), then those as written, and a clock's figure that
// differs from the one as written stands out.
class DaysModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DaysModel(QObject* parent = nullptr);

    // byClock: show the clock's figures, which overview must hold (overview.zone).
    void SetOverview(const DaysOverview& overview, bool byClock);
    const DaysOverview& Overview() const { return overview_; }
    bool ByClock() const { return byClock_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    DaysOverview overview_;
    bool byClock_ = false;
};
