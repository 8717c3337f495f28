#include <vector>

#include <QTest>

#include "WindowPlacement.h"

// Where the windows open, on the screens people have, at a scale of 1 and 2:
// the places as pure functions of the screens' areas and the windows' sizes.
// Rectangles are outer ones, frame included.

Q_DECLARE_METATYPE(std::vector<QRect>)

namespace {

// A screen of width x height device pixels at scale, less a panel of panel
// pixels at its top, as the windows see it.
QRect Screen(int width, int height, int scale, int panel = 0, int left = 0)
{
    return {left / scale, panel / scale, width / scale, (height - panel) / scale};
}

// The main window, the help window and the warning as they open: their
// places, and their outer sizes with a frame of 8 pixels and a title bar of 40.
const QRect kMainWindow(389, 112, 432 + 16, 240 + 48);
const QRect kHelp(306, 165, 657 + 16, 361 + 48);
const QRect kWarning(319, 124, 197 + 16, 73 + 48);
const QSize kFrameOnly(16, 48);

// Posts per Day: the size it asks for, the least in which nothing of it
// scrolls, and the least it can be made.
const QSize kPreferred(840 + 16, 640 + 48);
const QSize kWhole(360 + 16, 470 + 48);
const QSize kLeast(240 + 16, 200 + 48);

bool Within(const QRect& inner, const std::vector<QRect>& screens)
{
    for (const QRect& screen : screens) {
        if (screen.contains(inner))
            return true;
    }
    return false;
}

}  // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void windowsOpenAtTheirPlaceOrOnTheScreen_data();
    void windowsOpenAtTheirPlaceOrOnTheScreen();
    void postsPerDayOpensBesideTheMainWindow_data();
    void postsPerDayOpensBesideTheMainWindow();
};

void TestWindowPlacement::windowsOpenAtTheirPlaceOrOnTheScreen_data()
{
    QTest::addColumn<std::vector<QRect>>("screens");
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QRect>("placed");

    const std::vector<QRect> wide{Screen(1920, 1080, 1)};
    const std::vector<QRect> laptop{Screen(1366, 768, 1)};
    const std::vector<QRect> laptopAt2{Screen(1366, 768, 2)};    // 683 x 384
    const std::vector<QRect> wideAt2{Screen(1920, 1080, 2)};      // 960 x 540
    const std::vector<QRect> middleAt2{Screen(1400, 900, 2)};     // 700 x 450
    const std::vector<QRect> panelAt2{Screen(1366, 768, 2, 54)};  // 683 x 357 from y 27

    // Where there is room, each window stands at its own place.
    for (const auto& [name, screens] : {std::pair{"1920x1080", wide}, std::pair{"1366x768", laptop},
                                        std::pair{"1920x1080 at 2", wideAt2}}) {
        QTest::addRow("main window, %s", name) << screens << kMainWindow << true << kMainWindow;
        QTest::addRow("warning, %s", name) << screens << kWarning << false << kWarning;
    }
    QTest::newRow("help, 1366x768") << laptop << kHelp << true << kHelp;
    // Where there is not, it moves as little as it takes.
    QTest::newRow("main window, 1366x768 at 2") << laptopAt2 << kMainWindow << true << QRect(235, 96, 448, 288);
    QTest::newRow("main window, under a panel") << panelAt2 << kMainWindow << true << QRect(235, 96, 448, 288);
    QTest::newRow("help, 1920x1080 at 2") << wideAt2 << kHelp << true << QRect(287, 131, 673, 409);
    QTest::newRow("help, 1400x900 at 2") << middleAt2 << kHelp << true << QRect(27, 41, 673, 409);
    // A fixed window larger than the screen keeps its size and its top left
    // corner on the screen.
    QTest::newRow("help, 1366x768 at 2") << laptopAt2 << kHelp << true << QRect(10, 0, 673, 409);
    QTest::newRow("help, under a panel") << panelAt2 << kHelp << true << QRect(10, 27, 673, 409);
    // A resizable one is made to fit.
    QTest::newRow("a large resizable window, 1366x768 at 2")
        << laptopAt2 << QRect(200, 60, 856, 688) << false << QRect(0, 0, 683, 384);
    // On the screen that holds its place, of two side by side.
    const std::vector<QRect> two{Screen(1920, 1080, 1), Screen(1366, 768, 1, 0, 1920)};
    QTest::newRow("main window, on the second screen")
        << two << kMainWindow.translated(1920, 0) << true << kMainWindow.translated(1920, 0);
    QTest::newRow("help, low on the second screen")
        << two << kHelp.translated(1920, 500) << true << QRect(2226, 359, 673, 409);
    // A place on no screen is taken to the primary one.
    QTest::newRow("main window, off every screen")
        << two << kMainWindow.translated(-2000, 0) << true << QRect(0, 112, 448, 288);
}

void TestWindowPlacement::windowsOpenAtTheirPlaceOrOnTheScreen()
{
    QFETCH(std::vector<QRect>, screens);
    QFETCH(QRect, wanted);
    QFETCH(bool, fixed);
    QFETCH(QRect, placed);

    const QRect place = PlaceAt(screens, wanted, fixed ? wanted.size() : kFrameOnly);
    QCOMPARE(place, placed);
    if (fixed)
        QCOMPARE(place.size(), wanted.size());
}

void TestWindowPlacement::postsPerDayOpensBesideTheMainWindow_data()
{
    QTest::addColumn<std::vector<QRect>>("screens");
    QTest::addColumn<QRect>("mainWindow");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<bool>("whole");  // nothing of it scrolls

    const std::vector<QRect> wide{Screen(1920, 1080, 1)};
    // In its own size, to the right.
    QTest::newRow("1920x1080") << wide << kMainWindow << QRect(845, 112, 856, 688) << true;
    // Narrower, to the right; level with the main window as far as it goes.
    QTest::newRow("1366x768") << std::vector<QRect>{Screen(1366, 768, 1)} << kMainWindow
                              << QRect(845, 80, 521, 688) << true;
    // To the left, the only side with room for the whole of it.
    QTest::newRow("1920x1080 at 2") << std::vector<QRect>{Screen(1920, 1080, 2)} << kMainWindow
                                    << QRect(0, 0, 381, 540) << true;
    QTest::newRow("1920x1080 at 2, the main window moved left")
        << std::vector<QRect>{Screen(1920, 1080, 2)} << kMainWindow.translated(-389, 0) << QRect(456, 0, 504, 540)
        << true;
    QTest::newRow("1920x1080 at 2, the main window moved right")
        << std::vector<QRect>{Screen(1920, 1080, 2)} << kMainWindow.translated(123, 0) << QRect(0, 0, 504, 540)
        << true;
    // Below, where the sides are narrower than the whole of it, though it
    // scrolls there.
    QTest::newRow("1024x768, the main window at the top middle")
        << std::vector<QRect>{Screen(1024, 768, 1)} << QRect(288, 0, 448, 288) << QRect(168, 296, 856, 472)
        << false;
    // No side has room even for its least: over the main window, as large
    // as the screen allows.
    QTest::newRow("1400x900 at 2") << std::vector<QRect>{Screen(1400, 900, 2)} << QRect(252, 112, 448, 288)
                                   << QRect(0, 0, 700, 450) << false;
    QTest::newRow("1366x768 at 2") << std::vector<QRect>{Screen(1366, 768, 2)} << QRect(235, 96, 448, 288)
                                   << QRect(0, 0, 683, 384) << false;
    // On the main window's own screen, of two.
    QTest::newRow("on the second screen")
        << std::vector<QRect>{Screen(1920, 1080, 1), Screen(1366, 768, 1, 0, 1920)} << kMainWindow.translated(1920, 0)
        << QRect(2765, 80, 521, 688) << true;
}

void TestWindowPlacement::postsPerDayOpensBesideTheMainWindow()
{
    QFETCH(std::vector<QRect>, screens);
    QFETCH(QRect, mainWindow);
    QFETCH(QRect, placed);
    QFETCH(bool, whole);

    const QRect place = PlaceBeside(screens, mainWindow, kPreferred, kWhole, kLeast);
    QCOMPARE(place, placed);
    QVERIFY(Within(place, screens));
    QCOMPARE(place.width() >= kWhole.width() && place.height() >= kWhole.height(), whole);
    // Never over the main window's boxes where it can be beside them.
    if (place.size() != screens.front().size())
        QVERIFY(!place.intersects(mainWindow));
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "TestWindowPlacement.moc"
