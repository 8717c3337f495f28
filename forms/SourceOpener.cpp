/*
 * Turns a path or a group's address into a source to count, and tests a group by starting an
 * ordinary count that stops itself at its first progress in articles.
 */
#include "SourceOpener.h"

#include <stop_token>

#include "NewsGroupSource.h"
#include "OpenSource.h"
#include "PeriodCounts.h"

std::unique_ptr<DateSource> SourceOpener::Open(const std::string& path)
{
    return OpenNamed(path, nullptr, NamingRules::Window());
}

std::unique_ptr<DateSource> SourceOpener::OpenGroup(const NewsAddress& address, const NewsSettings& settings)
{
    return std::make_unique<NewsGroupSource>(address, settings);
}

void SourceOpener::ReachGroup(const NewsAddress& address, const NewsSettings& settings, const ScanControl& control)
{
    // A group's first progress comes once the server has taken the
    // connection, the login and the group: the scan stops there.
    const std::unique_ptr<DateSource> group = OpenGroup(address, settings);
    std::stop_source reached;
    // Passes the caller's stop on to the probe, at once if it was already requested; the probe's
    // own stop never reaches the caller.
    const std::stop_callback cancelled(control.stop, [&reached] { reached.request_stop(); });
    bool selected = false;
    ScanControl probe;
    probe.stop = reached.get_token();
    probe.progress = [&selected, &reached](const ScanProgress& progress) {
        if (progress.unit != ScanProgress::Unit::Articles)
            return;
        selected = true;
        reached.request_stop();
    };
    try {
        CountMidnightToMidnight(*group, DateKeys{}, probe);
    } catch (const ScanCancelled&) {
        // Swallowed only when the probe stopped itself; a caller's stop still throws, even after
        // the group was selected.
        if (!selected || control.stop.stop_requested())
            throw;
    }
}
