/*
 * Runs the dialog and takes its choice only when accepted.
 */
#include "NewsGroupChooser.h"

std::optional<NewsGroupDialog::Choice> NewsGroupChooser::Choose(NewsGroupDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.TakeChoice();
}
