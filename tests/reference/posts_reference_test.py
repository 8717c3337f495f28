"""tallywick-count --days --posts against a reference of our own: Python's
mailbox and email.utils reading the same mbox, each message once, on the day
of its first Date header, a Message-ID counted before counting nowhere.

Usage: posts_reference_test.py PATH-TO-tallywick-count [MBOX...]

Without MBOX it writes a made-up list archive with the mailbox module (every
month twice, as Mailman's archives keep some, mail delivered twice, Date
lines quoted in bodies, forwarded headers, folded and missing Dates, a
weekday without its comma, lines of bodies that begin "From ") and compares
the two on it. With MBOX, it compares on those files and prints, per file,
the posts of both and the days on which they differ.
"""

import collections
import datetime
import email.utils
import mailbox
import os
import random
import subprocess
import sys
import tempfile
import time

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]


def message_id_of(field):
    """The Message-ID as the counter takes it: from the first '<' to the next '>'."""
    field = str(field)
    start = field.find("<")
    if start >= 0:
        end = field.find(">", start)
        if end >= 0:
            return field[start:end + 1]
    return field.strip(" \t\r\n")


def reference(path):
    """Per-day posts of the mbox at path, as written and in UTC, and what was left out."""
    as_written = collections.Counter()
    in_utc = collections.Counter()
    seen = set()
    copies = without_date = unreadable = 0
    for message in mailbox.mbox(path, create=False):
        # The first of each header, unfolded, as a header's raw value.
        fields = {}
        for name, value in message.raw_items():
            fields.setdefault(name.lower(), value)
        message_id = message_id_of(fields.get("message-id", ""))
        if message_id:
            if message_id in seen:
                copies += 1
                continue
            seen.add(message_id)
        date = fields.get("date")
        if date is None or not str(date).strip():
            without_date += 1
            continue
        date = " ".join(str(date).replace("\r", "").split("\n"))
        parsed = email.utils.parsedate_tz(date)
        if parsed is None or parsed[0] < 100:
            unreadable += 1
            continue
        as_written[(parsed[0], parsed[1], parsed[2])] += 1
        if parsed[9] is not None:
            moment = email.utils.mktime_tz(parsed)
            day = tuple(time.gmtime(moment)[:3])
            in_utc[day] += 1
    return as_written, in_utc, copies, without_date, unreadable


def counted(counter, path, zone):
    """Per-day posts that tallywick-count --days --posts writes, and its standard error."""
    args = [counter, "--days", "--posts"] + (["--zone", zone] if zone else []) + [path]
    done = subprocess.run(args, capture_output=True, check=True)
    days = collections.Counter()
    lines = done.stdout.decode().splitlines()
    for line in lines[1:]:
        day, _, figures = line.rpartition('",')
        figures = figures.split(",")
        # "Fri, 06 Apr 2001" -> (2001, 4, 6)
        _, number, month, year = day.strip('"').replace(",", "").split()
        value = int(figures[0])  # midnight to midnight, by the zone when given
        if value:
            days[(int(year), MONTHS.index(month) + 1, int(number))] = value
    return days, done.stderr.decode()


def compare(counter, path, quiet):
    as_written, in_utc, copies, without_date, unreadable = reference(path)
    ours_written, told = counted(counter, path, None)
    ours_utc, _ = counted(counter, path, "UTC")
    differences = []
    for name, theirs, ours in (("as written", as_written, ours_written), ("in UTC", in_utc, ours_utc)):
        for day in sorted(set(theirs) | set(ours)):
            if theirs[day] != ours[day]:
                differences.append(f"{name} {day[0]:04d}-{day[1]:02d}-{day[2]:02d}: "
                                   f"reference {theirs[day]}, counter {ours[day]}")
    if not quiet:
        print(f"{path}: reference {sum(as_written.values())} posts as written, {sum(in_utc.values())} in UTC "
              f"({copies} copies, {without_date} without Date, {unreadable} unreadable); counter "
              f"{sum(ours_written.values())} as written, {sum(ours_utc.values())} in UTC; "
              + told.strip().replace("\n", "; "))
        for line in differences:
            print("  " + line)
    return differences, copies, without_date


def made_up_archive(path, seed):
    """A list archive with what real ones hold, written by the mailbox module."""
    rng = random.Random(seed)
    box = mailbox.mbox(path, create=True)
    box.lock()
    kept = []
    for number in range(600):
        year, month, day = 2003, 1 + number // 100, 1 + number % 28
        hour, minute = rng.randrange(24), rng.randrange(60)
        weekday = WEEKDAYS[datetime.date(year, month, day).weekday()]
        zone = rng.choice(["+0000", "-0500", "+0200", "-0800", "+0930"])
        when = f"{day} {MONTHS[month - 1]} {year} {hour:02d}:{minute:02d}:{number % 60:02d}"
        kind = number % 10
        if kind == 0:
            date = f"Date: {weekday} {when} {zone}"  # no comma after the weekday
        elif kind == 1:
            date = f"Date: {weekday}, {when}\n {zone}"  # folded
        elif kind == 2:
            date = None
        elif kind == 3:
            date = f"DATE: {weekday}, {when} {zone}"
        else:
            date = f"Date: {weekday}, {when} {zone}"
        head = [f"From: poster{number % 13}@example.invalid", f"To: list@example.invalid",
                f"Subject: message {number}"]
        if date:
            head.insert(1 + number % 2, date)
        head.append(f"Message-ID: <{number}.{seed}@example.invalid>")
        body = ["A reply.", ""]
        if number % 7 == 0:
            body += ["> On an older day someone wrote:", "Date: Thu, 2 Jan 2003 18:30:25 -0600", ""]
        if number % 11 == 0:
            body += ["-------- Forwarded Message --------", "", "From: someone@example.invalid",
                     "Date: Fri, 3 Jan 2003 10:00:00 +0000", "Subject: the forwarded one", "", "Its text."]
        if number % 13 == 0:
            body += ["", "From the top, a line of the body.", "From here too"]
        text = "\n".join(head) + "\n\n" + "\n".join(body) + "\n"
        message = mailbox.mboxMessage(text)
        message.set_from(f"poster{number % 13}@example.invalid", True)
        kept.append(message)
        box.add(message)
        if number % 17 == 0:
            box.add(message)  # delivered twice
    for message in kept[:100]:
        box.add(message)  # a month kept twice
    box.flush()
    box.unlock()
    box.close()


def main():
    counter = os.path.abspath(sys.argv[1])
    os.environ["TZ"] = "UTC"
    if len(sys.argv) > 2:
        for path in sys.argv[2:]:
            compare(counter, path, quiet=False)
        return 0
    with tempfile.TemporaryDirectory(prefix="tallywick-posts-") as work:
        path = os.path.join(work, "list.mbox")
        made_up_archive(path, 2003)
        differences, copies, without_date = compare(counter, path, quiet=True)
        failed = 0
        for what, ok in (("the same per-day posts as the reference", not differences),
                         ("copies in the archive", copies > 100), ("posts without Date", without_date > 0)):
            if ok:
                print(f"ok: {what}")
            else:
                failed += 1
                print(f"FAIL: {what}")
        for line in differences:
            print("  " + line)
        print(f"{3 - failed} passed, {failed} failed")
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
