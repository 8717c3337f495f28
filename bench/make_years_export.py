#!/usr/bin/env python3
"""Writes a made-up mailing-list export of the years FIRST to LAST: a list that
starts small in July of FIRST, grows to its busiest years, then fades, with
months and later whole seasons without a post. Only what the counts read: a
From line, a Date line, a short body. Same arguments, same bytes.

Usage: make_years_export.py OUTPUT [FIRST LAST]     (1999 2019 unless given)"""
import datetime
import math
import random
import sys

WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]

def main():
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__.strip())
    out_name = sys.argv[1]
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 1999
    last = int(sys.argv[3]) if len(sys.argv) > 3 else 2019
    rng = random.Random(19990701)
    start = datetime.date(first, 7, 1)
    end = datetime.date(last, 9, 30)
    total = (end - start).days
    peak = 0.35  # the busiest years, as a share of the span
    quiet_until = start
    with open(out_name, "w", newline="\n") as out:
        day = start
        while day <= end:
            share = (day - start).days / total
            rate = 40 * math.exp(-((share - peak) / 0.18) ** 2)
            if share > 0.62 and day >= quiet_until and rng.random() < 0.012:
                # A fading list falls silent for weeks or seasons at a time.
                quiet_until = day + datetime.timedelta(days=rng.randint(33, 200))
            if day < quiet_until:
                rate = 0
            if datetime.date(2005, 3, 1) <= day < datetime.date(2005, 4, 1):
                rate *= 3  # the busiest month
            posts = 0 if rate == 0 else max(0, int(rng.gauss(rate, math.sqrt(rate) + 0.5)))
            if share > 0.62 and rate > 0 and rng.random() < 0.6:
                posts = min(posts, rng.randint(0, 2))
            for n in range(posts):
                sec = rng.randrange(86400)
                out.write("From list@example.org %s\n" % day.isoformat())
                out.write("From: someone%d@example.org\n" % rng.randrange(300))
                out.write("Date: %s, %02d %s %d %02d:%02d:%02d +0000\n" % (
                    WEEKDAYS[day.weekday()], day.day, MONTHS[day.month - 1], day.year,
                    sec // 3600, sec // 60 % 60, sec % 60))
                out.write("Subject: post %d\n\nA post.\n\n" % n)
            day += datetime.timedelta(days=1)

if __name__ == "__main__":
    main()
