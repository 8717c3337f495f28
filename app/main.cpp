// The Tallywick: the desktop program.

#include <QApplication>
#include <QIcon>

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The title names the program to the desktop and captions every error box.
    QApplication::setApplicationName(QStringLiteral("The Tallywick"));
    QApplication::setApplicationVersion(QStringLiteral(TALLYWICK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tallywick"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tallywick.png")));

    TForm1 form1;
    TForm3 form3;
    TForm2 form2;
    form1.SetHelpWindow(&form3);
    form1.SetWarningWindow(&form2);

    form1.show();
    return QApplication::exec();
}
