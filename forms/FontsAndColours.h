#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

// Font families as the windows name them. Neither is installed on Linux; the
// first WindowFont call maps "Comic Sans MS" to Comic Neue and "MS Sans Serif"
// to the platform's sans serif.
inline const QString kComicSans = QStringLiteral("Comic Sans MS");
inline const QString kMsSansSerif = QStringLiteral("MS Sans Serif");

// The windows' fixed text colours.
inline constexpr QColor kNavy{0, 0, 128};
inline constexpr QColor kBlue{0, 0, 255};
inline constexpr QColor kYellow{255, 255, 0};
inline constexpr QColor kWhite{255, 255, 255};

// The palette's stand-ins for the system colours the windows are drawn in.
// Qt has no colour for a window's border; styles draw frames in the mid tone.
inline constexpr QPalette::ColorRole kActiveBorder = QPalette::Mid;
inline constexpr QPalette::ColorRole kButtonFace = QPalette::Button;
inline constexpr QPalette::ColorRole kWindowBackground = QPalette::Base;
inline constexpr QPalette::ColorRole kWindowText = QPalette::Text;

// A font of family whose characters are pixelSize pixels high.
QFont WindowFont(const QString& family, int pixelSize, bool bold);

// Sets the colour widget writes its text in, whether it is a label, a box or a
// button: a fixed colour, or the colour a system role has in the application's palette.
void SetTextColour(QWidget* widget, const QColor& colour);
void SetTextColour(QWidget* widget, QPalette::ColorRole systemColour);

// Fills widget's background with the colour a system role has in the application's palette.
void SetBackground(QWidget* widget, QPalette::ColorRole systemColour);
