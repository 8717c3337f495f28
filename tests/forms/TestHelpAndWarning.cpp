/*
 * Checks two windows, TForm2 (a warning) and TForm3 (a help text), against fixed titles, places,
 * fonts, colours and texts. Each test builds its own window on the stack, so no state passes from
 * one test to the next. Child widgets are found by object name, which ties the tests to the names
 * set inside the forms. The label and help text tests run once for each row that their data slots
 * supply. Where a window must be on the screen, the test waits for it to be exposed before
 * measuring.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "Contrast.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

// At the window's own place where the screen has room for it there, else
// wholly on the screen.
void ExpectPlaced(QWidget& window, const QPoint& place)
{
    // Shown first, since the frame's size is known only once the window system has placed the
    // window. A failed check returns from this function alone, and the calling test goes on.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    // Holds the whole frame against the screen: the help window is at least 649 wide, so from x
    // 306 it reaches past an 800 pixel wide screen, and the other branch applies.
    if (screen.contains(QRect(place, window.frameGeometry().size())))
        QCOMPARE(window.pos(), place);
    else
        QVERIFY(screen.contains(window.frameGeometry()));
    // helpWindow relies on this when it later expects the form to be hidden.
    window.hide();
}

}  // namespace

class TestHelpAndWarning : public QObject {
    Q_OBJECT

private slots:
    void warningWindow();
    // QTest calls this slot for the rows, then runs warningLines once for each.
    void warningLines_data();
    void warningLines();
    void warningShowsModallyUntilClosed();
    void helpWindow();
    void helpText_data();
    void helpText();
    void helpTextNamesNoOneAndNoRealAddress();
};

void TestHelpAndWarning::warningWindow()
{
    TForm2 form;
    QCOMPARE(form.objectName(), QStringLiteral("Form2"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Warning!!"));
    ExpectPlaced(form, QPoint(319, 124));
    QVERIFY(form.minimumSize() != form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!form.testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(form.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    QCOMPARE(QFontInfo(form.font()).family(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family());
    // QFont gives -1 here for a font sized in points, so the form's must be set in pixels.
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(form.palette().color(QPalette::WindowText), QColor(Qt::white));
}

void TestHelpAndWarning::warningLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");

    // Left, top, width and height: Label1 ends at 8 + 27 = 35, five pixels above Label2's top at
    // 40.
    QTest::newRow("Label1") << "Label1" << "Please Enter" << QRect(40, 8, 116, 27);
    QTest::newRow("Label2") << "Label2" << "previous day's date" << QRect(8, 40, 181, 27);
}

void TestHelpAndWarning::warningLines()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);

    TForm2 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* label = form.findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->geometry(), geometry);
    QVERIFY(form.rect().contains(label->geometry()));
    // A wider text would be cut off, as the label's size is fixed by the row.
    QVERIFY(label->fontMetrics().horizontalAdvance(text) <= geometry.width());
    // QFontInfo tells the font really drawn with, so a substitute for a missing family fails here.
    const QFontInfo font(label->font());
    QCOMPARE(font.family(), QStringLiteral("Comic Neue"));
    QCOMPARE(font.pixelSize(), 19);
    QVERIFY(font.bold());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    // Drawn on a ground it can be read on.
    const QImage image = form.grab().toImage();
    // One pixel inside the label's corner, (41, 9) for Label1, to take the background rather than
    // a letter.
    const QPoint ground = label->geometry().topLeft() + QPoint(1, 1);
    QVERIFY2(ContrastRatio(QColor(Qt::yellow), image.pixelColor(ground)) >= 4.5,
             qPrintable(image.pixelColor(ground).name()));
}

void TestHelpAndWarning::warningShowsModallyUntilClosed()
{
    TForm2 form;
    bool wasModal = false;
    // Queued before exec() and run by its event loop, when the form is already modal. The close is
    // what lets exec() return; without it the test would hang.
    QTimer::singleShot(0, &form, [&] {
        wasModal = QApplication::activeModalWidget() == &form;
        form.close();
    });

    form.exec();

    QVERIFY(wasModal);
    QVERIFY(form.isHidden());
}

void TestHelpAndWarning::helpWindow()
{
    TForm3 form;
    QCOMPARE(form.objectName(), QStringLiteral("Form3"));
    QCOMPARE(form.windowTitle(), QStringLiteral("The Tallywick - Help"));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    ExpectPlaced(form, QPoint(306, 165));
    QVERIFY(!form.testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(form.isHidden());

    auto* memo = form.findChild<QPlainTextEdit*>("Memo1");
    QVERIFY(memo);
    QCOMPARE(memo->geometry(), QRect(8, 8, 641, 345));
    QCOMPARE(memo->minimumSize(), memo->maximumSize());
    QVERIFY(form.rect().contains(memo->geometry()));
    QVERIFY(!memo->isReadOnly());
    // Lines wrap at the box's width, so the horizontal bar can stay off without hiding text.
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const QFontInfo font(memo->font());
    QCOMPARE(font.family(), QStringLiteral("Comic Neue"));
    QCOMPARE(font.pixelSize(), 12);
    QVERIFY(!font.bold());
    QCOMPARE(memo->palette().color(QPalette::Text), QColor(0, 0, 128));
}

void TestHelpAndWarning::helpText_data()
{
    // Being patterns, the rows escape a literal plus sign, and a newline at both ends asks for a
    // line of its own.
    QTest::addColumn<QString>("says");  // a pattern of what the text says somewhere

    // What the program reads now, and what it keeps.
    QTest::newRow("exports, plain or compressed") << "plain text, mbox, or either compressed with gzip, bzip2, xz "
                                                     "or zstd";
    QTest::newRow("folders of messages") << "a Maildir, an MH folder or a news spool folder";
    QTest::newRow("groups on a news server") << "A group straight from its news server";
    QTest::newRow("the news cache") << "keeps the dates in ~/.cache/tallywick/news";
    QTest::newRow("passwords kept in memory only") << "kept in memory until the program ends, and never written";
    QTest::newRow("where the file dialog starts") << "later in the folder of the last file you chose";
    QTest::newRow("how to use it") << "\nHow to use your Tallywick.\n";
    QTest::newRow("the date's form") << "\nFri, 06 Apr 2001 or Thu, 12 Apr 2001\n";
    // Lookaheads from the start of the text find the three keys in any order.
    QTest::newRow("the keys") << "^(?=.*Ctrl\\+O)(?=.*Ctrl\\+D)(?=.*Escape)";
}

void TestHelpAndWarning::helpText()
{
    QFETCH(QString, says);

    TForm3 form;
    const QString text = form.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
    // The dot must match newlines too, or the lookaheads for the keys would see only the first
    // line.
    QVERIFY2(QRegularExpression(says, QRegularExpression::DotMatchesEverythingOption).match(text).hasMatch(),
             qPrintable(says));
    // Its own shape: a heading, and a last line of one blank.
    QVERIFY(text.startsWith(QLatin1String("About The Tallywick\n\n")));
    QVERIFY(text.endsWith(QLatin1String("\nCheers!\n\n ")));
    // Nothing it no longer does.
    for (const char* gone : {"*.txt", "keeps nothing"})
        QVERIFY2(!text.contains(QLatin1String(gone)), gone);
}

void TestHelpAndWarning::helpTextNamesNoOneAndNoRealAddress()
{
    TForm3 form;
    const QString text = form.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
    // The first capture is the domain, which needs a dot and cannot end in one, so a full stop
    // after an address is left out. A subdomain of example.org fails the comparison; a text
    // without addresses passes.
    const QRegularExpression address(QStringLiteral("[\\w.+-]+@([\\w-]+(\\.[\\w-]+)+)"));
    for (const auto& match : address.globalMatch(text))
        QCOMPARE(match.captured(1), QStringLiteral("example.org"));
}

// Makes the QApplication that widgets need before any test runs.
QTEST_MAIN(TestHelpAndWarning)
#include "TestHelpAndWarning.moc"
