#include "OverviewCounts.h"

#include <string>
#include <utility>

#include "CountRunner.h"
#include "DaysTally.h"
#include "ErrorBox.h"
#include "PostIds.h"
#include "PostsPerDayWindow.h"

namespace {

// What Posts per Day tells of what was counted, besides its date lines.
std::string SourceRemark(const SourceNotes& notes)
{
    if (notes.plainTextDespiteName)
        return PlainTextRemark(notes.plainTextDespiteName);
    std::string remark;
    if (notes.withoutDate > 0)
        remark = std::to_string(notes.withoutDate) + (notes.withoutDate == 1
                                                          ? " article has no Date field and counts nowhere"
                                                          : " articles have no Date field and count nowhere");
    if (notes.copies > 0) {
        if (!remark.empty())
            remark += "; ";
        remark += std::to_string(notes.copies) + (notes.copies == 1
                                                      ? " copy of a post counted before counts nowhere"
                                                      : " copies of posts counted before count nowhere");
    }
    return remark;
}

// Posts per Day's figures, and what it tells of what was counted.
struct CountedDays {
    DaysOverview overview;
    std::string remark;
};

}  // namespace

OverviewCounts::OverviewCounts(CountRunner& runner, ErrorBox& errorBox, PostsPerDayWindow& postsPerDay, Opener open,
                               std::function<QString()> name, QWidget* window)
    : QObject(window), runner_(runner), errorBox_(errorBox), postsPerDay_(postsPerDay), open_(std::move(open)),
      name_(std::move(name)), window_(window)
{
    connect(&runner_, &CountRunner::Finished, this, &OverviewCounts::StartWaiting);
}

void OverviewCounts::Count(const std::optional<ClockZone>& zone, ::Counted what, bool bringForward)
{
    const Wish wish{zone, what, bringForward};
    if (!runner_.Busy()) {
        Start(wish);
        return;
    }
    // One of Posts per Day's own counts is of a clock no longer wanted.
    next_ = wish;
    if (running_)
        runner_.Cancel();
}

void OverviewCounts::StartWaiting()
{
    // Another count may have taken the runner first: this one waits for it.
    if (!next_ || runner_.Busy())
        return;
    const Wish wish = *next_;
    next_.reset();
    errorBox_.Run(window_, [this, &wish] { Start(wish); });
}

void OverviewCounts::Start(const Wish& wish)
{
    std::shared_ptr<DateSource> source;
    try {
        source = open_();
    } catch (...) {
        postsPerDay_.Clear();
        throw;
    }
    const std::optional<ClockZone> zone = wish.zone;
    const ::Counted what = wish.what;
    // Never the days of another file or clock while these are counted.
    postsPerDay_.ShowCounting(name_());
    runner_.Start<CountedDays>(
        CountRunner::CountingText(name_()),
        [source, zone, what](const ScanControl& given) {
            CountedDays days;
            SourceNotes notes;
            PostIds posts;
            ScanControl control = given;
            control.what = what;
            control.posts = &posts;
            days.overview = zone ? CountDays(*source, *zone, control, &notes) : CountDays(*source, control, &notes);
            days.remark = SourceRemark(notes);
            return days;
        },
        // Each of these ends one of Posts per Day's counts, and may start
        // another (a new file's, where Posts per Day is open).
        [this, bringForward = wish.bringForward](const CountedDays& days) {
            running_ = false;
            postsPerDay_.SetFileRemark(QString::fromStdString(days.remark));
            postsPerDay_.ShowOverview(name_(), days.overview);
            emit Counted(bringForward);
        },
        [this](std::exception_ptr failure) {
            running_ = false;
            errorBox_.Run(window_, [this] { postsPerDay_.Clear(); });
            errorBox_.Report(window_, failure);
        },
        [this] {
            running_ = false;
            // Unless another clock's count follows at once.
            if (!next_)
                postsPerDay_.Clear();
        });
    running_ = true;
}
