// tallywick-count: the counts of the desktop program, for scripts.

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "DaysOverview.h"
#include "EInOutError.h"
#include "FileSource.h"
#include "PeriodCounts.h"
#include "PrintableText.h"
#include "TextLineReader.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "tallywick-count";

constexpr const char* kUsage =
    "Usage: tallywick-count FILE DAY [PREVIOUS]\n"
    "       tallywick-count --days FILE\n";

constexpr const char* kHelp =
    "Usage: tallywick-count FILE DAY [PREVIOUS]\n"
    "       tallywick-count --days FILE\n"
    "Count the posts of one day in a newsgroup exported to a plain-text file.\n"
    "\n"
    "With DAY alone, prints the posts dated DAY, midnight to midnight\n"
    "(the \"00.00 - 00.00\" button). With PREVIOUS too, prints the posts from\n"
    "23:00 of PREVIOUS to 23:00 of DAY (the \"23.00 - 23.00\" button).\n"
    "Days are typed exactly as the export writes them, e.g. \"Fri, 06 Apr 2001\".\n"
    "FILE - reads standard input.\n"
    "\n"
    "  --days     print both counts for every day of the export as CSV\n"
    "             (day,midnight_to_midnight,eleven_to_eleven), and on standard\n"
    "             error how many date lines match no day, with the first of them\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of options\n"
    "\n"
    "Exit status: 0 with a count printed; 1 when the file cannot be read;\n"
    "2 for a usage error or an empty PREVIOUS.\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, ErrorBoxText(message).c_str());
    return kExitFailure;
}

int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "%s: %s\n%sTry 'tallywick-count --help' for more information.\n", kProgram,
                 problem.c_str(), kUsage);
    return kExitUsage;
}

void OpenOperand(TextLineReader& reader, const std::string& file)
{
    if (file == "-")
        reader.OpenStandardInput();
    else
        reader.Open(FileSource::Open(file));  // "" names no file here, unlike the window's empty path
}

// Whether all of text reached out's buffer or the file behind it.
bool Write(std::FILE* out, std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

int CountDays(const std::string& file)
{
    TextLineReader reader;
    OpenOperand(reader, file);
    const DaysOverview overview = CountDays(reader);
    reader.Close();
    if (!Write(stdout, DaysOverviewCsv(overview)))
        return Fail("Write error");
    std::fprintf(stderr, "unmatched date lines: %lld\n", static_cast<long long>(overview.unmatchedLines));
    if (overview.unmatchedLines > 0)
        std::fprintf(stderr, "first unmatched: %s\n", PrintableText(overview.firstUnmatched).c_str());
    return 0;
}

int Count(const std::vector<std::string>& operands)
{
    TextLineReader reader;
    OpenOperand(reader, operands[0]);

    const DateKeys day = MakeDateKeys(operands[1]);
    std::int64_t count;
    if (operands.size() == 2) {
        count = CountMidnightToMidnight(reader, day);
    } else if (operands[2].empty()) {
        std::fputs("Please Enter previous day's date\n", stderr);
        return kExitUsage;
    } else {
        count = CountElevenToEleven(reader, day, MakeDateKeys(operands[2]));
    }
    reader.Close();
    if (!Write(stdout, std::to_string(count) + '\n'))
        return Fail("Write error");
    return 0;
}

int Run(int argc, char** argv)
{
    std::vector<std::string> operands;
    bool days = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--help") {
            return Write(stdout, kHelp) ? 0 : Fail("Write error");
        } else if (!optionsEnded && arg == "--days") {
            days = true;
        } else if (!optionsEnded && arg == "--version") {
            return Write(stdout, "tallywick-count " TALLYWICK_VERSION "\n") ? 0 : Fail("Write error");
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + std::string(arg) + "'");
        } else {
            operands.emplace_back(arg);
        }
    }
    if (days && operands.size() != 1)
        return UsageError(operands.empty() ? "missing FILE" : "--days takes FILE alone");
    if (!days && (operands.size() < 2 || operands.size() > 3))
        return UsageError(operands.size() < 2 ? "missing FILE or DAY" : "too many arguments");

    try {
        return days ? CountDays(operands[0]) : Count(operands);
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory");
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
