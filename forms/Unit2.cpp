#include "Unit2.h"

#include <QLabel>

#include "FontsAndColours.h"
#include "WindowPlacement.h"

namespace {
QLabel* WarningLine(const QString& text, const QRect& geometry, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setFont(WindowFont(kComicSans, 19, true));
    SetTextColour(label, kYellow);
    return label;
}
}  // namespace

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Warning!!"));
    // Only the main window's closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(WindowFont(kMsSansSerif, 11, false));
    SetTextColour(this, kWhite);
    SetBackground(this, kButtonFace);
    resize(197, 73);
    PlaceOnScreen(this, QPoint(319, 124));

    Label1 = WarningLine(QStringLiteral("Please Enter"), QRect(40, 8, 116, 27), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    Label2 = WarningLine(QStringLiteral("previous day's date"), QRect(8, 40, 181, 27), this);
    Label2->setObjectName(QStringLiteral("Label2"));
}
