#pragma once

class QPoint;
class QScreen;
class QSize;
class QWidget;

// Puts a window where the program places it, preferred (the top left corner,
// in the desktop's device-independent pixels), where the window fits there
// wholly on the screen that holds that point; otherwise as near as it fits
// inside the screen's available area, and a resizable window is made smaller
// where it is larger than that area. At a scale factor of 2 a screen has half
// as many such pixels, so positions that suit one screen may not suit another.
void PlaceOnScreen(QWidget* window, const QPoint& preferred);

// Makes a resizable window no larger than the available area of screen, and
// no smaller than it needs to be; where it then stands is left to the window.
void FitOnScreen(QWidget* window, const QScreen* screen);

// Puts window beside the window next to, on its screen and not over it: on the
// side with the most room, in its preferred size or smaller where that side
// has less, at least three fifths of its width and half its height where a
// side has that much room, else smaller still, as small as its minimum size;
// only where no side has room even for that, over next to as PlaceOnScreen
// would at next to's own place, the window then being made to fit the screen.
void PlaceBeside(QWidget* window, const QWidget* next, const QSize& preferred);
