// The Tallywick: the desktop program.

#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include "NewsAddress.h"
#include "PrintableText.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The title names the program to the desktop and captions every error box.
    QApplication::setApplicationName(QStringLiteral("The Tallywick"));
    QApplication::setApplicationVersion(QStringLiteral(TALLYWICK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("io.github.tallywick.Tallywick"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/tallywick.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    QCommandLineParser arguments;
    arguments.setApplicationDescription(
        QStringLiteral("Counts the posts of one day in a newsgroup: an export, a folder of messages or a group on a "
                       "news server."));
    arguments.addHelpOption();
    arguments.addVersionOption();
    arguments.addPositionalArgument(QStringLiteral("file"),
                                    QStringLiteral("The export, folder of messages or news://HOST/GROUP to open."),
                                    QStringLiteral("[file]"));
    arguments.process(application);

    // The windows outlive none of the others' uses of them: the main window
    // goes last, after the help and warning windows it shows.
    TForm1 form1;
    TForm3 form3;
    TForm2 form2;
    form1.SetHelpWindow(&form3);
    form1.SetWarningWindow(&form2);
    if (!arguments.positionalArguments().isEmpty()) {
        const QString file = arguments.positionalArguments().constFirst();
        const std::string text = file.toStdString();
        if (IsNewsAddress(text)) {
            try {
                form1.ChooseNewsGroup(ParseNewsAddress(text));
            } catch (const BadNewsAddress& error) {
                std::fprintf(stderr, "tallywick: %s\n", BadAddressMessage(text, error).c_str());
                return 2;
            }
        } else {
            form1.ChooseFile(file);
        }
    }

    form1.show();
    return QApplication::exec();
}
