#pragma once

#include <span>

#include <QMargins>
#include <QRect>
#include <QSize>

class QPoint;
class QScreen;
class QWidget;

// Where the program's windows open, as pure functions of the screens and the
// windows' sizes, and the same applied to widgets.
//
// Every rectangle and size of the pure functions is a window's outer one,
// frame and title bar included, in device-independent pixels: at a scale
// factor of 2 a 1920x1080 screen has 960x540 of them. screens are the
// screens' available areas (without their panels), the primary one first.

// A window that wants outer rectangle wanted: on the screen that holds
// wanted's top left corner (else the primary), made no larger than that
// screen's area and no smaller than least, and moved as little as it takes to
// lie wholly on it; where it is larger still, its top left corner stays on it.
QRect PlaceAt(std::span<const QRect> screens, const QRect& wanted, const QSize& least);

// A window beside next (outer rectangle), on next's screen and never over it,
// on the side that gives it the most room, level with next where the screen
// allows: in its preferred size or smaller where that side has less, and of
// the sides where it keeps its whole size (all of it shows without scrolling)
// one of those; failing that, a side where it keeps three fifths of its
// preferred width and half its height; failing that, any side where it has
// least. Where no side has room even for least, it stands over next, at next's
// place, in its preferred size as PlaceAt makes it fit.
QRect PlaceBeside(std::span<const QRect> screens, const QRect& next, const QSize& preferred, const QSize& whole,
                  const QSize& least);

// Puts window where the program places it, preferred being its top left
// corner, as PlaceAt would; a window of a fixed size keeps it.
void PlaceOnScreen(QWidget* window, const QPoint& preferred);

// Makes a resizable window no larger than the available area of screen, and
// no smaller than it needs to be; where it then stands is left to the window.
void FitOnScreen(QWidget* window, const QScreen* screen);

// Puts window beside the window next as PlaceBeside would, preferred and whole
// being sizes of its client area (whole: the least in which nothing of it
// scrolls).
void PlaceBeside(QWidget* window, const QWidget* next, const QSize& preferred, const QSize& whole);
