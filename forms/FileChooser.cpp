#include "FileChooser.h"

#include <QApplication>
#include <QFileDialog>

std::optional<QString> FileChooser::Choose(QFileDialog& dialog)
{
    const int answer = dialog.exec();
    // The dialog's list of names that complete the typed one can outlive it:
    // a window manager hands the focus back only later, and until then the
    // list stays on screen and takes the next key typed in the program.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Popup)
            window->hide();
    }
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
