#!/usr/bin/env python3
"""Times commands side by side: every round runs each command once, in turn,
so that whatever else the machine does falls on all of them alike. Prints, for
each command, the median wall time, its ratio to the first command's median
(the yardstick, say cat) and to the second's when --second is given, and its
peak memory.

Usage: paired.py [--rounds N] [--warmup N] [--drop FILE] [--cpu BYTES] [--json OUT]
                 NAME=COMMAND [NAME=COMMAND ...]

COMMAND is run by the shell (which execs it), its standard output read and
thrown away through a pipe, so that a program cannot tell that it writes to
/dev/null and skip the work; a command can still send its output to /dev/null
itself ("cat FILE > /dev/null").
With --drop FILE the kernel is asked to forget FILE's cached pages before every
run, which times reading from the disk instead of from memory; a folder's
files are forgotten each (what the kernel keeps of the folders and of the
files' inodes stays in memory).
With --cpu BYTES it prints instead each command's median user CPU time per GiB
of BYTES (the size of the file it reads) and its ratio to the first command's:
what the work costs apart from the copy out of the page cache, which the system
does, and apart from how busy the machine is.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time


def drop_cache(path):
    if not os.path.isdir(path):
        subprocess.run(["dd", "if=" + path, "iflag=nocache", "count=0", "status=none"], check=True)
        return
    for folder, _, files in os.walk(path):
        for name in files:
            try:
                fd = os.open(os.path.join(folder, name), os.O_RDONLY | os.O_NONBLOCK)
            except OSError:
                continue
            try:
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            finally:
                os.close(fd)


def peak_kib(command):
    """Peak memory of one run, as GNU time sees it: a process forked from
    Python would count Python's own memory before it runs the command."""
    with open(os.devnull, "w") as null:
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "bash", "-c", "exec " + command],
                                stdin=subprocess.DEVNULL, stdout=null, stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def run(command, cpu=False):
    """Wall seconds of one run, or with cpu its user CPU seconds."""
    start = time.perf_counter()
    process = subprocess.Popen(["bash", "-c", "exec " + command], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE)
    while process.stdout.read(1 << 16):
        pass
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("failed (%d): %s" % (code, command))
    return usage.ru_utime if cpu else seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--drop")
    parser.add_argument("--json")
    parser.add_argument("--cpu", type=int, help="print user CPU per GiB of this many bytes")
    parser.add_argument("--second", action="store_true", help="also give ratios to the second command")
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    named = [c.split("=", 1) for c in args.commands]

    for _ in range(args.warmup):
        for _, command in named:
            if args.drop:
                drop_cache(args.drop)
            run(command)
    times = {name: [] for name, _ in named}
    for _ in range(args.rounds):
        for name, command in named:
            if args.drop:
                drop_cache(args.drop)
            times[name].append(run(command, args.cpu))
    if args.cpu:
        gib = args.cpu / (1 << 30)
        first = statistics.median(times[named[0][0]])
        for name, command in named:
            median = statistics.median(times[name])
            print("%-28s %7.1f ms user CPU per GiB  %5.2f x %s" %
                  (name, median * 1000 / gib, median / first if first else float("nan"), named[0][0]))
        return
    peaks = {name: peak_kib(command) for name, command in named}

    first = statistics.median(times[named[0][0]])
    second = statistics.median(times[named[1][0]]) if len(named) > 1 else None
    results = []
    for name, command in named:
        median = statistics.median(times[name])
        result = {"name": name, "command": command, "median": median, "to_first": median / first,
                  "peak_kib": peaks[name], "times": times[name]}
        line = "%-28s %8.1f ms  %5.2f x %s" % (name, median * 1000, median / first, named[0][0])
        if args.second and second:
            result["to_second"] = median / second
            line += "  %5.2f x %s" % (median / second, named[1][0])
        line += "  %7.1f MiB" % (peaks[name] / 1024)
        print(line)
        results.append(result)
    if args.json:
        with open(args.json, "w") as out:
            json.dump(results, out, indent=1)


if __name__ == "__main__":
    main()
