#include "CountRunner.h"

#include <QCoreApplication>
#include <QProgressDialog>

CountRunner::CountRunner(QWidget* window) : QObject(window), window_(window) {}

CountRunner::~CountRunner()
{
    Stop();
}

void CountRunner::ShowProgress(const QString& what, QFutureWatcherBase* watcher)
{
    auto* dialog = new QProgressDialog(QStringLiteral("Counting the posts of %1 ...").arg(what),
                                       QStringLiteral("Cancel"), 0, kSteps, window_);
    dialog->setObjectName(QStringLiteral("ProgressDialog1"));
    dialog->setWindowTitle(QCoreApplication::applicationName());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    // Shown only when the count lasts: most take less than this.
    dialog->setMinimumDuration(1000);
    dialog->setValue(0);
    connect(watcher, &QFutureWatcherBase::progressRangeChanged, dialog, &QProgressDialog::setRange);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, dialog, &QProgressDialog::setValue);
    // Cancel, Escape and the close box all cancel.
    connect(dialog, &QProgressDialog::canceled, watcher, &QFutureWatcherBase::cancel);
    progress_ = dialog;
}

void CountRunner::HideProgress()
{
    if (progress_) {
        progress_->hide();
        progress_->deleteLater();
    }
    progress_ = nullptr;
}

void CountRunner::Stop()
{
    if (!running_)
        return;
    QFutureWatcherBase* watcher = running_;
    running_ = nullptr;
    // Its callbacks would act on windows that are on their way out.
    watcher->disconnect(this);
    watcher->cancel();
    try {
        watcher->waitForFinished();
    } catch (...) {
        // What it failed with no longer matters to anyone.
    }
    watcher->deleteLater();
    HideProgress();
}

void CountRunner::Cancel()
{
    if (running_)
        running_->cancel();
}
