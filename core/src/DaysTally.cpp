#include "DaysTally.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include "Calendar.h"
#include "DateLine.h"
#include "ElevenToEleven.h"
#include "LocalClock.h"
#include "MailDate.h"
#include "PrintableText.h"
#include "SameBytes.h"

using namespace std::chrono;

namespace {

void AddToGroup(std::vector<LineGroup>& groups, LineShape shape, std::string_view line)
{
    const auto group = std::find_if(groups.begin(), groups.end(), [shape](const LineGroup& g) { return g.shape == shape; });
    if (group != groups.end())
        ++group->lines;
    else
        groups.push_back(LineGroup{shape, 1, std::string(line.substr(0, LineGroup::kShownSize))});
}

// later's groups follow groups' in the file: a shape groups already has keeps
// its first line.
void MergeGroups(std::vector<LineGroup>& groups, std::vector<LineGroup>& later)
{
    for (LineGroup& group : later) {
        const auto mine =
            std::find_if(groups.begin(), groups.end(), [&](const LineGroup& g) { return g.shape == group.shape; });
        if (mine != groups.end())
            mine->lines += group.lines;
        else
            groups.push_back(std::move(group));
    }
}

// Why the clock cannot read a line whose date reads as shape.
LineShape ShapeByClock(DateShape shape) noexcept
{
    switch (shape) {
    case DateShape::NoZone:
        return LineShape::NoZone;
    case DateShape::UnknownZone:
        return LineShape::UnknownZone;
    case DateShape::WrongWeekday:
        return LineShape::WrongWeekday;
    case DateShape::NoSuchDate:
        return LineShape::NoSuchDate;
    default:
        return LineShape::Other;
    }
}

// Why a line that the text rules match to no day names none, judged from how
// the date reader reads the text after "Date:": any date and time it reads
// with a weekday that fits already names a day (DateLine), and a zone matters
// nothing to the text rules.
LineShape ShapeAsWritten(std::string_view field) noexcept
{
    const DateShape shape = ReadMailDate(field).shape;
    return shape == DateShape::WrongWeekday || shape == DateShape::NoSuchDate ? ShapeByClock(shape) : LineShape::Other;
}

// counted, the days some line added to in order, and between two of them that
// are at most kLongestQuietStretch + 1 days apart the quiet days.
std::vector<DayRow> WithQuietDays(const std::vector<DayRow>& counted)
{
    std::vector<DayRow> rows;
    rows.reserve(counted.size());
    for (std::size_t i = 0; i < counted.size(); ++i) {
        if (i > 0 && counted[i].day - counted[i - 1].day <= days(DaysOverview::kLongestQuietStretch + 1)) {
            for (sys_days quiet = counted[i - 1].day + days(1); quiet < counted[i].day; quiet += days(1))
                rows.push_back(DayRow{quiet, {}, {}});
        }
        rows.push_back(counted[i]);
    }
    return rows;
}

std::int64_t Lines(const std::vector<LineGroup>& groups) noexcept
{
    std::int64_t lines = 0;
    for (const LineGroup& group : groups)
        lines += group.lines;
    return lines;
}

}  // namespace

std::string_view DescribeShape(LineShape shape) noexcept
{
    switch (shape) {
    case LineShape::WrongWeekday:
        return "a weekday that does not fit the date";
    case LineShape::NoSuchDate:
        return "a date or time that does not exist";
    case LineShape::NoZone:
        return "no time zone";
    case LineShape::UnknownZone:
        return "a time zone that mail does not define";
    case LineShape::Other:
        break;
    }
    return "no date that can be read";
}

std::vector<GroupReportLine> ReportOfGroups(const std::vector<LineGroup>& groups)
{
    std::vector<const LineGroup*> largestFirst;
    for (const LineGroup& group : groups)
        largestFirst.push_back(&group);
    std::stable_sort(largestFirst.begin(), largestFirst.end(),
                     [](const LineGroup* a, const LineGroup* b) { return a->lines > b->lines; });
    std::vector<GroupReportLine> report;
    for (const LineGroup* group : largestFirst)
        report.push_back(GroupReportLine{group->lines, DescribeShape(group->shape), PrintableText(group->first)});
    return report;
}

std::int64_t DaysOverview::UnmatchedLines() const noexcept
{
    return Lines(unmatched);
}

std::int64_t DaysOverview::UnreadableLines() const noexcept
{
    return Lines(unreadable);
}

// Everything a tally holds, out of its header.
struct DaysTally::State {
    static constexpr std::size_t kLineKept = DateLineText::kMailLineLimit;

    struct Figures {
        DayFigures asWritten;
        DayFigures byClock;
    };

    // The day a date text names, remembered for the next line, which in an
    // export mostly names the same day.
    struct LastDay {
        char text[16];
        std::size_t size = SIZE_MAX;  // SIZE_MAX: nothing remembered yet
        std::optional<sys_days> day;

        template <class Parse>
        std::optional<sys_days> Of(std::string_view date, Parse parse);
    };

    State() = default;
    explicit State(const ClockZone& zone) : zone_(zone), clock_(std::in_place, zone) {}

    void Add(const DateLineText& line);
    // The text rules; false when the line names no day.
    bool AddAsWritten(std::string_view line);
    void AddByClock(const DateLineText& line);
    Figures& On(sys_days day);
    // One more of figure on day.
    void AddOne(sys_days day, PostFigures::Figure figure);
    void Merge(State& later);

    std::unordered_map<std::int32_t, Figures> days_;  // only days that some line added to, by day number
    std::int64_t dateLines_ = 0;
    std::vector<LineGroup> unmatched_;
    std::optional<ClockZone> zone_;
    std::optional<LocalClock> clock_;  // the zone's clock, with this tally's cache; set with zone_
    std::vector<LineGroup> unreadable_;
    std::int64_t readAsUtc_ = 0;
    // The last day looked up: lines come mostly in date order.
    std::int32_t lastDay_ = 0;
    Figures* last_ = nullptr;
    LastDay lastWithWeekday_;
    LastDay lastWithoutWeekday_;
    // Counting posts for their list: the posts kept, and the one being added.
    bool keepPosts_ = false;
    std::vector<PostFigures> posts_;
    PostFigures* adding_ = nullptr;
};

DaysTally::DaysTally() : state_(std::make_unique<State>()) {}

DaysTally::DaysTally(const ClockZone& zone) : state_(std::make_unique<State>(zone)) {}

DaysTally::DaysTally(DaysTally&&) noexcept = default;
DaysTally& DaysTally::operator=(DaysTally&&) noexcept = default;
DaysTally::~DaysTally() = default;

std::size_t DaysTally::HeadSize() const
{
    return State::kLineKept;
}

bool DaysTally::Unfolds() const
{
    return state_->clock_.has_value();
}

std::unique_ptr<DateLineAccumulator> DaysTally::Fresh() const
{
    auto fresh = state_->zone_ ? std::make_unique<DaysTally>(*state_->zone_) : std::make_unique<DaysTally>();
    fresh->state_->keepPosts_ = state_->keepPosts_;
    return fresh;
}

void DaysTally::AddPost(std::string_view dateField, std::uint64_t id)
{
    State& tally = *state_;
    if (!tally.keepPosts_ || id == 0) {
        AddDateField(*this, dateField);
        return;
    }
    PostFigures& post = tally.posts_.emplace_back();
    post.id = id;
    tally.adding_ = &post;
    AddDateField(*this, dateField);
    tally.adding_ = nullptr;
}

void DaysTally::KeepPosts()
{
    state_->keepPosts_ = true;
}

std::vector<PostFigures> DaysTally::TakePosts()
{
    return std::exchange(state_->posts_, {});
}

void DaysTally::Add(const DateLineText& line)
{
    state_->Add(line);
}

void DaysTally::Merge(DateLineAccumulator& later)
{
    state_->Merge(*static_cast<DaysTally&>(later).state_);
}

DaysTally::State::Figures& DaysTally::State::On(sys_days day)
{
    const std::int32_t number = DayNumberOf(day);
    if (!last_ || lastDay_ != number) {
        last_ = &days_[number];
        lastDay_ = number;
    }
    return *last_;
}

void DaysTally::State::Add(const DateLineText& line)
{
    ++dateLines_;
    const std::string_view firstLine = line.FirstLine();
    if (!AddAsWritten(firstLine))
        AddToGroup(unmatched_, ShapeAsWritten(firstLine.substr(DateLineText::kPrefix.size())), firstLine);
    if (clock_)
        AddByClock(line);
}

template <class Parse>
std::optional<sys_days> DaysTally::State::LastDay::Of(std::string_view date, Parse parse)
{
    if (date.size() != size || !SameBytes(date, std::string_view(text, size))) {
        if (date.size() > sizeof text) {
            size = SIZE_MAX;
            return parse(date);
        }
        size = date.size();
        if (size != 0)
            std::memcpy(text, date.data(), size);
        day = parse(date);
    }
    return day;
}

bool DaysTally::State::AddAsWritten(std::string_view text)
{
    // A line adds to day X as the counts would with X typed: once per key it
    // matches. Its eleven-to-eleven figure goes to X, or to the day after X
    // when its hour is 23, where X is that day's previous day.
    static_assert(kLineKept >= DateLine::kLineRead, "the line as the counts read it");
    const DateLine line(text);
    bool matched = false;
    const auto add = [&](std::optional<sys_days> day, std::string_view hour) {
        if (!day)
            return;
        matched = true;
        AddOne(*day, PostFigures::MidnightAsWritten);
        const sys_days elevenDay = ElevenToElevenDay(*day, IsLateHour(hour));
        if (IsWritableDay(elevenDay))
            AddOne(elevenDay, PostFigures::ElevenAsWritten);
    };
    add(lastWithWeekday_.Of(line.DateWithWeekday(), ParseDayWithWeekday), line.HourAfterWeekdayDate());
    add(lastWithoutWeekday_.Of(line.DateWithoutWeekday(), ParseDayWithoutWeekday), line.HourAfterShortDate());
    return matched;
}

void DaysTally::State::AddByClock(const DateLineText& line)
{
    const MailDate date = ReadMailDate(line.Field());
    if (!IsRead(date.shape)) {
        AddToGroup(unreadable_, ShapeByClock(date.shape), line.text);
        return;
    }
    const LocalClock::DayAndHour local = clock_->At(date.instant);
    if (!IsWritableDay(local.day)) {
        AddToGroup(unreadable_, LineShape::NoSuchDate, line.text);
        return;
    }
    if (date.readAsUtc)
        ++readAsUtc_;
    AddOne(local.day, PostFigures::MidnightByClock);
    const sys_days elevenDay = ElevenToElevenDay(local.day, IsLateHour(local.hour));
    if (IsWritableDay(elevenDay))
        AddOne(elevenDay, PostFigures::ElevenByClock);
}

void DaysTally::State::AddOne(sys_days day, PostFigures::Figure figure)
{
    Figures& figures = On(day);
    switch (figure) {
    case PostFigures::MidnightAsWritten:
        ++figures.asWritten.midnightToMidnight;
        break;
    case PostFigures::ElevenAsWritten:
        ++figures.asWritten.elevenToEleven;
        break;
    case PostFigures::MidnightByClock:
        ++figures.byClock.midnightToMidnight;
        break;
    case PostFigures::ElevenByClock:
        ++figures.byClock.elevenToEleven;
        break;
    }
    // A date line matches at most one day of each figure: its date with a
    // weekday and its date without one never both read as days.
    if (adding_)
        adding_->days[figure] = DayNumberOf(day);
}

void DaysTally::State::Merge(State& other)
{
    for (const auto& [day, figures] : other.days_) {
        Figures& mine = days_[day];
        mine.asWritten.midnightToMidnight += figures.asWritten.midnightToMidnight;
        mine.asWritten.elevenToEleven += figures.asWritten.elevenToEleven;
        mine.byClock.midnightToMidnight += figures.byClock.midnightToMidnight;
        mine.byClock.elevenToEleven += figures.byClock.elevenToEleven;
    }
    last_ = nullptr;
    dateLines_ += other.dateLines_;
    MergeGroups(unmatched_, other.unmatched_);
    MergeGroups(unreadable_, other.unreadable_);
    readAsUtc_ += other.readAsUtc_;
    posts_.insert(posts_.end(), other.posts_.begin(), other.posts_.end());
    other.posts_.clear();
}

DaysOverview DaysTally::Result() const
{
    const State& tally = *state_;
    DaysOverview overview;
    overview.dateLines = tally.dateLines_;
    overview.unmatched = tally.unmatched_;
    overview.zone = tally.zone_;
    overview.unreadable = tally.unreadable_;
    overview.readAsUtc = tally.readAsUtc_;

    std::vector<DayRow> counted;
    counted.reserve(tally.days_.size());
    for (const auto& [number, figures] : tally.days_)
        counted.push_back(DayRow{DayOfNumber(number), figures.asWritten, figures.byClock});
    std::sort(counted.begin(), counted.end(), [](const DayRow& a, const DayRow& b) { return a.day < b.day; });
    overview.days = WithQuietDays(counted);
    return overview;
}

namespace {

DaysOverview CountDaysWith(DaysTally& tally, DateSource& source, const ScanControl& control, SourceNotes* notes)
{
    SourceNotes told;
    ScanSource(source, tally, control, &told);
    if (notes)
        *notes = told;
    DaysOverview overview = tally.Result();
    overview.counted = control.what;
    overview.withoutDate = told.withoutDate;
    overview.copies = told.copies;
    return overview;
}

}  // namespace

DaysOverview CountDays(DateSource& source, const ScanControl& control, SourceNotes* notes)
{
    DaysTally tally;
    return CountDaysWith(tally, source, control, notes);
}

DaysOverview CountDays(DateSource& source, const ClockZone& zone, const ScanControl& control, SourceNotes* notes)
{
    DaysTally tally(zone);
    return CountDaysWith(tally, source, control, notes);
}

DaysOverview AsWritten(const DaysOverview& overview)
{
    DaysOverview written;
    written.counted = overview.counted;
    written.dateLines = overview.dateLines;
    written.withoutDate = overview.withoutDate;
    written.copies = overview.copies;
    written.unmatched = overview.unmatched;
    // Every day a line added to as written has a figure above 0 as written.
    std::vector<DayRow> counted;
    for (const DayRow& row : overview.days) {
        if (row.asWritten.midnightToMidnight != 0 || row.asWritten.elevenToEleven != 0)
            counted.push_back(DayRow{row.day, row.asWritten, {}});
    }
    written.days = WithQuietDays(counted);
    return written;
}
