#pragma once

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QtConcurrent>

#include "DateSource.h"

class QProgressDialog;
class QTimer;
class QWidget;

// Runs one count at a time off the window thread (QtConcurrent), so that the
// windows stay alive however long a file takes. A progress dialog, modal to the
// program, appears when a count has run for a while (a second, unless told
// otherwise); its Cancel, its close box, Escape and Stop() all cancel the
// count, which then ends within a block, or at once where it waits for a news
// server.
class CountRunner : public QObject {
    Q_OBJECT

public:
    // window: what the progress dialog belongs to.
    explicit CountRunner(QWidget* window);
    ~CountRunner() override;

    bool Busy() const noexcept { return running_ != nullptr; }

    // How long a count runs before its progress is shown, from the next count on.
    void SetProgressDelay(std::chrono::milliseconds delay);

    // Starts work on a worker thread and returns at once; work is given the
    // control that reports progress and carries the request to stop. Later, on
    // the window's thread: done(result), or failed(the exception work threw),
    // or cancelled() when the person stopped it; what done or cancelled throw
    // goes to failed, which must not throw. what names the file for the
    // dialog, which tells the articles of a news server's group in figures.
    // Must not be called while Busy().
    template <class Result>
    void Start(const QString& what, std::function<Result(const ScanControl&)> work,
               std::function<void(const Result&)> done, std::function<void(std::exception_ptr)> failed,
               std::function<void()> cancelled);

    // Cancels the count that runs, if any, and waits for it to end; its
    // callbacks are not called.
    void Stop();

    // Asks the count that runs, if any, to stop, and returns at once: it ends
    // later as a cancelled count does, with cancelled(), unless its result or
    // failure was in already.
    void Cancel();

    // While held, the progress dialog stays out of sight, so that a dialog
    // that the count waits on (a news server's password) is the one the
    // person sees and can use; released, it comes back if it was due.
    void HoldProgress(bool hold);

signals:
    // A count has ended, whichever way, and its callback has run.
    void Finished();

private:
    static constexpr int kSteps = 1000;

    // The text the dialog adds under its own: how many articles are read.
    static QString ArticlesRead(const ScanProgress& progress);

    // The dialog that follows watcher's count, shown once it has run a while.
    void ShowProgress(const QString& what, QFutureWatcherBase* watcher);
    void HideProgress();

    QWidget* window_;
    QPointer<QProgressDialog> progress_;
    QTimer* showProgress_;                   // brings progress_ up once a count has run a while
    bool held_ = false;                      // HoldProgress(true) is in force
    bool progressDue_ = false;               // progress_ would have come up while held
    QFutureWatcherBase* running_ = nullptr;  // the watcher of the count that runs; owned by this
    // The stop of the count that runs, which the count waits on as well as
    // the watcher's cancel: a count waiting for a server hears it at once.
    std::shared_ptr<std::stop_source> stop_;
};

template <class Result>
void CountRunner::Start(const QString& what, std::function<Result(const ScanControl&)> work,
                        std::function<void(const Result&)> done, std::function<void(std::exception_ptr)> failed,
                        std::function<void()> cancelled)
{
    auto stop = std::make_shared<std::stop_source>();
    stop_ = stop;
    QFuture<Result> future = QtConcurrent::run([work = std::move(work), stop](QPromise<Result>& promise) {
        promise.setProgressRange(0, kSteps);
        ScanControl control;
        control.stop = stop->get_token();
        control.progress = [&](const ScanProgress& progress) {
            if (promise.isCanceled())
                stop->request_stop();
            if (progress.total <= 0)
                return;
            const int step = static_cast<int>(
                kSteps * std::min(1.0, static_cast<double>(progress.done) / static_cast<double>(progress.total)));
            if (progress.unit == ScanProgress::Unit::Articles)
                promise.setProgressValueAndText(step, ArticlesRead(progress));
            else
                promise.setProgressValue(step);
        };
        try {
            promise.addResult(work(control));
        } catch (const ScanCancelled&) {
            // No result: the future reads as cancelled.
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
    auto* watcher = new QFutureWatcher<Result>(this);
    running_ = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, done = std::move(done), failed = std::move(failed), cancelled = std::move(cancelled)] {
                running_ = nullptr;
                stop_.reset();
                watcher->deleteLater();
                HideProgress();
                QFuture<Result> ended = watcher->future();
                std::exception_ptr failure;
                try {
                    ended.waitForFinished();
                } catch (...) {
                    failure = std::current_exception();
                }
                // What the window makes of the result may fail too (memory):
                // it goes where the count's own failures go, never into the
                // event loop.
                try {
                    if (failure)
                        failed(failure);
                    else if (ended.resultCount() > 0)
                        done(ended.result());
                    else
                        cancelled();
                } catch (...) {
                    failed(std::current_exception());
                }
                emit Finished();
            });
    ShowProgress(what, watcher);
    watcher->setFuture(future);
}
