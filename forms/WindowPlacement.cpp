#include "WindowPlacement.h"

#include <algorithm>
#include <utility>

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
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

void PlaceBeside(QWidget* window, const QWidget* next, const QSize& preferred)
{
    const QScreen* screen = next->screen();
    if (!screen) {
        PlaceOnScreen(window, next->pos());
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect taken = next->frameGeometry();
    const QMargins frame = Frame(window);
    const QSize least(preferred.width() * 3 / 5, preferred.height() / 2);
    constexpr int kGap = 8;
    enum class Side { Right, Left, Below, Above };
    const std::pair<Side, QRect> sides[] = {
        {Side::Right, QRect(QPoint(taken.right() + 1 + kGap, area.top()), area.bottomRight())},
        {Side::Left, QRect(area.topLeft(), QPoint(taken.left() - 1 - kGap, area.bottom()))},
        {Side::Below, QRect(QPoint(area.left(), taken.bottom() + 1 + kGap), area.bottomRight())},
        {Side::Above, QRect(area.topLeft(), QPoint(area.right(), taken.top() - 1 - kGap))},
    };
    // The side where the window is largest, among those where it keeps the
    // least size if any does, else among those where it fits at all: a small
    // window that scrolls beats one that hides the boxes it was opened from.
    const std::pair<Side, QRect>* best = nullptr;
    QSize bestSize;
    bool bestRoomy = false;
    for (const auto& side : sides) {
        const QSize room(side.second.width() - frame.left() - frame.right(),
                         side.second.height() - frame.top() - frame.bottom());
        const QSize size = preferred.boundedTo(room).expandedTo(window->minimumSize());
        if (size.width() > room.width() || size.height() > room.height())
            continue;
        const bool roomy = size.width() >= least.width() && size.height() >= least.height();
        const bool larger = size.width() * size.height() > bestSize.width() * bestSize.height();
        if (!best || (roomy && !bestRoomy) || (roomy == bestRoomy && larger)) {
            best = &side;
            bestSize = size;
            bestRoomy = roomy;
        }
    }
    if (!best) {
        window->resize(preferred);
        PlaceOnScreen(window, taken.topLeft());
        return;
    }
    window->resize(bestSize);
    const int outerWidth = bestSize.width() + frame.left() + frame.right();
    const int outerHeight = bestSize.height() + frame.top() + frame.bottom();
    const QRect& room = best->second;
    // Level with the window beside it, as far as the screen allows.
    int x = std::clamp(taken.left(), room.left(), room.right() + 1 - outerWidth);
    int y = std::clamp(taken.top(), room.top(), room.bottom() + 1 - outerHeight);
    if (best->first == Side::Right)
        x = room.left();
    else if (best->first == Side::Left)
        x = room.right() + 1 - outerWidth;
    else if (best->first == Side::Below)
        y = room.top();
    else
        y = room.bottom() + 1 - outerHeight;
    window->move(x, y);
}
