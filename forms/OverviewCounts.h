#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "ClockZone.h"
#include "DateSource.h"

class CountRunner;
class ErrorBox;
class PostsPerDayWindow;
class QWidget;

// Posts per Day's counts, on the runner that the main window's counts share:
// the clock Posts per Day wants, whether the count that runs is one of its
// own, and the clock to count once the count that runs has ended. Each
// overview counted goes to Posts per Day; a count that fails or is cancelled
// leaves it showing nothing, never the days of another file or clock.
class OverviewCounts : public QObject {
    Q_OBJECT

public:
    // Opens what the windows count now, on the window's thread; throws what
    // opening throws.
    using Opener = std::function<std::shared_ptr<DateSource>()>;

    // name: what the progress says is counted. window: where failures are shown.
    OverviewCounts(CountRunner& runner, ErrorBox& errorBox, PostsPerDayWindow& postsPerDay, Opener open,
                   std::function<QString()> name, QWidget* window);

    // Counts the days of what is open by zone (none: as each line names
    // them), its date lines or its posts as what says: at once when nothing
    // is counted, else once the count that runs has ended, and a count of
    // Posts per Day's own by another clock or of another what ends now. The
    // last asked for is the one counted. bringForward is handed to Counted.
    // Throws what opening throws when the count starts at once.
    void Count(const std::optional<ClockZone>& zone, ::Counted what, bool bringForward = false);

    // Whether a count waits for the one that runs to end.
    bool Waiting() const noexcept { return next_.has_value(); }

    // Forgets the count that waits, if any.
    void ForgetWaiting() noexcept { next_.reset(); }

signals:
    // Posts per Day shows the overview just counted.
    void Counted(bool bringForward);

private:
    struct Wish {
        std::optional<ClockZone> zone;
        ::Counted what = ::Counted::DateLines;
        bool bringForward = false;
    };

    void Start(const Wish& wish);
    // The runner has ended a count: the one that waits, if any, starts.
    void StartWaiting();

    CountRunner& runner_;
    ErrorBox& errorBox_;
    PostsPerDayWindow& postsPerDay_;
    Opener open_;
    std::function<QString()> name_;
    QWidget* window_;
    bool running_ = false;      // the count that runs is one of these
    std::optional<Wish> next_;  // to count once the count that runs has ended
};
