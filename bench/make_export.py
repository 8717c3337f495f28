#!/usr/bin/env python3
"""Writes a made-up newsgroup export of about SIZE bytes: posts of 60 days in
date order, headers and bodies as newsreaders save them. The same arguments
always give the same bytes.

Usage: make_export.py SIZE crlf|lf OUTPUT [archivers]     (SIZE like 1G, 256M, 100k)

With archivers, every post's Date line is written in the order mail archivers
use, "Date: Fri Apr  6 10:00:00 2001", with the day and time it has without:
the same posts, which count the same on every day.
"""

import datetime
import random
import sys

FIRST_DAY = datetime.date(2001, 3, 7)  # Fri, 06 Apr 2001 falls in the middle
DAYS = 60
WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
ZONES = ["+0100", "+0200", "-0500", "-0800", "+0000", "+1000", "-0300"]
NAMES = ["Dave Dunn", "Anna Berg", "Doris Day", "Olaf Nilsen", "Mike Dee", "Sue Park", "Don Ray",
         "Jan de Vries", "Kim Lee", "Paul Dubois", "Rita Moreno", "Tom Davis"]
WORDS = ("the a of to and in is it that for on with as was not be this have are or but by from "
         "you can if will do we all one so what about there when which just more would like any "
         "date data disk drive driver kernel mail news server client reply thread post group header "
         "message time day week hour file export count number line byte read write open close error "
         "fix patch build test").split()
# Names and acronyms, a few in a hundred words; many start with the D of "Date:".
PROPER_WORDS = "I I I Debian DNS Dell DVD Don't Did Dear Date Linux GNU Monday Friday Dave".split()
SUBJECTS = ["Date handling in the new release", "Re: DNS lookups time out", "Which DVD drive?",
            "Re: Re: kernel panic after upgrade", "FAQ: posting rules", "Disk full but df says no",
            "Re: Dates in headers", "Driver for the new card", "OT: Dinner plans", "Re: Did anyone try it?"]
GROUPS = ["comp.os.linux.misc", "comp.os.linux.hardware", "alt.test", "comp.lang.misc"]


def parse_size(text):
    units = {"k": 1 << 10, "m": 1 << 20, "g": 1 << 30}
    text = text.strip().lower().rstrip("ib").rstrip("b")
    if text and text[-1] in units:
        return int(float(text[:-1]) * units[text[-1]])
    return int(text)


def sentence(rng):
    words = [rng.choice(PROPER_WORDS) if rng.random() < 0.04 else rng.choice(WORDS)
             for _ in range(rng.randint(6, 14))]
    text = " ".join(words)
    return text[0].upper() + text[1:] + "."


def paragraph(rng, width=72):
    text = " ".join(sentence(rng) for _ in range(rng.randint(2, 6)))
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = word if not line else line + " " + word
    lines.append(line)
    return lines


def make_bodies(rng, count):
    # A pool of bodies that the posts draw from keeps the generator quick.
    bodies = []
    for _ in range(count):
        lines = []
        if rng.random() < 0.6:
            lines.append("%s wrote:" % rng.choice(NAMES))
            for quoted in paragraph(rng, 68):
                lines.append("> " + quoted)
            lines.append("")
        for _ in range(rng.randint(3, 10)):
            lines.extend(paragraph(rng))
            lines.append("")
        if rng.random() < 0.05:
            # A forwarded header in a body: a date line by the rules, wherever it stands.
            lines.append("Date: Mon, 01 Jan 2001 12:00:00 +0000")
            lines.append("")
        if rng.random() < 0.1:
            lines.append("   Date: quoted with indentation, not a date line")
        lines.append("-- ")
        lines.append(rng.choice(NAMES))
        bodies.append(lines)
    return bodies


def date_line(rng, day, seconds):
    hh, mm, ss = seconds // 3600, seconds // 60 % 60, seconds % 60
    month = MONTHS[day.month - 1]
    kind = rng.random()
    if kind < 0.85:
        return "Date: %s, %02d %s %d %02d:%02d:%02d %s" % (
            WEEKDAYS[day.weekday()], day.day, month, day.year, hh, mm, ss, rng.choice(ZONES))
    if kind < 0.97:
        return "Date: %02d %s %d %02d:%02d:%02d GMT" % (day.day, month, day.year, hh, mm, ss)
    # Newsreaders that drop the leading zero.
    return "Date: %s, %d %s %d %d:%02d:%02d %s" % (
        WEEKDAYS[day.weekday()], day.day, month, day.year, hh, mm, ss, rng.choice(ZONES))


def archivers_date_line(day, seconds):
    return "Date: %s %s %2d %02d:%02d:%02d %d" % (
        WEEKDAYS[day.weekday()], MONTHS[day.month - 1], day.day, seconds // 3600, seconds // 60 % 60,
        seconds % 60, day.year)


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[2] not in ("crlf", "lf") or sys.argv[4:] not in ([], ["archivers"]):
        sys.exit(__doc__.strip())
    archivers = sys.argv[4:] == ["archivers"]
    size = parse_size(sys.argv[1])
    eol = "\r\n" if sys.argv[2] == "crlf" else "\n"
    rng = random.Random(20010406)
    bodies = make_bodies(rng, 4096)
    expected_posts = max(1, size // 2000)
    written = 0
    number = 0
    with open(sys.argv[3], "wb", buffering=1 << 20) as out:
        while written < size:
            day = FIRST_DAY + datetime.timedelta(days=min(DAYS - 1, number * DAYS // expected_posts))
            seconds = rng.randrange(86400)
            name = rng.choice(NAMES)
            body = bodies[rng.randrange(len(bodies))]
            user = name.split()[0].lower()
            lines = [
                "Path: news.example.net!feed.example.org!not-for-mail",
                "From: %s <%s@example.org>" % (name, user),
                "Newsgroups: %s" % rng.choice(GROUPS),
                "Subject: %s" % rng.choice(SUBJECTS),
                date_line(rng, day, seconds),
                "Organization: Example Users' Network",
                "Message-ID: <%d.%d@example.org>" % (number, seconds),
            ]
            if number > 0 and rng.random() < 0.7:
                lines.append("References: <%d.%d@example.org>" % (rng.randrange(number), rng.randrange(86400)))
            lines += [
                "NNTP-Posting-Host: host%d.example.net" % rng.randrange(256),
                "X-Trace: news.example.net %d %d 192.0.2.%d" % (986515200 + number, number, rng.randrange(256)),
                "NNTP-Posting-Date: %s, %d %s %d %02d:%02d:%02d UTC" % (
                    WEEKDAYS[day.weekday()], day.day, MONTHS[day.month - 1], day.year,
                    seconds // 3600, seconds // 60 % 60, seconds % 60),
                "X-Newsreader: Example Reader 1.%d" % rng.randrange(10),
                "Lines: %d" % len(body),
                "",
            ]
            lines += body
            lines.append("")
            post = (eol.join(lines) + eol).encode("ascii")
            # The size of the post as newsreaders write it decides where both exports end.
            written += len(post)
            if archivers:
                lines[4] = archivers_date_line(day, seconds)  # the Date line
                post = (eol.join(lines) + eol).encode("ascii")
            out.write(post)
            number += 1


if __name__ == "__main__":
    main()
