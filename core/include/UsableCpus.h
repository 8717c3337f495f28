#pragma once

// How many CPUs this process may run on: those of its affinity mask, fewer
// where a cgroup's CPU quota allows less. At least 1.
unsigned UsableCpus();
