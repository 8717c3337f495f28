#!/usr/bin/env python3
"""Holds ReadMailDate to Python's email.utils.parsedate_tz and mktime_tz.

Usage: maildate_reference_test.py READ_DATES [COUNT]

Generates COUNT (4000 unless given) valid date fields, seeded and so the same
on every run, in the forms ReadMailDate reads: with and without weekday,
one- and two-digit days, years of 2, 3 and 4 digits, hh:mm and hh:mm:ss, leap
seconds, numeric zones, zone names and military letters, comments, folding,
names in any case, a weekday with its comma or without, and ctime's form with
and without a zone after the year.
Each field is written twice:

- for ReadMailDate, with blanks, folds and comments between the tokens as the
  standard's obsolete forms allow (around the colons too, or none at all
  between tokens of different kinds);
- for Python, which splits the field at blanks and takes the first five words,
  with single blanks or folds and at most a trailing comment.

Python's rules differ from the standard's in ways that are adjusted for:
- two-digit years 50-68 are 2050-2068 to Python, 1950-1968 to the standard,
  and Python takes three-digit years as written where the standard adds 1900:
  Python is given those years with four digits;
- Python reads four-digit years below 0100 as two-digit ones: none are made;
- Python counts second 60 as the first second of the next minute, the reader
  as the last of its own: one second apart;
- Python ignores the weekday: only ones that fit are made (the C++ tests cover
  the others);
- Python knows Z but no other military letter and takes those as unknown
  zones, that is as +0000; the standard says to read them as -0000, which gives
  the same instant and offset 0.
TZ is set to UTC so that no local zone can enter Python's figures.
"""

import calendar
import datetime
import os
import random
import subprocess
import sys
import time

os.environ["TZ"] = "UTC"
time.tzset()

from email.utils import mktime_tz, parsedate_tz  # noqa: E402

WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]  # as datetime.date.weekday() counts
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
ZONE_NAMES = {"UT": 0, "GMT": 0, "UTC": 0, "EST": -300, "EDT": -240, "CST": -360, "CDT": -300,
              "MST": -420, "MDT": -360, "PST": -480, "PDT": -420}
MILITARY = [c for c in "ABCDEFGHIKLMNOPQRSTUVWXYZ"]
COMMENTS = ["(CET)", "(Central European Time)", "((nested) comment)", "(quoted \\) paren)",
            "(Mitteleurop\xe4ische Zeit)", "(folded\r\n comment)", "()"]


def mixed_case(rng, word):
    pick = rng.randrange(4)
    if pick == 0:
        return word.upper()
    if pick == 1:
        return word.lower()
    if pick == 2:
        return "".join(c.upper() if rng.randrange(2) else c.lower() for c in word)
    return word


class Field:
    """One valid date field: its tokens, the year as the standard reads it and
    the instant and offset it stands for."""

    def __init__(self, rng):
        self.ctime = rng.randrange(6) == 0
        digits = 4 if self.ctime else rng.choice([2, 3, 4, 4, 4, 4])
        if digits == 2:
            written = rng.randrange(100)
            self.year = written + (2000 if written < 50 else 1900)
        elif digits == 3:
            written = rng.randrange(1000)
            self.year = written + 1900
        else:
            written = rng.choice([rng.randrange(1970, 2040), rng.randrange(100, 10000)])
            self.year = written
        self.year_text = "%0*d" % (digits, written)
        self.digits = digits
        self.month = rng.randrange(1, 13)
        self.day = rng.randrange(1, calendar.monthrange(self.year, self.month)[1] + 1)
        if rng.randrange(50) == 0:  # month ends, leap days included
            self.day = calendar.monthrange(self.year, self.month)[1]
        self.weekday = WEEKDAYS[datetime.date(self.year, self.month, self.day).weekday()]
        self.with_weekday = self.ctime or rng.randrange(3) != 0
        self.hour = rng.randrange(24)
        self.minute = rng.randrange(60)
        self.with_seconds = self.ctime or rng.randrange(4) != 0
        self.second = rng.randrange(61) if self.with_seconds else 0
        self.hour_text = str(self.hour) if self.hour < 10 and rng.randrange(8) == 0 else "%02d" % self.hour
        self.zone, self.offset = self.make_zone(rng)
        self.comment = rng.choice(COMMENTS) if rng.randrange(4) == 0 else None
        self.weekday_comma = self.ctime or rng.randrange(6) != 0

    def make_zone(self, rng):
        if self.ctime and rng.randrange(2) == 0:
            return None, 0
        pick = rng.randrange(10)
        if pick < 5:
            hours = rng.randrange(15) if rng.randrange(10) else rng.randrange(100)
            minutes = rng.choice([0, 0, 30, 45, rng.randrange(60)])
            sign = rng.choice("+-")
            if hours == 0 and minutes == 0 and rng.randrange(3) == 0:
                sign = "-"
            offset = (hours * 60 + minutes) * (-1 if sign == "-" else 1)
            return "%s%02d%02d" % (sign, hours, minutes), offset
        if pick < 8:
            name = rng.choice(list(ZONE_NAMES))
            return mixed_case(rng, name), ZONE_NAMES[name]
        return rng.choice(MILITARY + ["z"]), 0

    def tokens(self, rng):
        """The field's tokens, each with its kind: 'w' a name, 'd' digits, 'p' punctuation, 'z' the zone."""
        weekday = (mixed_case(rng, self.weekday), "w")
        month = (mixed_case(rng, MONTHS[self.month - 1]), "w")
        day = (("%02d" if not self.ctime and rng.randrange(2) else "%d") % self.day, "d")
        out = [(self.hour_text, "d"), (":", "p"), ("%02d" % self.minute, "d")]
        if self.with_seconds:
            out += [(":", "p"), ("%02d" % self.second, "d")]
        if self.ctime:
            out = [weekday, month, day] + out + [(self.year_text, "y")]
        else:
            written_weekday = [weekday, (",", "p")] if self.weekday_comma else [weekday]
            out = (written_weekday if self.with_weekday else []) + [day, month, (self.year_text, "y")] + out
        if self.zone is not None:
            out.append((self.zone, "z"))
        return out

    def ours(self, rng):
        """The text for ReadMailDate: in a quarter of them the plain layout that mail programs write, in
        the others the obsolete forms' spacing."""
        tokens = self.tokens(rng)
        plain = self.plain = rng.randrange(4) == 0
        text = "" if plain else rng.choice(["", "", " ", "\t", "(lead) "])
        for (token, kind), (following, following_kind) in zip(tokens, tokens[1:] + [("", "")]):
            text += token
            if not following:
                break
            if plain:
                choices = [""] if token == ":" or following in (":", ",") else [" "]
            elif token == ":" or following == ":":
                choices = ["", "", "", "", "", " ", " (c) "]
            elif following == ",":
                choices = ["", "", "", " ", "(c)"]
            else:
                choices = [" ", " ", " ", "  ", "\t", "\r\n ", "\r\n\t", " (c) ", "(nested (c))"]
                digits = ("d", "y")
                if not (kind in digits and following_kind in digits) and not (kind == following_kind == "w"):
                    choices += ["", ""]
            text += rng.choice(choices)
        if self.comment:
            text += rng.choice([" ", "\r\n "]) + self.comment
        return text if plain else text + rng.choice(["", "", " ", "\r\n"])

    def pythons(self, rng):
        """The text for parsedate_tz: the years Python reads otherwise written with four digits, words
        that split at blanks, and a comment only at the end."""
        words = []
        for token, kind in self.tokens(rng):
            if kind == "y" and (self.digits == 3 or (self.digits == 2 and 50 <= self.year - 1900 <= 68)):
                token = "%04d" % self.year
            if token in (",", ":") or (words and words[-1].endswith(":")):
                words[-1] += token
            else:
                words.append(token)
        text = words[0]
        for word in words[1:]:
            text += rng.choice([" ", " ", "  ", "\t", "\r\n "]) + word
        if self.comment:
            text += " " + self.comment
        return text

    def instant(self):
        second = min(self.second, 59)
        local = calendar.timegm((self.year, self.month, self.day, self.hour, self.minute, second))
        return local - self.offset * 60


def escaped(text):
    out = []
    for c in text:
        if c == "\\":
            out.append("\\\\")
        elif c == "\r":
            out.append("\\r")
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif ord(c) < 32 or ord(c) >= 127:
            out.append("\\x%02x" % ord(c))
        else:
            out.append(c)
    return "".join(out)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 4000
    rng = random.Random(20010406)
    fields = [Field(rng) for _ in range(count)]
    ours = [field.ours(rng) for field in fields]
    pythons = [field.pythons(rng) for field in fields]

    run = subprocess.run([sys.argv[1]], input="".join(escaped(t) + "\n" for t in ours).encode("latin-1"),
                         capture_output=True, check=True)
    answers = run.stdout.decode().splitlines()
    if len(answers) != count:
        sys.exit("read_dates answered %d lines for %d dates" % (len(answers), count))

    failed = 0
    forms = {"plain layout": 0, "ctime": 0, "two-digit year": 0, "three-digit year": 0, "leap second": 0, "comment": 0,
             "military": 0, "folded": 0, "weekday without comma": 0}
    for field, our_text, python_text, answer in zip(fields, ours, pythons, answers):
        parsed = parsedate_tz(python_text)
        problems = []
        if parsed is None:
            problems.append("Python reads no date")
        else:
            expected = mktime_tz(parsed) - (1 if field.second == 60 else 0)
            expected_offset = (parsed[9] or 0) // 60
            if expected != field.instant() or expected_offset != field.offset:
                problems.append("Python and the generator disagree: %s %s" % (expected, expected_offset))
            want = "%s %d %d %d" % ("Ctime" if field.ctime else "Mail", expected, expected_offset, field.digits)
            if answer != want:
                problems.append("read %r, Python %r" % (answer, want))
        if problems:
            failed += 1
            if failed <= 20:
                print("FAIL %r (Python given %r): %s" % (our_text, python_text, "; ".join(problems)))
        forms["plain layout"] += field.plain
        forms["ctime"] += field.ctime
        forms["two-digit year"] += field.digits == 2
        forms["three-digit year"] += field.digits == 3
        forms["leap second"] += field.second == 60
        forms["comment"] += "(" in our_text
        forms["military"] += field.zone is not None and len(field.zone) == 1
        forms["folded"] += "\r\n" in our_text
        forms["weekday without comma"] += field.with_weekday and not field.weekday_comma
    print("forms among them: " + ", ".join("%s %d" % item for item in forms.items()))
    print("%d passed, %d failed" % (count - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
