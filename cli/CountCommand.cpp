/*
 * Turns a command line into one of three runs, a merge of CSVs, a CSV of days or a single figure,
 * and turns its outcome into an exit status. RunCounter calls Run, which parses and checks the
 * words, resolves the zone and then either merges, hands over to the caller's handOver or builds a
 * Command over the checked options. Command::CountDays drives CountCollection and gathers what it
 * hands back, while Command::Count scans one source itself. A Stop thrown while checking carries a
 * status whose message has already been told; other exceptions are worded in Run. RunCounter then
 * flushes both streams, and a failed write there overrides the status Run gave.
 */
#include "CountCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stop_token>
#include <string_view>
#include <vector>

#include "CalendarPeriods.h"
#include "ClockCounts.h"
#include "ClockZone.h"
#include "CollectionCount.h"
#include "DaysCsv.h"
#include "DaysMerge.h"
#include "DaysTally.h"
#include "EInOutError.h"
#include "FileSource.h"
#include "OpenSource.h"
#include "PeriodCounts.h"
#include "PostIds.h"
#include "PostIdsFile.h"
#include "PrintableText.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "tallywick-count";

// UsageError prints this between the problem and the hint about --help, so it has to end with a
// line break of its own.
constexpr const char* kUsage =
    "Usage: tallywick-count [OPTION...] FILE DAY [PREVIOUS]\n"
    "       tallywick-count --days [OPTION...] FILE...\n"
    "       tallywick-count --merge CSV...\n";

// Goes to standard output through WriteResult, so --help ends with status 1 when the text cannot
// be written.
constexpr const char* kHelp =
    "Usage: tallywick-count [OPTION...] FILE DAY [PREVIOUS]\n"
    "       tallywick-count --days [OPTION...] FILE...\n"
    "       tallywick-count --merge CSV...\n"
    "Count the posts of one day in a newsgroup exported to a plain-text file,\n"
    "or straight from its news server.\n"
    "\n"
    "With DAY alone, prints the posts dated DAY, midnight to midnight\n"
    "(the \"00.00 - 00.00\" button). With PREVIOUS too, prints the posts from\n"
    "23:00 of PREVIOUS to 23:00 of DAY (the \"23.00 - 23.00\" button).\n"
    "A day is typed as a mail date writes it (\"Fri, 06 Apr 2001\", \"6 apr 01\")\n"
    "or as 2001-04-06. A Date line counts on the day and hour it writes, in\n"
    "any layout whose date and time can be read (\"Fri Apr  6 10:00:00 2001\").\n"
    "A DAY or PREVIOUS that names no day is compared as typed, and standard\n"
    "error says so. FILE - reads standard input. Files compressed with gzip,\n"
    "bzip2, xz or zstd are read as they are, and checked to their end; one whose\n"
    "window needs more than 128 MiB of memory is refused. A regular file is read\n"
    "to what it held when the count began.\n"
    "FILE may be a folder of messages: a Maildir (the files in cur/ and new/), an\n"
    "MH folder or a news spool folder (the files named by numbers), counted as the\n"
    "export of its messages in the order of their names would be.\n"
    "FILE may be a zip or tar archive (also .tar.gz, .tgz, .tar.bz2, .tar.xz,\n"
    ".tar.zst), told by its content: its members count as files named one after\n"
    "another in the archive's order, each checked against its CRC-32 and size;\n"
    "a damaged archive gives no count.\n"
    "\n"
    "FILE may also be a group on a news server: news://HOST[:PORT]/GROUP or\n"
    "nntp://... (port 119, TLS through STARTTLS where the server offers it), or\n"
    "nntps://HOST[:PORT]/GROUP or snews://... (TLS, port 563). Each article counts\n"
    "once, by the Date field of the server's overview; lines of the bodies are not\n"
    "seen. A user name and password come from ~/.netrc and go over TLS only.\n"
    "The dates fetched are kept in $XDG_CACHE_HOME/tallywick (~/.cache/tallywick),\n"
    "so that counting the group again fetches only the articles that arrived since.\n"
    "GROUP may be a wildmat (RFC 3977: * ? [...] and , with ! before what is left\n"
    "out; a ? written %3F): news://HOST/'de.comp.*' counts every group it matches,\n"
    "in the order of their names, over one connection, summed or, with\n"
    "--per-source, a block each named news://HOST/GROUP. A crosspost counts once in\n"
    "each group it was posted to. On a terminal, standard error shows the groups\n"
    "and articles done so far.\n"
    "TALLYWICK_CA_FILE names a PEM file of certificate authorities to trust besides\n"
    "the system's.\n"
    "\n"
    "  --days       print both counts for every day of the files, taken one after\n"
    "               another, as CSV (day,midnight_to_midnight,eleven_to_eleven).\n"
    "               Quiet days between posts are rows of 0, but a silence of more\n"
    "               than 31 days is left out: the rows jump over it. Standard\n"
    "               error tells how many date lines match no day, by how they look,\n"
    "               with the first line of each kind. Several files are read at\n"
    "               once, on every CPU the counter may use.\n"
    "  --posts      count posts, not date lines: each message once, on the day of\n"
    "               the first Date field of its own header, as written or by a\n"
    "               zone's clock; Date lines in bodies do not count, and a message\n"
    "               whose Message-ID was counted before (in the same FILE or one\n"
    "               before it, in the order given) is a copy and counts nowhere. An\n"
    "               mbox's messages start at its \"From \" lines, a folder's are its\n"
    "               files, a group's its articles; an export without \"From \" lines\n"
    "               starts one at a header block that holds a Path, Newsgroups,\n"
    "               Message-ID, Received, Return-Path or Xref field. With --days,\n"
    "               the CSV's figures are named posts_midnight_to_midnight,...\n"
    "               Standard error tells the posts without a Date field and the\n"
    "               copies left out.\n"
    "  --ids FILE   with --days --posts, also write to FILE the list of the posts\n"
    "               counted (a hash of each Message-ID and the rows it added to),\n"
    "               which --merge needs: name it as the CSV with .ids added.\n"
    "  --per-source with --days, a block of rows for each file, folder, group\n"
    "               or archive member (ARCHIVE:MEMBER), in the order given, led by\n"
    "               the column source (source,day,midnight_to_midnight,...).\n"
    "  --by PERIOD  with --days, count by day (the default), week, month or year:\n"
    "               a row per period, with the sums of its days' figures, in a\n"
    "               first column named for the period. A week runs from Monday\n"
    "               and is named by its Monday as a day is written, a month as\n"
    "               Apr 2001, a year as 2001. Quiet periods between two with posts\n"
    "               are rows of 0 while together they last at most 31 days (up to\n"
    "               4 weeks, one month); a longer silence is left out.\n"
    "  --merge CSV...\n"
    "               combine CSVs that --days wrote (with any --by and --zone) for\n"
    "               parts of a collection, counted on several machines, into\n"
    "               exactly the CSV that one --days run over all the parts would\n"
    "               write, in the order given. Each must be whole and counted\n"
    "               alike; else nothing is written. A CSV of --posts needs the\n"
    "               list of its posts beside it (CSV.ids, from --ids): a post\n"
    "               that an earlier CSV counted is taken off. Standard error\n"
    "               stays silent: the runs that wrote the CSVs told the lines\n"
    "               that name no day.\n"
    "               CSV - reads standard input.\n"
    "  --zone ZONE  count by the clock instead: read each date line as a date,\n"
    "               time and zone, and count the posts whose moment falls on DAY\n"
    "               in ZONE: UTC, an offset such as +0100, a name of the zone\n"
    "               database such as Europe/Amsterdam, or local: the zone TZ\n"
    "               names in any form the C library reads (Asia/Tokyo,\n"
    "               :/usr/share/zoneinfo/Asia/Tokyo, JST-9), /etc/localtime\n"
    "               without TZ; a TZ that cannot be counted by as the C library\n"
    "               would is refused, never replaced by another zone. Dates in\n"
    "               the form Fri Apr  6 10:00:00 2001 carry no zone and are read\n"
    "               as UTC. With --days,\n"
    "               the CSV gives the figures in ZONE first, then those as written.\n"
    "  --refresh    fetch the dates of every article of a news server's group\n"
    "               again, rather than those that arrived since the last count\n"
    "  --timeout SECONDS\n"
    "               how long to wait for a news server at each step (60)\n"
    "  --speed-limit BYTES\n"
    "               end a count whose news server sends fewer than BYTES bytes a\n"
    "               second for --speed-time seconds on end (100; 0: no limit)\n"
    "  --speed-time SECONDS\n"
    "               how long a news server may stay below --speed-limit (as long\n"
    "               as --timeout)\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of options\n"
    "\n"
    "Errors name the file or the group they concern. A file whose name says it is\n"
    "compressed but whose content is not is counted as plain text, and said so.\n"
    "\n"
    "Exit status: 0 with a count printed; 1 when a file or a group cannot be read\n"
    "or the output cannot be written; 2 for a usage error or an empty PREVIOUS,\n"
    "which are checked before any file is opened. A reader that quits early ends\n"
    "the counter by SIGPIPE, as it ends cat.\n";

// Tells the problem and returns the status instead of exiting, so that callers can wrap the call
// as Stop{UsageError(...)} and unwind to Run.
int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "%s: %s\n%sTry 'tallywick-count --help' for more information.\n", kProgram,
                 problem.c_str(), kUsage);
    return kExitUsage;
}

// Whether all of text reached out's buffer or the file behind it.
bool Write(std::FILE* out, std::string_view text)
{
    // True may only mean that the text is in the buffer. A disk that fills up later shows when the
    // stream is flushed, which is why RunCounter and WriteIds flush and look at the result.
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// Gives the exit status of a run whose whole output is text: 0, or 1 with the failure already told
// on standard error.
int WriteResult(std::string_view text)
{
    return Write(stdout, text) ? 0 : CounterFailure("Write error");
}

// What the arguments said, filled by ParseArguments except for zone, which FindZones supplies in
// Run before a Command is made. An empty ids or by means that the option was not given.
struct Options {
    bool days = false;
    bool merge = false;
    bool posts = false;
    std::optional<std::string> ids;  // --ids: where the list of posts goes
    std::optional<CalendarPeriod> by;
    bool perSource = false;
    std::vector<std::string> zoneNames;  // as given, each checked in turn; the last is counted by
    std::optional<ClockZone> zone;       // found once every argument has been checked
    NewsOptions news;
    std::vector<std::string> operands;
};

// An argument the parse stops at: --help, --version or a usage error, with
// the exit status once it is told.
struct Stop {
    // The exit status to return. The message belongs to whoever throws, since Run returns this
    // without printing anything.
    int status;
};

// The value of an option that takes one, as "--name VALUE" or "--name=VALUE",
// or nothing when arg is not that option. Moves i on past a separate value.
std::optional<std::string> OptionValue(std::string_view arg, std::string_view name, int argc, char** argv, int& i,
                                       const char* missing)
{
    // With the separate form, the next argument is the value whatever it looks like: "--ids
    // --days" names a file called --days. Only running out of arguments is an error.
    if (arg == name) {
        if (++i == argc)
            throw Stop{UsageError(missing)};
        return std::string(argv[i]);
    }
    // For "--zone=UTC" the name is 6 characters long, arg[6] is '=' and the value is "UTC". The
    // size test keeps that index in range, and the '=' test keeps "--zones" from passing as
    // "--zone". "--zone=" gives an empty value, not a missing one.
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=')
        return std::string(arg.substr(name.size() + 1));
    return std::nullopt;
}

// The whole number text gives, from least to most; else a usage error that
// says what option takes.
long long ReadNumber(const std::string& text, long long least, long long most, const std::string& takes)
{
    // strtoll leaves end at the first character it did not read, so "60s" is refused because *end
    // is 's'. An empty text leaves end on the terminating null and would pass as 0, hence its own
    // test.
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an error left by an
    // earlier call would otherwise refuse a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < least || value > most)
        throw Stop{UsageError(takes)};
    return value;
}

// Both limits are included: 1 second is the least and 86400, a whole day, the most. Zero is
// refused.
std::chrono::seconds ReadSeconds(const std::string& seconds, std::string_view option)
{
    return std::chrono::seconds(
        ReadNumber(seconds, 1, 86400, std::string(option) + " takes a number of seconds from 1 to 86400"));
}

// Reads the options and operands. Throws Stop.
Options ParseArguments(int argc, char** argv)
{
    // Options take effect from left to right and the first argument that stops the parse wins:
    // "--help --bad" shows the help, "--bad --help" is a usage error. Whether the options go
    // together is left to CheckOperands.
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is an operand, since it stands for standard input, and so is an empty
        // argument; testing for that first keeps arg[0] within the text. After "--", arguments
        // such as "--days" are operands too.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            options.operands.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            throw Stop{WriteResult(kHelp)};
        } else if (arg == "--version") {
            throw Stop{WriteResult("tallywick-count " TALLYWICK_VERSION "\n")};
        } else if (arg == "--days") {
            options.days = true;
        } else if (arg == "--merge") {
            options.merge = true;
        } else if (arg == "--posts") {
            options.posts = true;
        } else if (auto ids = OptionValue(arg, "--ids", argc, argv, i, "--ids needs a FILE")) {
            // A repeated --ids replaces the one before it, as do the other options with a single
            // value; --zone alone collects its values.
            options.ids = std::move(*ids);
        } else if (auto period = OptionValue(arg, "--by", argc, argv, i, "--by needs a PERIOD")) {
            // PeriodNamed gives nothing for a word it does not know, and that must be refused
            // here: an empty by would later read as the default, day.
            options.by = PeriodNamed(*period);
            if (!options.by)
                throw Stop{UsageError("--by takes day, week, month or year, not " + QuotedText(*period))};
        } else if (arg == "--per-source") {
            options.perSource = true;
        } else if (arg == "--refresh") {
            options.news.refresh = true;
        } else if (auto zone = OptionValue(arg, "--zone", argc, argv, i, "--zone needs a ZONE")) {
            // The names are only stored here. Looking them up reads zone data, which has to wait
            // until the other arguments have been checked.
            options.zoneNames.push_back(std::move(*zone));
        } else if (auto seconds = OptionValue(arg, "--timeout", argc, argv, i, "--timeout needs a number of SECONDS")) {
            options.news.timeout = ReadSeconds(*seconds, "--timeout");
        } else if (auto bytes = OptionValue(arg, "--speed-limit", argc, argv, i, "--speed-limit needs a number of BYTES")) {
            // ReadNumber has already kept the value between 0 and 1000000000, so the cast to an
            // unsigned type cannot turn a negative number into a huge one.
            options.news.speedLimit = static_cast<std::uint64_t>(ReadNumber(
                *bytes, 0, 1000000000, "--speed-limit takes a number of bytes a second from 0 to 1000000000"));
        } else if (auto time = OptionValue(arg, "--speed-time", argc, argv, i, "--speed-time needs a number of SECONDS")) {
            options.news.speedTime = ReadSeconds(*time, "--speed-time");
        } else {
            throw Stop{UsageError("unknown option " + QuotedText(arg))};
        }
    }
    return options;
}

// The sources the operands name: all of them with --days, else the first.
std::size_t SourceCount(const Options& options)
{
    // Without --days the operands after the first are DAY and PREVIOUS, which must not be taken
    // for sources: in "FILE DAY PREVIOUS" only operand 0 is one.
    return options.days ? options.operands.size() : 1;
}

// Checks how many operands there are and every news address among the
// sources. Returns whether some source is a group on a news server. Throws Stop.
bool CheckOperands(const Options& options)
{
    // A merge is settled here and returns early, because the rules below concern FILE and DAY
    // operands, which it has none of.
    if (options.merge) {
        // What the CSVs were counted by, their headers say.
        if (options.days || options.posts || options.ids || options.by || options.perSource ||
            !options.zoneNames.empty() || options.news.refresh || options.news.timeout)
            throw Stop{UsageError("--merge takes the period, zone and columns from the CSVs, and no other option")};
        if (options.operands.empty())
            throw Stop{UsageError("missing CSV")};
        // CSV names are not looked at as news addresses, so a merge never leads Run to hand over.
        return false;
    }
    if (options.by && !options.days)
        throw Stop{UsageError("--by goes with --days")};
    if (options.perSource && !options.days)
        throw Stop{UsageError("--per-source goes with --days")};
    if (options.ids && !(options.days && options.posts))
        throw Stop{UsageError("--ids goes with --days --posts")};
    if (options.days && options.operands.empty())
        throw Stop{UsageError("missing FILE")};
    // From here on a run without --days has two or three operands. ReadTypedDays and
    // Command::Count index operands[0] and operands[1] without checking again.
    if (!options.days && (options.operands.size() < 2 || options.operands.size() > 3))
        throw Stop{UsageError(options.operands.size() < 2 ? "missing FILE or DAY" : "too many arguments")};
    bool newsServer = false;
    // Checks every address before any source is opened, so a bad third address is a usage error at
    // once rather than a failure after two operands have been counted.
    for (std::size_t i = 0; i < SourceCount(options); ++i) {
        const std::string& operand = options.operands[i];
        if (!IsNewsAddress(operand))
            continue;
        // Parsed only for the exception it may throw; the result is dropped, and Command::Open
        // parses the address again when it needs it.
        try {
            ParseNewsAddress(operand, NewsAddressKind::GroupOrPattern);
        } catch (const BadNewsAddress& error) {
            throw Stop{UsageError(BadAddressMessage(operand, error))};
        }
        newsServer = true;
    }
    // Run acts on this: with a news source and no openGroup among its parts, it returns what
    // handOver gives instead of counting.
    return newsServer;
}

// The days typed, read before any zone or file is: DAY and PREVIOUS as keys,
// or as days of the clock with --zone.
struct TypedDays {
    // Chooses between the two ways of counting by keys. Which other members are filled depends on
    // --zone: day and previous without it, clockDay and clockPrevious with it.
    bool eleven = false;  // PREVIOUS given: from 23:00 to 23:00
    DateKeys day;
    DateKeys previous;
    std::optional<std::chrono::sys_days> clockDay;
    std::optional<std::chrono::sys_days> clockPrevious;
};

// Reads DAY and PREVIOUS; says on standard error which texts name no day.
// Throws Stop.
TypedDays ReadTypedDays(const Options& options)
{
    // Run calls this only without --days and after CheckOperands, so there are two or three
    // operands and operands[1] exists.
    const auto& operands = options.operands;
    // Goes by the names given, since options.zone is still empty at this point; FindZones runs
    // later.
    const bool byClock = !options.zoneNames.empty();
    TypedDays typed;
    typed.eleven = operands.size() == 3;
    if (byClock) {
        // By the clock a day has to be a real date, so an unreadable one is refused. Without a
        // zone the same text would merely be compared as typed. DAY is checked before an empty
        // PREVIOUS, so with both wrong it is DAY that is reported.
        typed.clockDay = ReadTypedDay(operands[1]);
        if (!typed.clockDay)
            throw Stop{UsageError("cannot read the day " + QuotedText(operands[1]))};
    }
    // PREVIOUS given as "" still makes three operands, so it asks for the count from 23:00 and is
    // refused rather than treated as absent. The status is that of a usage error, but the usage
    // text is not shown.
    if (typed.eleven && operands[2].empty()) {
        std::fputs("Please Enter previous day's date\n", stderr);
        throw Stop{kExitUsage};
    }
    if (byClock) {
        if (typed.eleven) {
            typed.clockPrevious = ReadTypedDay(operands[2]);
            if (!typed.clockPrevious)
                throw Stop{UsageError("cannot read the previous day " + QuotedText(operands[2]))};
        }
        // The keys stay unset here: with a zone, Count uses the clock days alone.
        return typed;
    }
    typed.day = MakeDateKeys(operands[1]);
    if (typed.eleven)
        typed.previous = MakeDateKeys(operands[2]);
    // Starts at 1 because operand 0 is the FILE; 1 is DAY and 2 is PREVIOUS. This is a notice
    // only, and the count goes on with the text as it was typed.
    for (std::size_t i = 1; i < operands.size(); ++i) {
        if (!(i == 1 ? typed.day : typed.previous).namesDay)
            std::fprintf(stderr, "%s: '%s' names no day; compared as typed\n", kProgram,
                         PrintableText(operands[i]).c_str());
    }
    return typed;
}

// Finds the zone each --zone names, in turn, its data read before any file is
// opened: a count never fails on it then. A zone that names none, or that the
// C library's TZ gives in a form that cannot be counted by, is a usage error;
// data that cannot be read is the failure of a file. Throws Stop.
std::optional<ClockZone> FindZones(const Options& options)
{
    // Stays empty when no --zone was given, which Command takes as counting dates as they are
    // written.
    std::optional<ClockZone> zone;
    for (const std::string& name : options.zoneNames) {
        try {
            // Each name overwrites the zone before it, so the last one counts, yet every name must
            // resolve: in "--zone Nowhere --zone UTC" the first still ends the run.
            zone = ClockZone::Find(name);
        } catch (const UnusableZone& refused) {
            // The clauses decide the exit status: a refused zone gives 2, while running out of
            // memory or failing to read the data gives 1. The general clause has to stay last, or
            // it would take what the narrower ones are for.
            throw Stop{UsageError(refused.what())};
        } catch (const std::bad_alloc&) {
            throw Stop{CounterFailure(kOutOfMemory)};
        } catch (const std::exception& error) {
            throw Stop{CounterFailure(error.what())};
        }
        // Finding nothing without an exception means that the name is unknown, which is again a
        // usage error.
        if (!zone)
            throw Stop{UsageError(UnknownZoneMessage(name))};
    }
    return zone;
}

// What standard error tells, once source has been counted, of what it told
// of itself: a line, or nothing.
std::string RemarkText(const std::string& name, const SourceNotes& notes)
{
    // An empty text means that there is nothing to say, so callers can print or append the result
    // without testing it.
    if (!notes.plainTextDespiteName)
        return {};
    return std::string(kProgram) + ": " + PrintableText(name) + ": " + PlainTextRemark(notes.plainTextDespiteName) +
           "\n";
}

void Remark(const std::string& name, const SourceNotes& notes)
{
    // Printed with fputs, so a percent sign in a file name is not read as a format.
    std::fputs(RemarkText(name, notes).c_str(), stderr);
}

// The groups of date lines that were not counted, lines in all, then a line each.
void ReportGroups(const char* heading, std::int64_t lines, const std::vector<LineGroup>& groups)
{
    // The cast matches %lld on platforms where std::int64_t is long rather than long long.
    std::fprintf(stderr, "%s: %lld\n", heading, static_cast<long long>(lines));
    for (const GroupReportLine& group : ReportOfGroups(groups)) {
        std::fprintf(stderr, "%8lld  %s: %s\n", static_cast<long long>(group.lines), std::string(group.shape).c_str(),
                     group.first.c_str());
    }
}

// What standard error tells of the posts a count of posts left out.
void ReportPostsLeftOut(std::int64_t withoutDate, std::int64_t copies)
{
    // A figure of 0 is not mentioned, so a run that left nothing out prints nothing here.
    if (withoutDate > 0)
        std::fprintf(stderr, "posts without a Date field: %lld\n", static_cast<long long>(withoutDate));
    if (copies > 0)
        std::fprintf(stderr, "copies of posts counted before, left out: %lld\n", static_cast<long long>(copies));
}

// Carries out a count once everything has been checked. It keeps references to the options and
// parts, so both must outlive it, and options.zone must be set before either count starts.
class Command {
public:
    Command(const Options& options, const CounterParts& parts) : options_(options), parts_(parts) {}

    // The order matters: the list's file is opened, the operands are counted, the CSV is written,
    // then the list, and last the remarks on the totals. An operand that fails throws out of
    // CountCollection before any CSV has gone to standard output.
    int CountDays() const
    {
        // Counts nothing itself: CountCollection makes the accumulators of operands and parts from
        // it with Fresh(). It has to live until that call returns, because the plan holds only its
        // address.
        DaysTally model = options_.zone ? DaysTally(*options_.zone) : DaysTally();
        // The deleter closes the file on every way out, exceptions included, and is not called
        // while the pointer is null.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> ids(nullptr, std::fclose);
        if (options_.ids) {
            // Opened first, so that a FILE that cannot be written fails before the count.
            ids.reset(std::fopen(options_.ids->c_str(), "wb"));
            if (!ids)
                throw EInOutError(IoCodeFromErrno(errno, *options_.ids), *options_.ids);
            // Asked of the model before the count starts, since that is what the accumulators are
            // made from.
            model.KeepPosts();
        }
        PartsKept kept;
        // The total of the whole collection, built with the same zone as the model so that the
        // operands' accumulators can be merged into it.
        DaysTally tally = options_.zone ? DaysTally(*options_.zone) : DaysTally();
        // Holds the CSV back until all operands have been counted. Written as it grew, it would
        // leave a partial CSV behind when a later operand failed.
        HeldOutput output(kOutputHeldInMemory);
        // By source, the header has to come before the rows that the count appends. Without
        // sources, the whole CSV is made from the total once the count is over.
        if (options_.perSource)
            output.Append(CsvHeader(Columns()));
        std::int64_t withoutDate = 0;
        std::int64_t copies = 0;
        // One set for all operands, so that a post in the second file is known as a copy of one in
        // the first. It must outlive the count, as the plan only points to it.
        PostIds posts;
        CollectionPlan plan = Plan(model, options_.ids ? &kept : nullptr);
        if (options_.posts) {
            // Besides choosing what is counted, this makes CountCollection use a single thread, so
            // that the operands reach the shared set in the order given and the first copy is the
            // one counted.
            plan.what = Counted::Posts;
            plan.posts = &posts;
        }
        // Called on this thread, one operand after another in the order given, so the totals and
        // the output need no lock even when several threads count.
        CountCollection(options_.operands, plan, [&](OperandCount& count) {
            tally.Merge(*count.lines);
            withoutDate += count.withoutDate;
            copies += count.copies;
            // Adds the operand's rows behind those of the operands before it. Without --per-source
            // no rows were made, and this moves nothing.
            count.rows.MoveTo(output);
            count.remarks.WriteTo(stderr);  // a failure shows when standard error is flushed
        });
        DaysOverview overview = tally.Result();
        overview.counted = What();
        if (!options_.perSource)
            output.Append(PeriodsCsv(overview, Period()));
        // The CSV goes out before the list of posts, so a failure here returns before anything has
        // been written to the list's file.
        if (!output.WriteTo(stdout))
            return CounterFailure("Write error");
        // The CSV is already on its way to standard output here, so a list that cannot be written
        // still shows as status 1.
        if (ids && !WriteIds(ids.get(), overview, tally, kept))
            return CounterFailure(PrintableText(*options_.ids) + ": Write error");
        if (options_.posts) {
            ReportPostsLeftOut(withoutDate, copies);
            // Counting nothing is a success: the CSV has been written, the note explains why it is
            // empty, and the status is 0. The reports below would have nothing to group.
            if (overview.dateLines == 0) {
                std::fputs("no posts with a Date field\n", stderr);
                return 0;
            }
        } else {
            if (withoutDate > 0)
                std::fprintf(stderr, "articles without a Date field: %lld\n", static_cast<long long>(withoutDate));
            if (overview.dateLines == 0) {
                std::fputs("no date lines: no line starts with \"Date:\"\n", stderr);
                return 0;
            }
        }
        ReportGroups("unmatched date lines", overview.UnmatchedLines(), overview.unmatched);
        // Lines the clock could not read are reported apart from the unmatched ones, and only when
        // a zone was counted by.
        if (overview.zone) {
            ReportGroups("date lines the clock could not read", overview.UnreadableLines(), overview.unreadable);
            if (overview.readAsUtc > 0)
                std::fprintf(stderr, "date lines without a zone, read as UTC: %lld\n",
                             static_cast<long long>(overview.readAsUtc));
        }
        return 0;
    }

    // Counts a single source on its own, without CountCollection; typed must come from
    // ReadTypedDays for the same options.
    int Count(const TypedDays& typed) const
    {
        const std::string& name = options_.operands[0];
        const std::unique_ptr<DateSource> source = Open(name);
        SourceNotes notes;
        ScanControl control;
        PostIds posts;
        control.what = What();
        if (options_.posts)
            control.posts = &posts;
        std::int64_t count;
        // The zone is tested first because with it typed.day and typed.previous are unset.
        // clockDay is sure to hold a value: a zone exists only if --zone was given, and then
        // ReadTypedDays threw for an unreadable DAY. An absent PREVIOUS is passed on as an empty
        // optional.
        if (options_.zone)
            count = CountByClock(*source, *options_.zone, *typed.clockDay, typed.clockPrevious, control, &notes);
        else if (typed.eleven)
            count = CountElevenToEleven(*source, typed.day, typed.previous, control, &notes);
        else
            count = CountMidnightToMidnight(*source, typed.day, control, &notes);
        Remark(name, notes);
        // The status is kept rather than returned at once, so the posts left out are told even
        // when the figure could not be written.
        const int status = WriteResult(std::to_string(count) + '\n');
        if (options_.posts)
            ReportPostsLeftOut(notes.withoutDate, notes.copies);
        return status;
    }

private:
    CalendarPeriod Period() const { return options_.by.value_or(CalendarPeriod::Day); }
    Counted What() const { return options_.posts ? Counted::Posts : Counted::DateLines; }

    // The columns of the CSV by source.
    CsvColumns Columns() const
    {
        CsvColumns columns;
        columns.period = Period();
        if (options_.zone)
            columns.zone = options_.zone->Name();
        columns.perSource = true;
        columns.posts = options_.posts;
        return columns;
    }

    // Output held past this much waits in a temporary file.
    static constexpr std::size_t kOutputHeldInMemory = std::size_t{4} << 20;

    // By source with --ids: each part's posts, with rows counted from the
    // part's first, in the order the parts were written.
    struct PartPosts {
        std::uint32_t rows = 0;  // the rows the part wrote
        std::vector<PostRows> posts;
    };
    // Filled by the plan's rowsOfPart on a counting thread, hence the mutex. WriteIds reads it
    // without locking, which it may do because CountCollection has returned by then.
    struct PartsKept {
        std::mutex mutex;
        std::vector<PartPosts> parts;
    };

    // Writes the list of posts (PostIdsFile.h) of the CSV written: those
    // kept by part, or by the tally without sources. False when the file
    // could not be written.
    bool WriteIds(std::FILE* file, const DaysOverview& overview, DaysTally& tally, PartsKept& kept) const
    {
        // The list repeats the header of the CSV it belongs to, so it must be built from the same
        // columns as the CSV: Columns() by source, else those taken from the result.
        const CsvColumns columns = options_.perSource ? Columns() : ColumnsOf(overview, Period());
        const std::string header = CsvHeader(columns);
        // A zone adds a second pair of figures: two by its clock and two as written make 4,
        // against 2 without a zone.
        const std::size_t figures = columns.zone ? 4 : 2;
        const std::string_view headerLine = std::string_view(header).substr(0, header.size() - 2);  // without CR LF
        // From the first failure on, the && chains skip further writes, so nothing is added after
        // a gap.
        bool written = Write(file, kPostIdsMagic) && Write(file, headerLine) && Write(file, "\n");
        std::uint32_t before = 0;  // the rows listed so far
        if (options_.perSource) {
            for (PartPosts& part : kept.parts) {
                for (PostRows& post : part.posts) {
                    // Turns row numbers within a part into row numbers of the whole CSV. If the
                    // first part wrote 3 rows, row 2 of the second becomes 5. A 0 is no row number
                    // and stays 0.
                    for (std::uint32_t& row : post.rows) {
                        if (row != 0)
                            row += before;
                    }
                    written = written && Write(file, PostIdsLine(post, figures));
                }
                // Added only after the part's own posts, whose rows are shifted by the parts
                // before them alone. A part without posts still moves the later ones by the rows
                // it wrote.
                before += part.rows;
            }
        } else {
            // The periods listed for the same overview and period as the CSV, so that a post's row
            // numbers fit the rows written there.
            const std::vector<PeriodRow> listed = ListedPeriods(overview, Period());
            for (const PostFigures& post : tally.TakePosts()) {
                const PostRows rows = RowsOfPost(post, listed, Period(), columns.zone.has_value(), 1);
                written = written && Write(file, PostIdsLine(rows, figures));
            }
            before = static_cast<std::uint32_t>(listed.size());
        }
        // Closes the list with the number of rows of the CSV, so a list cut short lacks its last
        // line.
        written = written && Write(file, "end " + std::to_string(before) + "\n");
        // The flush comes first so that it happens even after a failed write. It also has to be
        // here: the file is closed by a deleter whose result nobody looks at, so a full disk would
        // go unnoticed.
        return std::fflush(file) == 0 && written;
    }

    // How --days counts its operands: each part's rows of its own with
    // --per-source, its remark on standard error; its posts in kept, where
    // given.
    CollectionPlan Plan(const DaysTally& model, PartsKept* kept) const
    {
        // The plan borrows the model, kept and this Command through pointers and captures, so it
        // may not be used after any of them is gone.
        CollectionPlan plan;
        plan.model = &model;
        plan.open = [this](const std::string& name) { return Open(name); };
        if (options_.perSource) {
            plan.rowsOfPart = [this, kept](const std::string& part, DateLineAccumulator& lines) {
                // The cast holds because each part's accumulator is made by Fresh() from the
                // model, which is a DaysTally. The part is merged into its operand's accumulator
                // only after this function returns.
                DaysTally& partTally = static_cast<DaysTally&>(lines);
                // Serves both the rows written and the row numbers of the posts below; a second,
                // differing list would make those numbers point at the wrong rows.
                const std::vector<PeriodRow> listed = ListedPeriods(partTally.Result(), Period());
                std::string rows;
                AppendCsvRows(rows, Columns(), listed, PrintableText(part));
                if (kept) {
                    // Built before the lock is taken, as it touches only this part's own data; the
                    // lock covers no more than the push into the shared list.
                    PartPosts posts{static_cast<std::uint32_t>(listed.size()), {}};
                    for (const PostFigures& post : partTally.TakePosts())
                        posts.posts.push_back(RowsOfPost(post, listed, Period(), options_.zone.has_value(), 1));
                    // Counting posts, parts are counted one at a time, in order.
                    const std::lock_guard lock(kept->mutex);
                    kept->parts.push_back(std::move(posts));
                }
                return rows;
            };
        }
        plan.remark = RemarkText;
        // Operands that share an input cannot be read side by side: "-" given twice reads one
        // standard input, and a single news address puts the whole collection on one thread.
        plan.oneAtATime = std::count(options_.operands.begin(), options_.operands.end(), "-") > 1 ||
                          std::any_of(options_.operands.begin(), options_.operands.end(), IsNewsAddress);
        return plan;
    }

    // Serves both kinds of count. As the plan's open it may be called on several counting threads
    // at once, and it only reads the options and parts.
    std::unique_ptr<DateSource> Open(const std::string& name) const
    {
        // The counter alone counts the groups a pattern matches.
        if (parts_.openGroup && KindOfName(name, NamingRules::Counter()) == NamedKind::NewsGroup)
            return parts_.openGroup(ParseNewsAddress(name, NewsAddressKind::GroupOrPattern), options_.news);
        return OpenNamed(name, {}, NamingRules::Counter());
    }

    const Options& options_;
    const CounterParts& parts_;
};

// The arguments are checked in one order, so that a mistake gives the same
// exit status whatever else is wrong: first what the words alone tell (the
// options, how many operands, news addresses, the days typed), then the zone,
// whose data is read, and only then are the sources opened.
int Run(int argc, char** argv, const CounterParts& parts)
{
    try {
        Options options = ParseArguments(argc, argv);
        // CheckOperands comes first in the condition, so operands are checked even where openGroup
        // exists. When news cannot be read here, handOver's result becomes the exit status and
        // nothing below runs.
        if (CheckOperands(options) && !parts.openGroup)
            return parts.handOver();
        // Returns before typed days and zones are looked at, since the operands of a merge are
        // CSVs only.
        if (options.merge)
            return WriteResult(MergeDaysCsvs(options.operands));
        // With --days every operand is a source, so none may be read as a day and the typed days
        // stay empty and unused.
        const TypedDays typed = options.days ? TypedDays() : ReadTypedDays(options);
        options.zone = FindZones(options);
        const Command command(options, parts);
        return options.days ? command.CountDays() : command.Count(typed);
    } catch (const Stop& stop) {
        // Already told by whoever threw it; printing here would tell it twice.
        return stop.status;
    } catch (const std::bad_alloc&) {
        return CounterFailure(kOutOfMemory);
    } catch (const std::exception& error) {
        // Lets the caller word failures that are not known here. Without such a function, or when
        // it gives nothing, the exception's own text is used.
        if (parts.wordFailure) {
            if (const std::optional<std::string> worded = parts.wordFailure(error))
                return CounterFailure(*worded);
        }
        return CounterFailure(error.what());
    }
}

}  // namespace

// Tells a failure on standard error and returns status 1, so that a caller can report and return
// in one statement.
int CounterFailure(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, ErrorBoxText(message).c_str());
    return kExitFailure;
}

int RunCounter(int argc, char** argv, const CounterParts& parts)
{
    int status = Run(argc, argv, parts);
    // What is still buffered is written now, and a failure to write any of it
    // (a full disk, a closed output, a reader gone) fails the run: a script
    // must never take a cut-short CSV for a whole one.
    const bool outputFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    // The flush and the error flag are read before fclose, after which the stream may not be used.
    // fclose stands first in the condition so that it is called even when the output has already
    // failed.
    if (std::fclose(stdout) != 0 || outputFailed) {
        // A run that already failed has told why, so no second message is added. A status of 0 or
        // 2 becomes 1.
        if (status != kExitFailure)
            status = CounterFailure("Write error");
    }
    // Changes the status only: a message about standard error would have to go to the very stream
    // that failed.
    if (std::fflush(stderr) != 0 || std::ferror(stderr) != 0)
        status = kExitFailure;
    return status;
}
