/*
 * Runs the dialog's own modal loop and ignores its result.
 */
#include "MessagePresenter.h"

#include <QDialog>

void MessagePresenter::ShowModal(QDialog& dialog)
{
    dialog.exec();
}
