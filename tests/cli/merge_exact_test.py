#!/usr/bin/env python3
"""--merge of the CSVs of parts is byte for byte the CSV of one run over the
parts: exports cut into parts at random bytes, for every period, with and
without a zone and by source, merged in the order of the parts, and merged
again from merges; and parts counted with --posts, whose copies of a post
(the same Message-ID within a part and across parts) the merge leaves out.

Usage: merge_exact_test.py PATH-TO-tallywick-count PATH-TO-make_years_export.py"""

import datetime
import re
import os
import random
import subprocess
import sys
import tempfile

WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
PERIODS = ["day", "week", "month", "year"]
# As written, by UTC, and by zones whose days begin far from UTC's, with summer time.
ZONES = [None, "UTC", "America/New_York", "Pacific/Kiritimati"]


def date_line(rng, day, hour):
    """A date line of day and hour in one of the layouts mail has used, now and then one that names no day."""
    minute, second = rng.randrange(60), rng.randrange(60)
    wd, mon, year = WEEKDAYS[day.weekday()], MONTHS[day.month - 1], day.year
    zone = rng.choice(["+0000", "-0800", "+0530", "+1400", "-1200", "+0100", "-0000", "EST", "PDT", "GMT"])
    layouts = [
        f"Date: {wd}, {day.day:02} {mon} {year} {hour:02}:{minute:02}:{second:02} {zone}",
        f"Date: {wd}, {day.day} {mon} {year} {hour:02}:{minute:02}:{second:02} {zone}",
        f"Date: {day.day:02} {mon} {year} {hour:02}:{minute:02}:{second:02} GMT",
        f"Date: {wd} {mon} {day.day:2} {hour:02}:{minute:02}:{second:02} {year}",
        f"Date: {wd}, {day.day:02} {mon} {year % 100:02} {hour:02}:{minute:02} {zone}",
        f"Date: {wd}, {day.day:02} {mon} {year}\r\n {hour:02}:{minute:02}:{second:02} {zone}",
        f"Date: {WEEKDAYS[(day.weekday() + 1) % 7]}, {day.day:02} {mon} {year} {hour:02}:{minute:02}:00 {zone}",
        f"Date: {wd}, {day.day:02} {mon} {year} {hour:02}:{minute:02}:00 CET",
        "Date: soon",
    ]
    weights = [30, 8, 6, 8, 4, 3, 1, 1, 1]
    return rng.choices(layouts, weights)[0]


def mixed_export(rng):
    """Posts of a few years in every layout, bursts and silences short and long, line ends of every kind."""
    day = datetime.date(2000, 12, 20)
    out = []
    for n in range(4000):
        day += datetime.timedelta(days=rng.choice([0, 0, 0, 0, 1, 1, 2, 3, 6, 8, 29, 30, 31, 32, 33, 36, 62, 400]) if n % 7 == 0 else 0)
        day = min(day, datetime.date(2030, 1, 1))
        end = rng.choice(["\n", "\r\n", "\r\n", "\r"])
        hour = rng.choice([0, 0, 1, 9, 12, 22, 23, 23])
        out.append(f"From: someone{n % 40}@example.org{end}{date_line(rng, day, hour)}{end}Subject: post {n}{end}{end}Text.{end}{end}")
    out.insert(len(out) // 2, "Date: Sat, 01 Jan 0000 00:30:00 +1400\n")
    out.append("Date: Fri, 31 Dec 9999 23:30:00 -1200\n")
    return "".join(out).encode()


def posts_export(rng, messages, mbox=True):
    """An mbox (or a newsreader's export, whose messages begin with a Path field) whose posts come again: the same Message-ID later in the file, on
    another day or month, with another Date or none; posts without a Message-ID,
    without a Date field, with a date that names no day; Date lines in bodies."""
    day = datetime.date(2001, 3, 1)
    ids = []
    out = []
    for n in range(messages):
        if n % 5 == 0:
            day += datetime.timedelta(days=rng.choice([0, 1, 1, 2, 9, 30, 40]))
        hour = rng.choice([0, 9, 12, 22, 23, 23])
        if ids and rng.random() < 0.3:
            message_id = rng.choice(ids)
        else:
            message_id = f"<{n}@example.org>"
            ids.append(message_id)
        first = f"From someone{n % 7}@example.org Fri Apr  6 10:00:00 2001" if mbox else "Path: news.example.org!not-for-mail"
        header = [first, f"Subject: post {n}"]
        if rng.random() < 0.9:
            header.append(date_line(rng, day, hour))
        if rng.random() < 0.95:
            header.append(f"Message-ID: {message_id}")
        rng.shuffle(header[1:])
        out.append("\n".join(header) + f"\n\nText.\n{date_line(rng, day, 3)}\n\n")
    return "".join(out).encode()


class Test:
    def __init__(self, counter, work):
        self.counter = counter
        self.work = work
        self.passed = 0
        self.failed = 0

    def run(self, *args):
        result = subprocess.run([self.counter, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        return result.returncode, result.stdout, result.stderr

    def csv(self, options, files):
        status, out, err = self.run("--days", *options, *files)
        if status != 0:
            raise RuntimeError(f"--days {' '.join(options)} failed: {err.decode(errors='replace')}")
        return out

    def check(self, name, status, out, err, want):
        if status == 0 and out == want and err == b"":
            self.passed += 1
            return
        self.failed += 1
        print(f"FAIL {name}: status {status}, stderr [{err.decode(errors='replace')}]")
        for n, (got, expected) in enumerate(zip(out.split(b"\r\n"), want.split(b"\r\n"))):
            if got != expected:
                print(f"  line {n + 1}: {got!r}, one run: {expected!r}")
                break
        else:
            print(f"  {len(out)} bytes, one run {len(want)}")

    def parts(self, name, data, rng):
        """data cut at random bytes into 2 to 5 files, one compressed."""
        count = rng.randint(2, 5)
        cuts = sorted(rng.sample(range(1, len(data)), count - 1))
        paths = []
        for i, (start, end) in enumerate(zip([0] + cuts, cuts + [len(data)])):
            path = os.path.join(self.work, f"{name}.part{i}")
            with open(path, "wb") as f:
                f.write(data[start:end])
            paths.append(path)
        subprocess.run(["gzip", "-n", paths[-1]], check=True)
        paths[-1] += ".gz"
        return paths

    def merge_exact_posts(self, name, parts, options):
        """Parts counted with --posts, each with its list of posts, merge to the one run."""
        options = ["--posts"] + options
        label = f"{name}, {' '.join(options)}"
        whole = self.csv(options, parts)
        csvs = []
        for i, part in enumerate(parts):
            path = os.path.join(self.work, f"{name}.{i}.csv")
            with open(path, "wb") as f:
                f.write(self.csv(options + ["--ids", path + ".ids"], [part]))
            csvs.append(path)
        self.check(label, *self.run("--merge", *csvs), whole)

    def merge_exact(self, name, parts, options):
        label = f"{name}, {' '.join(options) or 'by day'}"
        whole = self.csv(options, parts)
        csvs = []
        for i, part in enumerate(parts):
            path = os.path.join(self.work, f"{name}.{i}.csv")
            with open(path, "wb") as f:
                f.write(self.csv(options, [part]))
            csvs.append(path)
        self.check(label, *self.run("--merge", *csvs), whole)
        # A merge is a CSV of the same kind, and merges again.
        status, first, _ = self.run("--merge", *csvs[:2])
        halfway = os.path.join(self.work, f"{name}.halfway.csv")
        with open(halfway, "wb") as f:
            f.write(first)
        self.check(label + ", merged from a merge", *self.run("--merge", halfway, *csvs[2:]), whole)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    counter, make_years = os.path.realpath(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        test = Test(counter, work)
        years = os.path.join(work, "years.txt")
        subprocess.run([sys.executable, make_years, years, "1999", "2006"], check=True)
        with open(years, "rb") as f:
            exports = {"years": f.read()}
        exports["mixed"] = mixed_export(random.Random(1))

        # Counting by source came with archives: where the counter has it, it is merged too.
        sources = [[]]
        status, _, err = test.run("--days", "--per-source", years)
        if status == 0:
            sources.append(["--per-source"])
        else:
            print(f"by source not checked: {err.decode(errors='replace').splitlines()[0]}")

        rng = random.Random(20010406)
        for name, data in exports.items():
            parts = test.parts(name, data, rng)
            for period in PERIODS:
                for zone in ZONES:
                    for source in sources:
                        options = ["--by", period] + (["--zone", zone] if zone else []) + source
                        test.merge_exact(name, parts, options)
        # Posts, each once however many parts hold it: parts cut at random
        # bytes and at messages, and a part of several ranges (over 8 MiB),
        # whose copies are told apart on several threads.
        parts = test.parts("posts", posts_export(rng, 3000, mbox=False), rng)
        posts = posts_export(rng, 3000)
        cut = [m.start() + 1 for m in re.finditer(rb"\nFrom ", posts)]
        at = sorted(rng.sample(cut, 3))
        messages = []
        for i, (start, end) in enumerate(zip([0] + at, at + [len(posts)])):
            messages.append(os.path.join(work, f"posts.messages{i}"))
            with open(messages[-1], "wb") as f:
                f.write(posts[start:end])
        big = os.path.join(work, "posts.big")
        with open(big, "wb") as f:
            f.write(posts_export(random.Random(2), 60000))
        for period in ["day", "month"]:
            for zone in [None, "America/New_York"]:
                for source in sources:
                    options = ["--by", period] + (["--zone", zone] if zone else []) + source
                    test.merge_exact_posts("posts", parts, options)
                    test.merge_exact_posts("posts by message", messages, options)
                    if period == "day":
                        test.merge_exact_posts("posts with many ranges", [messages[0], big, messages[1]], options)
        print(f"{test.passed} passed, {test.failed} failed")
        sys.exit(1 if test.failed else 0)


if __name__ == "__main__":
    main()
