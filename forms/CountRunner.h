#pragma once

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QtConcurrent>

#include "DateSource.h"

class QTimer;

// Runs one count at a time off the window thread (QtConcurrent), so that the
// windows stay alive however long a file takes. Once a count has run for a
// while (a second, unless told otherwise) its progress is to be shown, which
// the windows do inside themselves (CountProgress), never taking the keyboard
// from a person typing; Cancel, CancelByPerson and Stop end the count within
// a block, or at once where it waits for a news server.
class CountRunner : public QObject {
    Q_OBJECT

public:
    explicit CountRunner(QObject* parent);
    ~CountRunner() override;

    bool Busy() const noexcept { return running_ != nullptr; }

    // How long a count runs before its progress is shown, from the next count on.
    void SetProgressDelay(std::chrono::milliseconds delay);

    // "Counting the posts of NAME ...": what the progress of a count of what
    // is named name says it does.
    static QString CountingText(const QString& name);

    // Starts work on a worker thread and returns at once; work is given the
    // control that reports progress and carries the request to stop. Later, on
    // the window's thread: done(result), or failed(the exception work threw),
    // or cancelled() when the count was stopped; what done or cancelled throw
    // goes to failed, which must not throw. doing is what the progress says
    // the count does; a group's articles read are told in figures beside it.
    // Must not be called while Busy().
    template <class Result>
    void Start(const QString& doing, std::function<Result(const ScanControl&)> work,
               std::function<void(const Result&)> done, std::function<void(std::exception_ptr)> failed,
               std::function<void()> cancelled);

    // Cancels the count that runs, if any, and waits for it to end; its
    // callbacks are not called.
    void Stop();

    // Asks the count that runs, if any, to stop, and returns at once: it ends
    // later as a cancelled count does, with cancelled(), unless its result or
    // failure was in already.
    void Cancel();

    // The person's Cancel: Cancel, and CancelledByPerson, so that the
    // windows forget the counts that were to follow this one.
    void CancelByPerson();

    // While held, the progress stays out of sight, so that a dialog that the
    // count waits on (a news server's password) is the one the person sees;
    // released, it comes back if it was due.
    void HoldProgress(bool hold);

signals:
    // A count has ended, whichever way, and its callback has run.
    void Finished();
    // The person cancelled the count that ran.
    void CancelledByPerson();
    // The progress of the count that runs is to be shown, with what it
    // does; until ProgressMoved says how far it has come, how far is not known.
    void ProgressShown(const QString& doing);
    // How far the count has come: value of maximum, and in the source's own
    // unit where it is not bytes ("1,200 of 3,000 articles read"), else empty.
    void ProgressMoved(int value, int maximum, const QString& read);
    // The progress is no longer to be shown.
    void ProgressHidden();

private:
    static constexpr int kSteps = 1000;

    // What the progress adds of a group: how many articles are read.
    static QString ArticlesRead(const ScanProgress& progress);

    // The progress of watcher's count, shown once it has run a while.
    void FollowProgress(const QString& doing, QFutureWatcherBase* watcher);
    void HideProgress();

    QTimer* showProgress_;          // brings the progress up once a count has run a while
    QString doing_;                 // what the count that runs does, as its progress says
    int value_ = 0;                 // how far it has come, of kSteps
    QString read_;                  // ... in its source's unit, where that is not bytes
    bool shown_ = false;            // its progress is shown
    bool held_ = false;             // HoldProgress(true) is in force
    bool progressDue_ = false;      // the progress would have come up while held
    QFutureWatcherBase* running_ = nullptr;  // the watcher of the count that runs; owned by this
    // The stop of the count that runs, which the count waits on as well as
    // the watcher's cancel: a count waiting for a server hears it at once.
    std::shared_ptr<std::stop_source> stop_;
};

template <class Result>
void CountRunner::Start(const QString& doing, std::function<Result(const ScanControl&)> work,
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
    FollowProgress(doing, watcher);
    watcher->setFuture(future);
}
