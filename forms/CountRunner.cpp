/*
 * Keeps the state of the one running count and tells the windows about it by signals. Start, a
 * template in the header, sets running_ and stop_ and calls FollowProgress, which starts the
 * timer; the count's end or Stop clears them and hides the progress. Moves are recorded from the
 * start but sent on only while shown_ is set.
 */
#include "CountRunner.h"

#include <QLocale>
#include <QTimer>

using namespace std::chrono_literals;

CountRunner::CountRunner(QObject* parent) : QObject(parent), showProgress_(new QTimer(this))
{
    setObjectName(QStringLiteral("CountRunner"));
    showProgress_->setSingleShot(true);
    // Most counts take less: they show no progress at all.
    showProgress_->setInterval(1s);
    connect(showProgress_, &QTimer::timeout, this, [this] {
        if (!running_)
            return;
        // The timer fires once for a count, so progress held back now is noted for
        // HoldProgress(false) to bring up.
        if (held_) {
            progressDue_ = true;
            return;
        }
        shown_ = true;
        emit ProgressShown(doing_);
        // Moves that came in before the progress was shown were only recorded, so the latest is
        // sent on now.
        if (value_ > 0 || !read_.isEmpty())
            emit ProgressMoved(value_, kSteps, read_);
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

QString CountRunner::CountingText(const QString& name)
{
    return QStringLiteral("Counting the posts of %1 ...").arg(name);
}

QString CountRunner::ArticlesRead(const ScanProgress& progress)
{
    const QLocale locale;
    return QStringLiteral("%1 of %2 articles read")
        .arg(locale.toString(static_cast<qlonglong>(progress.done)), locale.toString(static_cast<qlonglong>(progress.total)));
}

void CountRunner::FollowProgress(const QString& doing, QFutureWatcherBase* watcher)
{
    doing_ = doing;
    value_ = 0;
    read_.clear();
    progressDue_ = false;
    const auto moved = [this, watcher] {
        // A notice from a watcher that is no longer the running one must not overwrite the next
        // count's figures.
        if (running_ != watcher)
            return;
        value_ = watcher->progressValue();
        read_ = watcher->progressText();
        if (shown_)
            emit ProgressMoved(value_, kSteps, read_);
    };
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, moved);
    connect(watcher, &QFutureWatcherBase::progressTextChanged, this, moved);
    showProgress_->start();
}

void CountRunner::HideProgress()
{
    showProgress_->stop();
    progressDue_ = false;
    if (shown_) {
        shown_ = false;
        emit ProgressHidden();
    }
}

void CountRunner::HoldProgress(bool hold)
{
    held_ = hold;
    if (hold && shown_) {
        shown_ = false;
        progressDue_ = true;
        emit ProgressHidden();
    } else if (!hold && progressDue_ && running_) {
        progressDue_ = false;
        shown_ = true;
        emit ProgressShown(doing_);
        if (value_ > 0 || !read_.isEmpty())
            emit ProgressMoved(value_, kSteps, read_);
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
    // Drops only this side's share: the worker's function holds its own.
    stop_.reset();
    try {
        // Throws again what the work threw, and keeps the work from outliving the runner when the
        // destructor calls Stop.
        watcher->waitForFinished();
    } catch (...) {
        // What it failed with no longer matters to anyone.
    }
    // The finished handler that Start connected was cut off above, so its clean-up is done here,
    // and Finished is not emitted.
    watcher->deleteLater();
    HideProgress();
}

void CountRunner::Cancel()
{
    if (!running_)
        return;
    // running_ stays set, so Busy() remains true until the finished handler runs.
    running_->cancel();
    stop_->request_stop();
}

void CountRunner::CancelByPerson()
{
    if (!running_)
        return;
    Cancel();
    emit CancelledByPerson();
}
