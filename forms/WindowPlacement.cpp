#include "WindowPlacement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {

// The title bar and borders that the window manager adds, which are known
// only once a window has been shown: a generous guess before that.
QMargins Frame(const QWidget* window)
{
    if (window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    }
    return {8, 40, 8, 8};
}

}  // namespace

void FitOnScreen(QWidget* window, const QScreen* screen)
{
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = Frame(window);
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    if (window->minimumSize() != window->maximumSize() &&
        (window->width() > room.width() || window->height() > room.height()))
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
}

void PlaceOnScreen(QWidget* window, const QPoint& preferred)
{
    QScreen* screen = QGuiApplication::screenAt(preferred);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(preferred);
        return;
    }
    FitOnScreen(window, screen);
    const QRect area = screen->availableGeometry();
    const QMargins frame = Frame(window);
    // A window's position is that of its frame's top left corner.
    const int outerWidth = window->width() + frame.left() + frame.right();
    const int outerHeight = window->height() + frame.top() + frame.bottom();
    const int x = std::clamp(preferred.x(), area.left(), std::max(area.left(), area.right() + 1 - outerWidth));
    const int y = std::clamp(preferred.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outerHeight));
    window->move(x, y);
}
