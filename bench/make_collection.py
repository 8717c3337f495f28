#!/usr/bin/env python3
"""Writes a collection of zip-compressed mbox files, one per made-up group, as
the historical collections are (comp.lang.c.mbox.zip holding comp.lang.c.mbox),
of about SIZE bytes compressed in all. The groups' mboxes differ in their years
(from 1981 on), their posting rates and how their Date lines are written (RFC
5322, the archivers' order, two-digit years, one-digit days); they are drawn
from POOLS mboxes, compressed once each, so that writing gigabytes is quick.
The same arguments always give the same bytes.

Usage: make_collection.py SIZE FILES FOLDER     (SIZE like 2G, 256M)
"""

import datetime
import os
import random
import struct
import sys
import zlib

POOLS = 16
WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
ZONES = ["+0100", "+0200", "-0500", "-0800", "+0000", "+1000", "-0300", "GMT", "EST", "PDT"]
HIERARCHIES = ["comp", "sci", "rec", "soc", "news", "misc", "talk", "alt", "de", "fr"]
WORDS = ("lang os unix misc answers sys protocols databases graphics dcom arch std theory ai "
         "mail text editors music games bikes physics math crypt security announce c perl lisp").split()
TEXT = ("the a of to and in is it that for on with as was not be this have are or but by from you can "
        "if will do we all one so what about there when which just more would like any date data disk "
        "drive kernel mail news server reply thread post group header message time day week hour file").split()


def parse_size(text):
    units = {"k": 1 << 10, "m": 1 << 20, "g": 1 << 30}
    text = text.strip().lower().rstrip("ib").rstrip("b")
    if text and text[-1] in units:
        return int(float(text[:-1]) * units[text[-1]])
    return int(text)


def date_line(rng, when, style):
    day = when.date()
    hh, mm, ss = when.hour, when.minute, when.second
    wd, mon = WEEKDAYS[day.weekday()], MONTHS[day.month - 1]
    if style == 0:
        return "Date: %s, %02d %s %d %02d:%02d:%02d %s" % (wd, day.day, mon, day.year, hh, mm, ss, rng.choice(ZONES))
    if style == 1:
        return "Date: %s %s %2d %02d:%02d:%02d %d" % (wd, mon, day.day, hh, mm, ss, day.year)
    if style == 2:
        return "Date: %d %s %02d %02d:%02d:%02d %s" % (day.day, mon, day.year % 100, hh, mm, ss, rng.choice(ZONES))
    return "Date: %s, %d %s %d %d:%02d %s" % (wd, day.day, mon, day.year, hh, mm, rng.choice(ZONES))


def mbox(seed, size):
    rng = random.Random(seed)
    first = datetime.datetime(1981 + seed % 20, 1 + seed % 12, 1)
    span_days = rng.choice([90, 365, 3 * 365, 10 * 365])
    posts = max(1, size // 1800)
    style = seed % 4
    bodies = [[" ".join(rng.choice(TEXT) for _ in range(rng.randint(6, 14))) for _ in range(rng.randint(4, 30))]
              for _ in range(256)]
    out = []
    written = 0
    number = 0
    while written < size:
        when = first + datetime.timedelta(seconds=int(number * span_days * 86400 / posts) + rng.randrange(3600))
        lines = ["From user%d@example.org %s" % (rng.randrange(500), when.strftime("%a %b %d %H:%M:%S %Y")),
                 "Path: news.example.net!not-for-mail",
                 "From: user%d@example.org" % rng.randrange(500),
                 "Subject: %s" % " ".join(rng.choice(TEXT) for _ in range(5)),
                 date_line(rng, when, style if rng.random() < 0.9 else rng.randrange(4)),
                 "Message-ID: <%d.%d@example.org>" % (seed, number),
                 ""]
        lines += bodies[rng.randrange(len(bodies))]
        lines.append("")
        post = ("\n".join(lines) + "\n").encode("ascii")
        out.append(post)
        written += len(post)
        number += 1
    return b"".join(out)


def zip_of(member, raw, deflated, crc):
    name = member.encode("ascii")
    local = struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", 20, 0, 8, 0, 0x2821, crc, len(deflated), len(raw),
                        len(name), 0)
    central = struct.pack("<4sHHHHHHIIIHHHHHII", b"PK\x01\x02", 0x0314, 20, 0, 8, 0, 0x2821, crc,
                          len(deflated), len(raw), len(name), 0, 0, 0, 0, 0o100644 << 16, 0)
    end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, 1, 1, len(central) + len(name),
                      len(local) + len(name) + len(deflated), 0)
    return [local, name, deflated, central, name, end]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    size, files, folder = parse_size(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    os.makedirs(folder, exist_ok=True)
    # A pool's mbox compresses to about a quarter of its size.
    pool_size = max(4096, size * 4 // files)
    pools = []
    for seed in range(POOLS):
        raw = mbox(seed, pool_size * (2 + seed % 3) // 3)
        packer = zlib.compressobj(6, zlib.DEFLATED, -15)
        deflated = packer.compress(raw) + packer.flush()
        pools.append((raw, deflated, zlib.crc32(raw)))
    names = set()
    rng = random.Random(2001)
    for i in range(files):
        while True:
            group = "%s.%s.%s" % (rng.choice(HIERARCHIES), rng.choice(WORDS), rng.choice(WORDS))
            if group not in names:
                break
        names.add(group)
        raw, deflated, crc = pools[i % POOLS]
        with open(os.path.join(folder, group + ".mbox.zip"), "wb") as out:
            out.writelines(zip_of(group + ".mbox", raw, deflated, crc))


if __name__ == "__main__":
    main()
