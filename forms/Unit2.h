#pragma once

#include <QDialog>

class QLabel;

// The warning that the "23.00 - 23.00" command shows modally when the
// previous-day box is empty. It has no command of its own: the person reads it
// and closes it.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

private:
    QLabel* Label1;  // "Please Enter"
    QLabel* Label2;  // "previous day's date"
};
