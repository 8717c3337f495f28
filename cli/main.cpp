// tallywick-count: the counts of the desktop program, for scripts.

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "DaysOverview.h"
#include "EInOutError.h"
#include "PeriodCounts.h"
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
        reader.Open(file);
}

int FlushOutput()
{
    if (std::fflush(stdout) != 0)
        return Fail("Write error");
    return 0;
}

int CountDays(const std::string& file)
{
    TextLineReader reader;
    OpenOperand(reader, file);
    const DaysOverview overview = CountDays(reader);
    reader.Close();
    const std::string csv = DaysOverviewCsv(overview);
    std::fwrite(csv.data(), 1, csv.size(), stdout);
    std::fprintf(stderr, "unmatched date lines: %lld\n", static_cast<long long>(overview.unmatchedLines));
    if (overview.unmatchedLines > 0)
        std::fprintf(stderr, "first unmatched: %s\n", EscapeControlBytes(overview.firstUnmatched).c_str());
    return FlushOutput();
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
    std::printf("%lld\n", static_cast<long long>(count));
    return FlushOutput();
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> operands;
    bool days = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (!optionsEnded && arg == "--days") {
            days = true;
        } else if (!optionsEnded && arg == "--version") {
            std::puts("tallywick-count " TALLYWICK_VERSION);
            return 0;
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
