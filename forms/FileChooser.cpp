#include "FileChooser.h"

#include <QFileDialog>

std::optional<QString> FileChooser::Choose(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
