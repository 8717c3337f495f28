// Feeds arbitrary bytes to ReadMailDate as a date field's text, in a buffer of
// their exact size, and holds the result to what must be true of any reading:
// - names are read in any case and CR, LF and HT are blanks like SP, so folding
//   the text's letters or its blanks changes nothing;
// - a comment and blanks before the text change nothing; they also keep the
//   reader off its quick ways through the common layouts, so that the two ways
//   are held to each other;
// - a date read has a year of 2 to 4 digits, an offset of at most 99:59 and a
//   local time in the years 0000 to 9999, and reads again as the same
//   instant and offset when written back in its own offset as the standard
//   writes dates, and with a comment after it;
// - a date and time read, with a zone or without, is kept as written: the
//   moment in its own offset.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "MailDate.h"

namespace {

[[noreturn]] void Fail(std::string_view text, const char* what, std::string_view other = {})
{
    std::fprintf(stderr, "\n*** %s\n    text  \"%s\"\n", what, fuzz::Escaped(text).c_str());
    if (!other.empty())
        std::fprintf(stderr, "    other \"%s\"\n", fuzz::Escaped(other).c_str());
    std::abort();
}

bool Same(const MailDate& a, const MailDate& b)
{
    return a.shape == b.shape && a.instant == b.instant && a.written == b.written &&
           a.offsetMinutes == b.offsetMinutes && a.yearDigits == b.yearDigits;
}

// Reads text from a copy of its own exact size.
MailDate ReadCopy(std::string_view text)
{
    const auto copy = std::make_unique<char[]>(text.size());
    if (!text.empty())
        std::memcpy(copy.get(), text.data(), text.size());
    return ReadMailDate({copy.get(), text.size()});
}

// "Www, dd Mmm yyyy hh:mm:ss +hhmm" for the instant in its own offset; empty
// when its local year has more than four digits.
std::string Written(const MailDate& date)
{
    using namespace std::chrono;
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const sys_seconds local = date.instant + minutes{date.offsetMinutes};
    const sys_days day = floor<days>(local);
    const year_month_day ymd{day};
    if (ymd.year() < year{0} || ymd.year() > year{9999})
        return {};
    const hh_mm_ss time{local - day};
    const int offset = date.offsetMinutes < 0 ? -date.offsetMinutes : date.offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d %c%02d%02d",
                  kWeekdays[weekday{day}.c_encoding()], static_cast<unsigned>(ymd.day()),
                  kMonths[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), date.offsetMinutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const MailDate date = ReadMailDate(text);

    const std::string led = "(lead) \r\n\t" + std::string(text);
    if (!Same(ReadCopy(led), date))
        Fail(text, "a comment and blanks before it read otherwise", led);

    std::string folded(text);
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (!Same(ReadCopy(folded), date))
        Fail(text, "upper case reads otherwise", folded);
    for (char& c : folded)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    if (!Same(ReadCopy(folded), date))
        Fail(text, "SP for CR, LF and HT reads otherwise", folded);

    if (!HasWrittenTime(date.shape))
        return 0;
    const auto writtenDay = std::chrono::floor<std::chrono::days>(date.written);
    if (!std::chrono::year_month_day(writtenDay).ok() || date.written - writtenDay >= std::chrono::days(1))
        Fail(text, "no date as written");
    if (!IsRead(date.shape))
        return 0;
    if (date.written.time_since_epoch() != (date.instant + std::chrono::minutes{date.offsetMinutes}).time_since_epoch())
        Fail(text, "the date as written is not the moment in its own offset");
    if (date.yearDigits < 2 || date.yearDigits > 4 || (date.shape == DateShape::Ctime && date.yearDigits != 4))
        Fail(text, "year digits");
    if (date.offsetMinutes < -(99 * 60 + 59) || date.offsetMinutes > 99 * 60 + 59)
        Fail(text, "offset out of range");
    const std::string written = Written(date);
    if (written.empty())
        Fail(text, "local year out of range");
    const MailDate again = ReadCopy(written);
    if (again.shape != DateShape::Mail || again.instant != date.instant ||
        again.offsetMinutes != date.offsetMinutes || again.yearDigits != 4)
        Fail(text, "written back, reads otherwise", written);
    const std::string followed = std::string(text) + "\r\n (a \\( (comment))";
    if (!Same(ReadCopy(followed), date))
        Fail(text, "a comment after it reads otherwise", followed);
    return 0;
}
