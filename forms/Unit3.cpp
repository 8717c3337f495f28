/*
 * Builds the help window: a fixed array of text lines shown in one scrolling text area. The
 * constructor does the whole job in one pass, first the window's own title, fonts, colours and
 * size, then the Escape shortcut, then the text area and its contents. The help text lives in the
 * array alone, so changing what the person reads means editing entries there, with the layout left
 * as it is. The window does not show itself; whoever holds it does that.
 */
#include "Unit3.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStringList>

#include "FontsAndColours.h"
#include "WindowPlacement.h"

namespace {
// One entry per line of the text area; long entries wrap on screen.
const char* const kHelpLines[] = {
    "About The Tallywick",
    "",
    "I keep a tally of the posts made to one newsgroup every day, and counting them by hand soon grew tiresome.",
    "So The Tallywick does the counting for me.",
    "It reads a newsgroup and calculates how many posts were made",
    "from midnight to midnight on any one day,",
    "or over the period from 11pm one day to 11pm the next.",
    "",
    "What The Tallywick reads:",
    "1. A newsgroup or mailing list that a newsreader or mail program has exported to a file: plain text, mbox, or either compressed with gzip, bzip2, xz or zstd (a list's monthly .txt.gz), or a zip or tar archive of such files, each counted as a file (a group's comp.lang.c.mbox.zip). Open it with File, Open File..., or drop it on the window.",
    "2. A folder of messages: a Maildir, an MH folder or a news spool folder. Open it with File, Open Folder....",
    "3. A group straight from its news server, secure (TLS) or not. Open it with File, Open Newsgroup...; if the server wants a user name and password, The Tallywick asks for them.",
    "",
    "To check the format, look at the header of a post for the line that begins with \"Date:\".",
    "The date should be written like this:",
    "Fri, 06 Apr 2001 or Thu, 12 Apr 2001",
    "i.e. 3-letter abbreviation for the day - comma - 2-figure date - 3-letter abbreviation for month - 4-figure year.",
    "A day of the month with one figure (Fri, 6 Apr 2001) counts too, and so do other ways of writing a date and time, such as Fri Apr  6 10:00:00 2001 in mailing-list archives: each post counts on the day it names. If The Tallywick cannot read your dates, use Posts per Day (File menu, Ctrl+D), which names the lines it could not read and can count by the date and time of each post in your own time zone.",
    "",
    "How to use your Tallywick.",
    "1. Export the newsgroup from your newsreader to a file",
    "(in mine: select the newsgroup, then File, Export, Messages as Text), or skip this step for a folder or a news server.",
    "2. Start The Tallywick.",
    "3. Choose File, Open File... (Ctrl+O), Open Folder... or Open Newsgroup.... The file dialog starts in the folder you started The Tallywick from, and later in the folder of the last file you chose.",
    "4. Select the export, the folder or the group and press Open.",
    "The name of what is open will be displayed in the top box.",
    "",
    "5. Enter the day's date in the first date box. For the 11pm to 11pm period, also enter the previous day's date in the second date box.",
    "Type both in the format shown above, e.g. Fri, 06 Apr 2001; 6 Apr 2001 or 2001-04-06 will do too. A text that names no date is counted as typed, and the window says so beside the Number of Posts.",
    "",
    "6. Click the \"00.00 - 00.00\" or the \"23.00 - 23.00\" button (or press Enter in its date box) to calculate how many posts there were. A long count shows its progress at the foot of the window while you type on; Escape or its Cancel stops it.",
    "",
    "Posts per Day (File menu, Ctrl+D) shows every day of what is open at once: a chart across the years, a table you can copy as CSV, and a click on a day puts it into the date boxes.",
    "The buttons count every line that begins with \"Date:\", quoted ones in the text of a post too. To count each post once instead, choose Count: posts, one per message in Posts per Day: each message counts on the day of its own Date line, quoted Date lines do not count, and a message kept twice (the same Message-ID) counts once.",
    "",
    "What The Tallywick keeps: it never changes what it reads. Of a group on a news server it keeps the dates in ~/.cache/tallywick/news (or under $XDG_CACHE_HOME), so that the next count fetches only the new posts. A user name and password you give are kept in memory until the program ends, and never written anywhere. Nothing else is kept from one run to the next.",
    "",
    "I hope The Tallywick saves you as much counting as it saves me.",
    "Comments, and wishes for what it should do next, are always welcome: write to me at",
    "",
    "tallywick@example.org",
    "",
    "Cheers!",
    "",
    " ",
};
}  // namespace

// Qt::Window makes this a top-level window even when it is given a parent; without the flag a
// parented widget would be drawn inside the parent. A parent still owns it and deletes it with its
// other children.
TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("The Tallywick - Help"));
    // Only the main window's closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(WindowFont(kMsSansSerif, 11, false));
    SetTextColour(this, kWindowBackground);
    SetBackground(this, kButtonFace);
    // The text area below is placed by hand, with no layout to stretch it, so the window must keep
    // this size. The two sizes go together: 8 + 641 + 8 = 657 across and 8 + 345 + 8 = 361 down,
    // an even margin of 8. Change one and the other must follow.
    setFixedSize(657, 361);
    PlaceOnScreen(this, QPoint(306, 165));
    // Escape closes the window, as it closes dialogs.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // A plain QWidget, unlike QDialog, does nothing with Escape by itself. The shortcut works
    // anywhere in the active window, so also while the text area has the focus. Closing hides the
    // window and does not delete it, as WA_DeleteOnClose is not set here, so it can be shown
    // again.
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 8, 641, 345);
    Memo1->setFixedSize(Memo1->size());
    // Set on the text area itself, so it overrides the window's font, which a child would
    // otherwise take over; the colour is set the same way.
    Memo1->setFont(WindowFont(kComicSans, 12, false));
    SetTextColour(Memo1, kNavy);
    // A bar that is always there keeps the width left for text constant, so the wrapping does not
    // depend on how long the help is.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wrapping at the widget's width is what allows the horizontal bar to be off: without it the
    // ends of long entries could not be scrolled to.
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QStringList lines;
    for (const char* line : kHelpLines)
        lines << QString::fromUtf8(line);
    // Joining puts a line break between entries and none after the last, so an empty entry becomes
    // a blank line: "About The Tallywick", "" and the next entry give a heading, a gap and a
    // paragraph. As plain text, characters such as < or & are shown as they stand.
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}
