#include "UsableCpus.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <string>

namespace {

// CPUs rounded up from a quota of runtime per period; 0 for none.
unsigned CpusOfQuota(long long quota, long long period)
{
    return quota > 0 && period > 0 ? static_cast<unsigned>((quota + period - 1) / period) : 0;
}

// The smallest quota that group or a group above it sets, as read by quotaOf
// from the folder of a group; 0 when none does.
unsigned SmallestQuota(std::string group, const std::function<unsigned(const std::string&)>& quotaOf)
{
    unsigned limit = 0;
    for (;;) {
        const unsigned cpus = quotaOf(group == "/" ? std::string() : group);
        if (cpus != 0 && (limit == 0 || cpus < limit))
            limit = cpus;
        if (group.empty() || group == "/")
            return limit;
        const auto slash = group.find_last_of('/');
        group = slash == 0 || slash == std::string::npos ? "/" : group.substr(0, slash);
    }
}

// The CPU quota of the cgroups this process runs in, version 2 or version 1.
unsigned CgroupCpuLimit()
{
    std::ifstream membership("/proc/self/cgroup");
    std::string line;
    unsigned limit = 0;
    const auto take = [&limit](unsigned cpus) {
        if (cpus != 0 && (limit == 0 || cpus < limit))
            limit = cpus;
    };
    while (std::getline(membership, line)) {
        // "ID:CONTROLLERS:PATH"; the unified hierarchy has ID 0 and no controllers.
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        if (line.rfind("0::", 0) == 0) {
            take(SmallestQuota(group, [](const std::string& folder) {
                std::ifstream max("/sys/fs/cgroup" + folder + "/cpu.max");
                std::string quota;
                long long period = 0;
                if (!(max >> quota >> period) || quota == "max")
                    return 0u;
                return CpusOfQuota(std::stoll(quota), period);
            }));
            continue;
        }
        std::istringstream names(controllers);
        std::string name;
        while (std::getline(names, name, ',')) {
            if (name != "cpu")
                continue;
            take(SmallestQuota(group, [&controllers](const std::string& folder) {
                const std::string base = "/sys/fs/cgroup/" + controllers + folder;
                long long quota = 0;
                long long period = 0;
                std::ifstream(base + "/cpu.cfs_quota_us") >> quota;
                std::ifstream(base + "/cpu.cfs_period_us") >> period;
                return CpusOfQuota(quota, period);
            }));
        }
    }
    return limit;
}

}  // namespace

unsigned UsableCpus()
{
    unsigned cpus = 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        cpus = static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    try {
        const unsigned limit = CgroupCpuLimit();
        if (limit != 0 && limit < cpus)
            cpus = limit;
    } catch (...) {
        // A quota that cannot be read is no quota: the affinity mask stands.
    }
    return cpus;
}
