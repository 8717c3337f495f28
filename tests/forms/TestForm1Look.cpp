/*
 * Checks the main window as it stands after construction against fixed expectations: geometry,
 * fonts, colours, captions, menus, focus order and what a screen reader is told. Each test builds
 * a fresh Windows object and finds the widgets by object name, so renaming a widget breaks these
 * tests even if nothing on screen changes. Tests that measure or send keys first show the window
 * and wait until it is exposed or active, since layout and focus are settled only then. The data
 * slots hold the expected values, one row for each widget, label or key sequence.
 */
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "Contrast.h"
#include "Form1Fixture.h"

// How the main window looks before anything is done: its size and place, its
// texts whole and beside their boxes, fonts and colours, tab order and
// accessible names.

class TestForm1Look : public Form1TestBase {
    Q_OBJECT

private slots:
    // Runs once before the tests; menusByKeyboard() later writes an export file.
    void initTestCase() { InitExportFolder(); }

    void startsEmpty();
    void windowIsFixedAndPlaced();
    void everyTextShowsWhole();
    void labelsStandBesideTheirBoxes_data();
    void labelsStandBesideTheirBoxes();
    void componentLook_data();
    void componentLook();
    void texts();
    void menusByKeyboard_data();
    void menusByKeyboard();
    void tabOrder();
    void accessibility_data();
    void accessibility();
};

// Pins the state that the other tests start from. Edit1 and Edit4 are read-only because the
// program fills them; Edit2 and Edit3 take typing.
void TestForm1Look::startsEmpty()
{
    Windows w;
    // The name is passed as the message, so a failure tells which of the four boxes was not empty.
    for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4"})
        QVERIFY2(w.box(name)->text().isEmpty(), name);
    QVERIFY(w.form1.GetNewsFileName().empty());
    QVERIFY(w.box("Edit1")->isReadOnly());
    QVERIFY(w.box("Edit4")->isReadOnly());
    QVERIFY(!w.box("Edit2")->isReadOnly());
    QVERIFY(!w.box("Edit3")->isReadOnly());
    QVERIFY(w.form3.isHidden());
    QVERIFY(w.form2.isHidden());
    // Posts per Day has nothing to show before a file is chosen.
    QVERIFY(!w.action("PostsPerDayEntry")->isEnabled());
    // The top box says what goes there, and how.
    QVERIFY2(w.box("Edit1")->placeholderText().contains(QLatin1String("Open File")),
             qPrintable(w.box("Edit1")->placeholderText()));
}

void TestForm1Look::windowIsFixedAndPlaced()
{
    Windows w;
    QCOMPARE(w.form1.windowTitle(), QStringLiteral("The Tallywick"));
    // Equal minimum and maximum sizes are what make the window fixed: neither the user nor a
    // layout can resize it.
    QCOMPARE(w.form1.minimumSize(), w.form1.maximumSize());
    // The height is checked on the central widget alone, as the menu bar adds its own height to
    // the window. The width is the same for both, 432.
    QCOMPARE(w.form1.centralWidget()->size(), QSize(432, 194));
    QCOMPARE(w.form1.size().width(), 432);
    QVERIFY(w.form1.testAttribute(Qt::WA_QuitOnClose));
    w.form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form1));
    QCOMPARE(w.form1.size(), w.form1.minimumSize());
    // At the window's own place where the screen has room for it there, else
    // wholly on the screen.
    const QRect screen = w.form1.screen()->availableGeometry();
    // The frame is included, as pos() also refers to the frame's corner. Even without side
    // borders, a window 432 wide placed at x = 389 reaches x = 820, so a screen area that ends
    // before that takes the other branch.
    if (screen.contains(QRect(QPoint(389, 112), w.form1.frameGeometry().size())))
        QCOMPARE(w.form1.pos(), QPoint(389, 112));
    else
        QVERIFY(screen.contains(w.form1.frameGeometry()));
    // Everything in the client area shows whole.
    for (QWidget* child : w.form1.centralWidget()->findChildren<QWidget*>()) {
        // findChildren() also returns widgets nested deeper, whose positions are relative to their
        // own parents, so each is mapped to the central widget before it is compared.
        const QRect inClient(child->mapTo(w.form1.centralWidget(), QPoint(0, 0)), child->size());
        QVERIFY2(w.form1.centralWidget()->rect().contains(inClient), qPrintable(child->objectName()));
    }
}

// Measures texts with the font each widget really has, so a change of font, caption or size that
// would cut a text off fails here. The widgets are gathered first and then compared with one
// another in pairs.
void TestForm1Look::everyTextShowsWhole()
{
    Windows w;
    w.form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form1));
    QWidget* client = w.form1.centralWidget();
    // Gives a widget's rectangle in the client's coordinates, the common ground on which two
    // widgets with different parents can be compared.
    const auto area = [client](const QWidget* widget) {
        return QRect(widget->mapTo(client, QPoint(0, 0)), widget->size());
    };
    QList<QWidget*> parts;
    for (QWidget* widget : client->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QLineEdit*>(widget) || qobject_cast<QPushButton*>(widget))
            parts << widget;
    }
    // Guards the loop below against passing with too little to look at: the three labels, four
    // boxes and three buttons that these tests name make ten.
    QVERIFY(parts.size() >= 10);
    for (const QWidget* part : parts) {
        const QString name = part->objectName();
        QVERIFY2(client->rect().contains(area(part)), qPrintable(name));
        // No part covers another.
        for (const QWidget* other : parts)
            QVERIFY2(part == other || !area(part).intersects(area(other)),
                     qPrintable(name + " covers " + other->objectName()));
        // Its text fits it, as its font draws it.
        const QFontMetrics metrics(part->font());
        // A label that wraps is left out, because the width of its text on a single line says
        // nothing about whether it fits.
        if (const auto* label = qobject_cast<const QLabel*>(part); label && !label->wordWrap())
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(), qPrintable(name));
        // A button's text must be narrower than the whole button, not just equal to it.
        if (const auto* button = qobject_cast<const QPushButton*>(part))
            QVERIFY2(metrics.horizontalAdvance(button->text()) < button->width(), qPrintable(name));
    }
    // So does what the top box says while it is empty.
    QLineEdit* top = w.box("Edit1");
    // Eight pixels of the width are kept free: in a box 200 wide the text has to be narrower than
    // 192.
    QVERIFY(QFontMetrics(top->font()).horizontalAdvance(top->placeholderText()) < top->width() - 8);
    // A day as long as days are written shows whole in its box.
    for (const char* box : {"Edit2", "Edit3"}) {
        // Setting the text directly needs no focus or key presses; only the width of the finished
        // text matters here.
        QLineEdit* edit = w.box(box);
        edit->setText(QStringLiteral("Wed, 30 Sep 2009"));
        QVERIFY2(QFontMetrics(edit->font()).horizontalAdvance(edit->text()) < edit->width() - 8, box);
    }
}

// Pairs each label with the box it names. Edit1 has no row because no label belongs to it; it
// explains itself with a placeholder and an accessible name.
void TestForm1Look::labelsStandBesideTheirBoxes_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("box");
    QTest::newRow("day") << "Label2" << "Edit2";
    QTest::newRow("previous day") << "Label3" << "Edit3";
    QTest::newRow("number of posts") << "Label1" << "Edit4";
}

void TestForm1Look::labelsStandBesideTheirBoxes()
{
    QFETCH(QString, label);
    QFETCH(QString, box);
    Windows w;
    w.form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form1));
    const auto* text = w.form1.findChild<QLabel*>(label);
    const QLineEdit* edit = w.box(box.toLatin1().constData());
    // The buddy link ties the label to its box for more than looks: accessibility() expects the
    // box to get its accessible name from that label's text.
    QCOMPARE(text->buddy(), edit);
    const QRect left(text->mapTo(&w.form1, QPoint(0, 0)), text->size());
    const QRect right(edit->mapTo(&w.form1, QPoint(0, 0)), edit->size());
    // On the box's row, its text flush against the box's left edge, however
    // wide the font draws it.
    QVERIFY(left.top() < right.bottom() && right.top() < left.bottom());
    // With right alignment the text ends at the right edge of the label's contents, so the gap
    // below is measured from the text and not from empty space after it.
    QVERIFY(text->alignment() & Qt::AlignRight);
    // QRect::right() is the last pixel inside, hence the + 1. A label at x = 10 with contents from
    // 0 to 99 ends at 110; a box that starts at 114 then gives a gap of 4. A negative gap would
    // mean that they overlap.
    const int gap = right.left() - (left.left() + text->contentsRect().right() + 1);
    QVERIFY2(gap >= 0 && gap <= 12, qPrintable(QString::number(gap)));
}

void TestForm1Look::componentLook_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour");

    const QColor navy(0, 0, 128);
    // The desktop's colours are read from the application palette instead of being written down,
    // so the rows hold under any theme. QTEST_MAIN has made the QApplication before a data slot
    // runs.
    const QColor windowText = QApplication::palette().color(QPalette::Text);
    QTest::newRow("Edit1") << "Edit1" << 13 << true << windowText;
    QTest::newRow("Edit2") << "Edit2" << 13 << true << navy;
    QTest::newRow("Edit3") << "Edit3" << 13 << true << navy;
    QTest::newRow("Label2") << "Label2" << 13 << true << navy;
    QTest::newRow("Label3") << "Label3" << 13 << true << navy;
    // A push button's caption is in the desktop's button-text colour, as the
    // desktop draws every caption, whatever the font's colour.
    const QColor buttonText = QApplication::palette().color(QPalette::ButtonText);
    QTest::newRow("Button1") << "Button1" << 13 << true << buttonText;
    QTest::newRow("Button2") << "Button2" << 13 << true << buttonText;
    QTest::newRow("Button4 in the window's font") << "Button4" << 13 << true << buttonText;
    // The result stands out from the rest: its box and its label use 16 pixels where the others
    // use 13, and only the box is bold.
    QTest::newRow("Edit4") << "Edit4" << 16 << true << QColor(0, 0, 255);
    QTest::newRow("Label1") << "Label1" << 16 << false << navy;
}

void TestForm1Look::componentLook()
{
    QFETCH(QString, name);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);

    Windows w;
    auto* widget = w.form1.findChild<QWidget*>(name);
    QVERIFY(widget);
    // QFontInfo describes the font that is really drawn, whereas QFont only repeats what was asked
    // for. If Comic Neue were not available, the family would differ here.
    const QFontInfo font(widget->font());
    QCOMPARE(font.family(), QStringLiteral("Comic Neue"));
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.bold(), bold);
    // foregroundRole() picks the palette entry that the widget draws its text with, so one line
    // serves boxes, buttons and labels.
    QCOMPARE(widget->palette().color(widget->foregroundRole()), colour);
    // The text stands out from what it is drawn on.
    const QPalette::ColorRole ground = qobject_cast<QLineEdit*>(widget)     ? QPalette::Base
                                       : qobject_cast<QPushButton*>(widget) ? QPalette::Button
                                                                            : QPalette::Window;
    // The background role follows the kind of widget: Base for a box, Button for a button and
    // Window for a label, which shows the window behind it.
    QVERIFY2(ContrastRatio(colour, widget->palette().color(ground)) >= 4.5,
             qPrintable(QString::number(ContrastRatio(colour, widget->palette().color(ground)))));
    // Every window background is the palette's stand-in for the active border.
    QCOMPARE(w.form1.centralWidget()->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Mid));
}

void TestForm1Look::texts()
{
    Windows w;
    QCOMPARE(w.form1.findChild<QLabel*>("Label1")->text(), QStringLiteral("Number of Posts"));
    QCOMPARE(w.form1.findChild<QLabel*>("Label2")->text(), QStringLiteral("Day (Format= e.g. Fri, 06 Apr 2001)"));
    QCOMPARE(w.form1.findChild<QLabel*>("Label3")->text(), QStringLiteral("Previous Day (Same format)"));
    QCOMPARE(w.button("Button1")->text(), QStringLiteral("00.00 - 00.00"));
    QCOMPARE(w.button("Button2")->text(), QStringLiteral("Close"));
    QCOMPARE(w.button("Button4")->text(), QStringLiteral("23.00 - 23.00"));

    auto* bar = w.form1.findChild<QMenuBar*>("MainMenu1");
    QVERIFY(bar);
    const QList<QAction*> top = bar->actions();
    // The size is checked before any entry is indexed; QCOMPARE leaves the test on failure, so
    // top[1] is not reached in a shorter list. The file menu below is handled in the same way.
    QCOMPARE(top.size(), 2);
    QCOMPARE(top[0]->text(), QStringLiteral("&File"));
    QCOMPARE(top[0]->menu()->objectName(), QStringLiteral("File1"));
    QCOMPARE(top[1], w.action("Help1"));
    QCOMPARE(top[1]->text(), QStringLiteral("&Help"));
    // Help has no menu of its own, so choosing it on the bar triggers it directly. That is why
    // Alt+H needs no second key in menusByKeyboard_data().
    QVERIFY(!top[1]->menu());
    const QList<QAction*> file = top[0]->menu()->actions();
    QCOMPARE(file.size(), 5);
    QCOMPARE(file[0], w.action("OpenFile1"));
    QCOMPARE(file[0]->text(), QStringLiteral("&Open File..."));
    QCOMPARE(file[1], w.action("OpenFolderEntry"));
    QCOMPARE(file[1]->text(), QStringLiteral("Open F&older..."));
    QCOMPARE(file[2], w.action("OpenNewsgroupEntry"));
    QCOMPARE(file[2]->text(), QStringLiteral("Open &Newsgroup..."));
    QCOMPARE(file[3], w.action("PostsPerDayEntry"));
    QCOMPARE(file[3]->text(), QStringLiteral("&Posts per Day"));
    QCOMPARE(file[4], w.action("Exit1"));
    QCOMPARE(file[4]->text(), QStringLiteral("E&xit"));
}

void TestForm1Look::menusByKeyboard_data()
{
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QString>("shown");  // the window that comes up
    QTest::newRow("Alt+F, P: Posts per Day") << QList<QKeyCombination>{Qt::AltModifier | Qt::Key_F, Qt::Key_P}
                                             << "PostsPerDay";
    QTest::newRow("Ctrl+D: Posts per Day") << QList<QKeyCombination>{Qt::ControlModifier | Qt::Key_D}
                                           << "PostsPerDay";
    QTest::newRow("Alt+H: Help") << QList<QKeyCombination>{Qt::AltModifier | Qt::Key_H} << "Form3";
}

// Sends each key where a real one would go. For Alt+F, P the first key goes to the focused box and
// opens the File menu, and P then goes to that menu.
void TestForm1Look::menusByKeyboard()
{
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QString, shown);
    Windows w;
    // Without a file the Posts per Day entry is disabled, and neither its key nor its menu letter
    // would do anything.
    w.open(write(QStringLiteral("keys.txt"), kExport));
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    for (const QKeyCombination key : keys) {
        // A menu that opened takes the next key.
        QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                             : QApplication::focusWidget();
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    }
    // A count that the new window has started is waited for, so none is running when the windows
    // are checked and destroyed.
    w.waitForCount();
    // Posts per Day is found by name under form1, while Help is a member of Windows and is taken
    // from there.
    const QWidget* window = shown == QLatin1String("Form3") ? static_cast<QWidget*>(&w.form3)
                                                              : w.form1.findChild<QWidget*>(shown);
    QVERIFY(window && window->isVisible());
    QVERIFY(!QApplication::activePopupWidget());
}

void TestForm1Look::tabOrder()
{
    Windows w;
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    QVERIFY(QTest::qWaitForWindowActive(&w.form1));
    // The day is what a person types first.
    QCOMPARE(QApplication::focusWidget(), w.box("Edit2"));

    // As a count is made: the day, the day before, a count, Close; then the
    // result and the name of what is counted, and round again.
    const QStringList expected = {"Edit3", "Button1", "Button4", "Button2", "Edit4", "Edit1", "Edit2"};
    for (const QString& next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
}

// For three boxes the expected name is the label's text, as texts() has it. Edit1 has an empty
// label column and needs a name of its own.
void TestForm1Look::accessibility_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("Edit1") << "Edit1" << QString() << "Export file" << "The name of the export file that is counted";
    QTest::newRow("Edit2") << "Edit2" << "Label2" << "Day (Format= e.g. Fri, 06 Apr 2001)"
                           << "The day to count, written as the export writes it";
    QTest::newRow("Edit3") << "Edit3" << "Label3" << "Previous Day (Same format)"
                           << "The day before, for the count from 23.00 to 23.00";
    QTest::newRow("Edit4") << "Edit4" << "Label1" << "Number of Posts" << "The number of posts counted";
}

void TestForm1Look::accessibility()
{
    QFETCH(QString, box);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(QString, description);

    Windows w;
    w.form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form1));
    auto* edit = w.form1.findChild<QLineEdit*>(box);
    if (!label.isEmpty())
        QCOMPARE(w.form1.findChild<QLabel*>(label)->buddy(), edit);

    // Qt keeps and owns the interface it returns, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

// Makes the QApplication that the widgets and palettes above need, then runs the slots.
QTEST_MAIN(TestForm1Look)
#include "TestForm1Look.moc"
