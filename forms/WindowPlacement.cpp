/*
 * Works out sizes and positions that keep a window within one screen's available area, as far as
 * its least size allows. The functions that take rectangles are plain arithmetic on outer
 * rectangles, frame included. Those that place a widget gather the screens and the frame, add the
 * frame to the client sizes, call that arithmetic and let Apply take the frame off again. Mixing
 * client and outer sizes would put the result off by the width of the borders.
 */
#include "WindowPlacement.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QWidget>

namespace {

// The area of the screen that holds point, else the primary one's.
const QRect& AreaHolding(std::span<const QRect> screens, const QPoint& point)
{
    const auto holding = std::find_if(screens.begin(), screens.end(),
                                      [&point](const QRect& area) { return area.contains(point); });
    // screens must hold at least one area, as front() needs an element; both callers return early
    // when there is none.
    return holding != screens.end() ? *holding : screens.front();
}

// The screens' available areas, the primary one first.
std::vector<QRect> ScreenAreas()
{
    std::vector<QRect> areas;
    // AreaHolding falls back on the first entry, so the primary screen has to lead; the loop below
    // skips it so that it is not listed twice.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.push_back(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas.push_back(screen->availableGeometry());
    }
    return areas;
}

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

QSize Outer(const QSize& client, const QMargins& frame)
{
    // With the guessed frame, a client area of 400 by 300 becomes 416 by 348.
    return client.grownBy(frame);
}

// Gives window the outer rectangle place.
void Apply(QWidget* window, const QRect& place, const QMargins& frame)
{
    window->resize(place.size().shrunkBy(frame));
    // A window's position is that of its frame's top left corner.
    window->move(place.topLeft());
}

}  // namespace

QRect PlaceAt(std::span<const QRect> screens, const QRect& wanted, const QSize& least)
{
    if (screens.empty())
        return wanted;
    const QRect& area = AreaHolding(screens, wanted.topLeft());
    // least is applied last and wins over the screen, so the size can exceed the area.
    const QSize size = wanted.size().boundedTo(area.size()).expandedTo(least);
    // right() is the last pixel inside, hence the + 1: on an area 1920 wide from 0, a window 400
    // wide wanted at 1800 moves to 1520. The inner max keeps the upper limit from dropping below
    // the lower one, which std::clamp requires, when the window is wider than the area.
    const int x = std::clamp(wanted.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    const int y = std::clamp(wanted.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

QRect PlaceBeside(std::span<const QRect> screens, const QRect& next, const QSize& preferred, const QSize& whole,
                  const QSize& least)
{
    if (screens.empty())
        return {next.topLeft(), preferred};
    const QRect& area = AreaHolding(screens, next.center());
    constexpr int kGap = 8;
    enum class Side { Right, Left, Below, Above };
    // The order settles ties: a later side replaces an earlier one only when it is strictly
    // better.
    const std::array<std::pair<Side, QRect>, 4> sides{{
        {Side::Right, QRect(QPoint(next.right() + 1 + kGap, area.top()), area.bottomRight())},
        {Side::Left, QRect(area.topLeft(), QPoint(next.left() - 1 - kGap, area.bottom()))},
        {Side::Below, QRect(QPoint(area.left(), next.bottom() + 1 + kGap), area.bottomRight())},
        {Side::Above, QRect(area.topLeft(), QPoint(area.right(), next.top() - 1 - kGap))},
    }};
    // How well a size serves: whole, roomy, or at least there.
    const QSize roomy(preferred.width() * 3 / 5, preferred.height() / 2);
    const auto rank = [&](const QSize& size) {
        const auto holds = [&size](const QSize& other) {
            return size.width() >= other.width() && size.height() >= other.height();
        };
        return holds(whole) ? 2 : holds(roomy) ? 1 : 0;
    };
    // A small window that scrolls beats one that hides the boxes it was
    // opened from.
    const std::pair<Side, QRect>* best = nullptr;
    QSize bestSize;
    for (const auto& side : sides) {
        const QRect& room = side.second;
        const QSize size = preferred.boundedTo(room.size()).expandedTo(least);
        // A side drops out when next leaves no room there or when least does not fit.
        if (room.isEmpty() || size.width() > room.width() || size.height() > room.height())
            continue;
        const bool larger = size.width() * size.height() > bestSize.width() * bestSize.height();
        if (!best || rank(size) > rank(bestSize) || (rank(size) == rank(bestSize) && larger)) {
            best = &side;
            bestSize = size;
        }
    }
    // With no side left, the window goes at next's own corner and may cover it.
    if (!best)
        return PlaceAt(screens, QRect(next.topLeft(), preferred), least);
    const QRect& room = best->second;
    // Level with the window beside it, as far as the screen allows.
    int x = std::clamp(next.left(), room.left(), room.right() + 1 - bestSize.width());
    int y = std::clamp(next.top(), room.top(), room.bottom() + 1 - bestSize.height());
    // Along the axis that separates the two windows, the level position is replaced by the room's
    // edge nearest next, which leaves exactly kGap pixels between them.
    if (best->first == Side::Right)
        x = room.left();
    else if (best->first == Side::Left)
        x = room.right() + 1 - bestSize.width();
    else if (best->first == Side::Below)
        y = room.top();
    else
        y = room.bottom() + 1 - bestSize.height();
    return {QPoint(x, y), bestSize};
}

void FitOnScreen(QWidget* window, const QScreen* screen)
{
    if (!screen || window->minimumSize() == window->maximumSize())
        return;
    // Only the size is fitted here, and the position is left alone; the frame comes off because
    // resize() takes a client size.
    const QSize room = screen->availableGeometry().size().shrunkBy(Frame(window));
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
}

void PlaceOnScreen(QWidget* window, const QPoint& preferred)
{
    const std::vector<QRect> screens = ScreenAreas();
    const QMargins frame = Frame(window);
    const bool fixed = window->minimumSize() == window->maximumSize();
    // A fixed window passes its own size as least, so PlaceAt can move it but not shrink it.
    const QSize least = Outer(fixed ? window->size() : window->minimumSize(), frame);
    Apply(window, PlaceAt(screens, QRect(preferred, Outer(window->size(), frame)), least), frame);
}

void PlaceBeside(QWidget* window, const QWidget* next, const QSize& preferred, const QSize& whole)
{
    const std::vector<QRect> screens = ScreenAreas();
    // The window manager frames both alike: next's frame is known.
    const QMargins frame = window->isVisible() || !next->isVisible() ? Frame(window) : Frame(next);
    Apply(window,
          PlaceBeside(screens, next->frameGeometry(), Outer(preferred, frame), Outer(whole, frame),
                      Outer(window->minimumSize(), frame)),
          frame);
}
