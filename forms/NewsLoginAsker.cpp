/*
 * Runs the dialog modally and reads its boxes only after acceptance.
 */
#include "NewsLoginAsker.h"

#include "NewsLoginDialog.h"

std::optional<NewsCredentials> NewsLoginAsker::Ask(NewsLoginDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Credentials();
}
