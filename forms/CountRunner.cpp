#include "CountRunner.h"

#include <limits>

#include <QCoreApplication>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>

using namespace std::chrono_literals;

CountRunner::CountRunner(QWidget* window) : QObject(window), window_(window), showProgress_(new QTimer(this))
{
    setObjectName(QStringLiteral("CountRunner"));
    showProgress_->setSingleShot(true);
    // Most counts take less: they show no progress at all.
    showProgress_->setInterval(1s);
    connect(showProgress_, &QTimer::timeout, this, [this] {
        if (!progress_)
            return;
        if (held_)
            progressDue_ = true;
        else
            progress_->show();
    });
}

CountRunner::~CountRunner()
{
    Stop();
}

void CountRunner::SetProgressDelay(std::chrono::milliseconds delay)
{
    showProgress_->setInterval(delay);
}

QString CountRunner::ArticlesRead(const ScanProgress& progress)
{
    const QLocale locale;
    return QStringLiteral("%1 of %2 articles read")
        .arg(locale.toString(static_cast<qlonglong>(progress.done)), locale.toString(static_cast<qlonglong>(progress.total)));
}

void CountRunner::ShowProgress(const QString& what, QFutureWatcherBase* watcher)
{
    const QString label = QStringLiteral("Counting the posts of %1 ...").arg(what);
    auto* dialog = new QProgressDialog(label, QStringLiteral("Cancel"), 0, kSteps, window_);
    dialog->setObjectName(QStringLiteral("CountProgress"));
    dialog->setWindowTitle(QCoreApplication::applicationName());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    // It comes up by showProgress_ alone, which can be held.
    dialog->setMinimumDuration(std::numeric_limits<int>::max());
    dialog->setValue(0);
    connect(watcher, &QFutureWatcherBase::progressRangeChanged, dialog, &QProgressDialog::setRange);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, dialog, &QProgressDialog::setValue);
    connect(watcher, &QFutureWatcherBase::progressTextChanged, dialog,
            [dialog, label](const QString& text) { dialog->setLabelText(label + QLatin1Char('\n') + text); });
    // Cancel, Escape and the close box all cancel; a dialog on its way out
    // (it says canceled as it goes) never cancels the count after its own.
    connect(dialog, &QProgressDialog::canceled, watcher, [this, watcher] {
        if (running_ == watcher)
            Cancel();
    });
    progress_ = dialog;
    progressDue_ = false;
    showProgress_->start();
}

void CountRunner::HideProgress()
{
    showProgress_->stop();
    progressDue_ = false;
    if (progress_) {
        progress_->hide();
        progress_->deleteLater();
    }
    progress_ = nullptr;
}

void CountRunner::HoldProgress(bool hold)
{
    held_ = hold;
    if (!progress_)
        return;
    if (hold && progress_->isVisible()) {
        progress_->hide();
        progressDue_ = true;
    } else if (!hold && progressDue_) {
        progressDue_ = false;
        progress_->show();
    }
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
    stop_->request_stop();
    stop_.reset();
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
    if (!running_)
        return;
    running_->cancel();
    stop_->request_stop();
}
