#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "DaysOverview.h"

class QBarSet;
class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;

// The rows of a DaysOverview for a table view: day and both figures.
class TDaysModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TDaysModel(QObject* parent = nullptr);

    void setOverview(const DaysOverview& overview);
    const DaysOverview& overview() const { return overview_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    DaysOverview overview_;
};

// "Posts per Day": every day of the open export at a glance, as a bar chart
// for either period and as a table. Choosing a day tells the main window.
class TForm4 : public QWidget {
    Q_OBJECT

public:
    // The chart draws at most this many days, the latest; the table holds all.
    static constexpr int kMaxChartDays = 3660;

    explicit TForm4(QWidget* parent = nullptr);

    void showOverview(const QString& fileName, const DaysOverview& overview);

signals:
    // The user picked a day: its text and the day before, as the boxes want them.
    void daySelected(const QString& day, const QString& previousDay);

private:
    void RadioButtonClick();
    void Button1Click();
    void selectRow(int row);
    void barHovered(bool status, int index, QBarSet* set);
    void fillChart();

    TDaysModel* DaysModel1;
    QLabel* Label1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QChartView* Chart1;
    QChart* chart;
    QTableView* StringGrid1;
    QPushButton* Button1;
    QLabel* Label2;
    int chartFirstRow = 0;
};
