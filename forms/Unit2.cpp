#include "Unit2.h"

#include <QFrame>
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

    // Yellow on the button face cannot be read (1.07:1): the lines stand on a
    // navy face of their own, where it reads at 14.9:1.
    auto* face = new QFrame(this);
    face->setObjectName(QStringLiteral("Face"));
    face->setGeometry(4, 4, 189, 65);
    QPalette navy = face->palette();
    navy.setColor(QPalette::Window, kNavy);
    face->setPalette(navy);
    face->setAutoFillBackground(true);

    Label1 = WarningLine(QStringLiteral("Please Enter"), QRect(40, 8, 116, 27), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    Label2 = WarningLine(QStringLiteral("previous day's date"), QRect(8, 40, 181, 27), this);
    Label2->setObjectName(QStringLiteral("Label2"));
}
