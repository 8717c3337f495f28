// tallywick-count: the counts of the desktop program, for scripts.
//
// Built twice: tallywick-count, and with TALLYWICK_WITH_NEWS
// tallywick-count-news, which has the network and TLS code as well. A count of
// a group on a news server runs the second in the first's place: the libraries
// it needs take a few milliseconds to load, which every count of a file would
// otherwise pay.

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ClockCounts.h"
#include "ClockZone.h"
#include "DaysCsv.h"
#include "DaysTally.h"
#include "EInOutError.h"
#include "ExportFile.h"
#include "MessageFolder.h"
#include "NewsAddress.h"
#include "PeriodCounts.h"
#include "PrintableText.h"

#ifdef TALLYWICK_WITH_NEWS
#include "NewsError.h"
#include "NewsGroupSource.h"
#else
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>
#endif

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "tallywick-count";

constexpr const char* kUsage =
    "Usage: tallywick-count [OPTION...] FILE DAY [PREVIOUS]\n"
    "       tallywick-count --days [OPTION...] FILE...\n";

constexpr const char* kHelp =
    "Usage: tallywick-count [OPTION...] FILE DAY [PREVIOUS]\n"
    "       tallywick-count --days [OPTION...] FILE...\n"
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
    "\n"
    "FILE may also be a group on a news server: news://HOST[:PORT]/GROUP or\n"
    "nntp://... (port 119, TLS through STARTTLS where the server offers it), or\n"
    "nntps://HOST[:PORT]/GROUP or snews://... (TLS, port 563). Each article counts\n"
    "once, by the Date field of the server's overview; lines of the bodies are not\n"
    "seen. A user name and password come from ~/.netrc and go over TLS only.\n"
    "The dates fetched are kept in $XDG_CACHE_HOME/tallywick (~/.cache/tallywick),\n"
    "so that counting the group again fetches only the articles that arrived since.\n"
    "TALLYWICK_CA_FILE names a PEM file of certificate authorities to trust besides\n"
    "the system's.\n"
    "\n"
    "  --days       print both counts for every day of the files, taken one after\n"
    "               another, as CSV (day,midnight_to_midnight,eleven_to_eleven).\n"
    "               Quiet days between posts are rows of 0, but a silence of more\n"
    "               than 31 days is left out: the rows jump over it. Standard\n"
    "               error tells how many date lines match no day, by how they look,\n"
    "               with the first line of each kind.\n"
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

int Fail(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, ErrorBoxText(message).c_str());
    return kExitFailure;
}

// text as a message shows what a person typed: quoted, and escaped as a line
// from a file is, so that no byte of it can command the terminal.
std::string Quoted(std::string_view text)
{
    std::string quoted = "'";
    quoted += PrintableText(text);
    quoted += '\'';
    return quoted;
}

int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "%s: %s\n%sTry 'tallywick-count --help' for more information.\n", kProgram,
                 problem.c_str(), kUsage);
    return kExitUsage;
}

// Whether all of text reached out's buffer or the file behind it.
bool Write(std::FILE* out, std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

int WriteResult(std::string_view text)
{
    return Write(stdout, text) ? 0 : Fail("Write error");
}

// Tells, once file has been counted, that it was counted as plain text
// although its name says it is compressed.
void RemarkOnName(const std::string& file, const ByteSource& counted)
{
    const std::string remark = PlainTextDespiteName(file, counted);
    if (!remark.empty())
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, PrintableText(file).c_str(), remark.c_str());
}

// Finds the zone named name, its data read before any file is opened: a
// count never fails on it then. Returns 0, or the exit status of the failure,
// told: a zone that names none, or that the C library's TZ gives in a form
// that cannot be counted by, is a usage error; data that cannot be read is the
// failure of a file.
int FindZone(const std::string& name, std::optional<ClockZone>& zone)
{
    try {
        zone = ClockZone::Find(name);
    } catch (const UnusableZone& refused) {
        return UsageError(refused.what());
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory");
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    if (!zone)
        return UsageError("unknown zone " + Quoted(name) +
                          ": give UTC, an offset such as +0100, a name such as Europe/Amsterdam, or local");
    return 0;
}

struct Options {
    bool days = false;
    std::vector<std::string> zoneNames;  // as given, each checked in turn; the last is counted by
    std::optional<ClockZone> zone;       // found once every argument has been checked
    bool refresh = false;                          // --refresh
    std::optional<std::chrono::seconds> timeout;  // --timeout
    std::vector<std::string> operands;
};

// The days typed, read before any zone or file is: DAY and PREVIOUS as keys,
// or as days of the clock with --zone.
struct TypedDays {
    bool eleven = false;  // PREVIOUS given: from 23:00 to 23:00
    DateKeys day;
    DateKeys previous;
    std::optional<std::chrono::sys_days> clockDay;
    std::optional<std::chrono::sys_days> clockPrevious;
};

// Reads DAY and PREVIOUS. Returns 0, or the exit status of a usage error,
// told; says on standard error which texts name no day.
int ReadTypedDays(const Options& options, TypedDays& typed)
{
    const auto& operands = options.operands;
    const bool byClock = !options.zoneNames.empty();
    typed.eleven = operands.size() == 3;
    if (byClock) {
        typed.clockDay = ReadTypedDay(operands[1]);
        if (!typed.clockDay)
            return UsageError("cannot read the day " + Quoted(operands[1]));
    }
    if (typed.eleven && operands[2].empty()) {
        std::fputs("Please Enter previous day's date\n", stderr);
        return kExitUsage;
    }
    if (byClock) {
        if (typed.eleven) {
            typed.clockPrevious = ReadTypedDay(operands[2]);
            if (!typed.clockPrevious)
                return UsageError("cannot read the previous day " + Quoted(operands[2]));
        }
        return 0;
    }
    typed.day = MakeDateKeys(operands[1]);
    if (typed.eleven)
        typed.previous = MakeDateKeys(operands[2]);
    for (std::size_t i = 1; i < operands.size(); ++i) {
        if (!(i == 1 ? typed.day : typed.previous).NamesDay)
            std::fprintf(stderr, "%s: '%s' names no day; compared as typed\n", kProgram,
                         PrintableText(operands[i]).c_str());
    }
    return 0;
}

// What an operand names, ready to scan.
struct Operand {
    std::unique_ptr<ByteSource> source;
#ifdef TALLYWICK_WITH_NEWS
    NewsGroupSource* group = nullptr;  // the same source, when it is a group on a news server
#endif
};

#ifdef TALLYWICK_WITH_NEWS

NewsSettings SettingsOf(const Options& options)
{
    NewsSettings settings = DefaultNewsSettings();
    settings.refresh = options.refresh;
    if (options.timeout)
        settings.timeout = *options.timeout;
    return settings;
}

#endif

// "-" is standard input; "" names no file, unlike the window's empty path. A
// folder is read as the export of its messages.
Operand OpenOperand(const std::string& file, [[maybe_unused]] const Options& options)
{
#ifdef TALLYWICK_WITH_NEWS
    if (IsNewsAddress(file)) {
        auto group = std::make_unique<NewsGroupSource>(ParseNewsAddress(file), SettingsOf(options), std::stop_token());
        NewsGroupSource* const raw = group.get();
        return {std::move(group), raw};
    }
#endif
    if (file == "-")
        return {OpenStandardInputExport()};
    return {IsFolder(file) ? OpenMessageFolder(file) : OpenExport(file)};
}

#ifdef TALLYWICK_WITH_NEWS

// A news error as the counter words it: where the credentials come from.
std::string NewsFailure(const NewsError& error)
{
    switch (error.kind()) {
    case NewsError::Kind::CredentialsNeeded:
        return std::string(error.what()) + " (tallywick-count reads them from ~/.netrc)";
    case NewsError::Kind::CredentialsRejected:
        return std::string(error.what()) + " given in ~/.netrc";
    case NewsError::Kind::Other:
        break;
    }
    return error.what();
}

#else

// Runs tallywick-count-news in this process's place with the same arguments:
// it counts groups on news servers. Returns only when it cannot be run.
int RunNewsCounter(char** argv)
{
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    const std::filesystem::path newsCounter = (self.parent_path() / TALLYWICK_NEWS_COUNTER).lexically_normal();
    if (!failed) {
        std::fflush(stderr);
        ::execv(newsCounter.c_str(), argv);
        failed.assign(errno, std::generic_category());
    }
    return Fail("cannot run " + PrintableText(newsCounter.string()) + ", which counts groups on news servers: " +
                failed.message());
}

#endif

// The groups of date lines that were not counted, lines in all, then a line each.
void ReportGroups(const char* heading, std::int64_t lines, const std::vector<LineGroup>& groups)
{
    std::fprintf(stderr, "%s: %lld\n", heading, static_cast<long long>(lines));
    for (const GroupReportLine& group : ReportOfGroups(groups)) {
        std::fprintf(stderr, "%8lld  %s: %s\n", static_cast<long long>(group.lines), std::string(group.shape).c_str(),
                     group.first.c_str());
    }
}

int CountDays(const Options& options)
{
    DaysTally tally = options.zone ? DaysTally(*options.zone) : DaysTally();
    std::int64_t withoutDate = 0;
    for (const std::string& file : options.operands) {
        const Operand operand = OpenOperand(file, options);
        ScanDateLines(*operand.source, tally);
#ifdef TALLYWICK_WITH_NEWS
        if (operand.group)
            withoutDate += operand.group->Counted().withoutDate;
#endif
        RemarkOnName(file, *operand.source);
    }
    const DaysOverview overview = tally.Result();
    if (!Write(stdout, DaysCsv(overview)))
        return Fail("Write error");
    if (withoutDate > 0)
        std::fprintf(stderr, "articles without a Date field: %lld\n", static_cast<long long>(withoutDate));
    if (overview.dateLines == 0) {
        std::fputs("no date lines: no line starts with \"Date:\"\n", stderr);
        return 0;
    }
    ReportGroups("unmatched date lines", overview.UnmatchedLines(), overview.unmatched);
    if (overview.zone) {
        ReportGroups("date lines the clock could not read", overview.UnreadableLines(), overview.unreadable);
        if (overview.readAsUtc > 0)
            std::fprintf(stderr, "date lines without a zone, read as UTC: %lld\n",
                         static_cast<long long>(overview.readAsUtc));
    }
    return 0;
}

int Count(const Options& options, const TypedDays& typed)
{
    const std::unique_ptr<ByteSource> source = OpenOperand(options.operands[0], options).source;
    std::int64_t count;
    if (options.zone)
        count = CountByClock(*source, *options.zone, *typed.clockDay, typed.clockPrevious);
    else if (typed.eleven)
        count = CountElevenToEleven(*source, typed.day, typed.previous);
    else
        count = CountMidnightToMidnight(*source, typed.day);
    RemarkOnName(options.operands[0], *source);
    return WriteResult(std::to_string(count) + '\n');
}

// The arguments are checked in one order, so that a mistake gives the same
// exit status whatever else is wrong: first what the words alone tell (the
// options, how many operands, news addresses, the days typed), then the zone,
// whose data is read, and only then are the files opened.
int Run(int argc, char** argv)
{
    [[maybe_unused]] bool newsServer = false;  // some FILE names a group on a news server
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--help") {
            return WriteResult(kHelp);
        } else if (!optionsEnded && arg == "--version") {
            return WriteResult("tallywick-count " TALLYWICK_VERSION "\n");
        } else if (!optionsEnded && arg == "--days") {
            options.days = true;
        } else if (!optionsEnded && (arg == "--zone" || arg.rfind("--zone=", 0) == 0)) {
            if (arg == "--zone") {
                if (++i == argc)
                    return UsageError("--zone needs a ZONE");
                options.zoneNames.emplace_back(argv[i]);
            } else {
                options.zoneNames.emplace_back(arg.substr(7));
            }
        } else if (!optionsEnded && arg == "--refresh") {
            options.refresh = true;
        } else if (!optionsEnded && (arg == "--timeout" || arg.rfind("--timeout=", 0) == 0)) {
            std::string seconds;
            if (arg == "--timeout") {
                if (++i == argc)
                    return UsageError("--timeout needs a number of SECONDS");
                seconds = argv[i];
            } else {
                seconds = arg.substr(10);
            }
            char* end = nullptr;
            const long value = std::strtol(seconds.c_str(), &end, 10);
            if (seconds.empty() || *end != '\0' || value < 1 || value > 86400)
                return UsageError("--timeout takes a number of seconds from 1 to 86400");
            options.timeout = std::chrono::seconds(value);
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + Quoted(arg));
        } else {
            options.operands.emplace_back(arg);
        }
    }
    if (options.days && options.operands.empty())
        return UsageError("missing FILE");
    if (!options.days && (options.operands.size() < 2 || options.operands.size() > 3))
        return UsageError(options.operands.size() < 2 ? "missing FILE or DAY" : "too many arguments");
    const std::size_t sources = options.days ? options.operands.size() : 1;
    for (std::size_t i = 0; i < sources; ++i) {
        try {
            if (IsNewsAddress(options.operands[i])) {
                ParseNewsAddress(options.operands[i]);
                newsServer = true;
            }
        } catch (const BadNewsAddress& error) {
            return UsageError("'" + PrintableText(options.operands[i]) + "' names no group: " + error.what());
        }
    }

#ifndef TALLYWICK_WITH_NEWS
    if (newsServer)
        return RunNewsCounter(argv);
#endif
    try {
        TypedDays typed;
        if (!options.days) {
            if (const int status = ReadTypedDays(options, typed))
                return status;
        }
        for (const std::string& name : options.zoneNames) {
            if (const int status = FindZone(name, options.zone))
                return status;
        }
        return options.days ? CountDays(options) : Count(options, typed);
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory");
#ifdef TALLYWICK_WITH_NEWS
    } catch (const NewsError& error) {
        return Fail(NewsFailure(error));
#endif
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int status = Run(argc, argv);
    // What is still buffered is written now, and a failure to write any of it
    // (a full disk, a closed output, a reader gone) fails the run: a script
    // must never take a cut-short CSV for a whole one.
    const bool outputFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0 || outputFailed) {
        if (status != kExitFailure)
            status = Fail("Write error");
    }
    if (std::fflush(stderr) != 0 || std::ferror(stderr) != 0)
        status = kExitFailure;
    return status;
}
