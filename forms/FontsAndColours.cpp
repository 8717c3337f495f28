/*
 * Sets fonts by family substitution and colours through each widget's own palette. System colours
 * are looked up at the moment of the call, so a widget keeps the colour it got until it is set
 * again.
 */
#include "FontsAndColours.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QWidget>

namespace {
void RegisterSubstitutes()
{
    QFont::insertSubstitution(kComicSans, QStringLiteral("Comic Neue"));
    QFont::insertSubstitution(kMsSansSerif, QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}
}  // namespace

QFont WindowFont(const QString& family, int pixelSize, bool bold)
{
    // A static local runs the registration once, on the first call; the comma expression only
    // supplies a value to initialise it with.
    static const bool registered = (RegisterSubstitutes(), true);
    Q_UNUSED(registered);
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void SetTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, colour);
    widget->setPalette(palette);
}

void SetTextColour(QWidget* widget, QPalette::ColorRole systemColour)
{
    SetTextColour(widget, QGuiApplication::palette().color(systemColour));
}

void SetBackground(QWidget* widget, QPalette::ColorRole systemColour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QGuiApplication::palette().color(systemColour));
    widget->setPalette(palette);
    // Without this a child widget would leave its background unpainted and the colour would not
    // show.
    widget->setAutoFillBackground(true);
}
