"""Articles for the test server, always the same for the same arguments."""

import random

WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
ZONES = ["+0000", "+0100", "+0200", "-0400", "-0500", "+0530", "-0000", "GMT", "UT", "EST", "PDT",
         "+0100 (CET)"]


def _weekday(year, month, day):
    # Zeller's congruence, Monday = 0.
    if month < 3:
        month += 12
        year -= 1
    k, j = year % 100, year // 100
    h = (day + 13 * (month + 1) // 5 + k + k // 4 + j // 4 + 5 * j) % 7
    return (h + 5) % 7


def _date_header(rng):
    """A Date header of one of the forms the counts must read alike from a
    server and from an export, or None for an article without one."""
    year = rng.choice([2001] * 8 + [2004, 1999])
    month = rng.choice([3, 4, 4, 4, 5])
    day = rng.randint(1, 30)
    hour = rng.choice([23, 23, 0] + list(range(24)))
    minute, second = rng.randint(0, 59), rng.randint(0, 59)
    weekday, mon = WEEKDAYS[_weekday(year, month, day)], MONTHS[month - 1]
    zone = rng.choice(ZONES)
    time = f"{hour:02d}:{minute:02d}:{second:02d}"
    kind = rng.choices(["usual", "one-digit day", "padded day", "no weekday", "archivers", "two-digit year",
                        "folded", "folded zone", "missing", "spelled out"],
                       weights=[50, 10, 4, 6, 5, 4, 5, 4, 3, 2])[0]
    if kind == "usual":
        return f"Date: {weekday}, {day:02d} {mon} {year} {time} {zone}"
    if kind == "one-digit day":
        return f"Date: {weekday}, {day} {mon} {year} {time} {zone}"
    if kind == "padded day":
        return f"Date: {weekday}, {day:2d} {mon} {year} {time} {zone}"
    if kind == "no weekday":
        return f"Date: {day} {mon} {year} {time} {zone}"
    if kind == "archivers":
        return f"Date: {weekday} {mon} {day:2d} {time} {year}"
    if kind == "two-digit year":
        return f"Date: {weekday}, {day:02d} {mon} {year % 100:02d} {time} {zone}"
    if kind == "folded":
        return f"Date: {weekday}, {day:02d} {mon} {year} {time}\n {zone}"
    if kind == "folded zone":
        return f"Date: {day} {mon} {year} {time} +0200\n (CEST)"
    if kind == "spelled out":
        return f"Date: Friday, {day:02d} {mon} {year} {time} {zone}"
    return None


def _article(group, number, date, subject, body):
    head = [f"Path: news.test.invalid!not-for-mail",
            f"From: Poster {number % 97} <poster{number % 97}@example.invalid>",
            f"Newsgroups: {group}",
            f"Subject: {subject}",
            f"Message-ID: <{number}.{group}@example.invalid>"]
    if date is not None:
        head.append(date)
    head.append(f"Xref: news.test.invalid {group}:{number}")
    return ("\n".join(head) + "\n\n" + body).encode("utf-8")


def test_articles(group, count, seed):
    """count articles whose Date headers take every form the counts know,
    in no order: numbers and dates do not go together."""
    rng = random.Random(seed)
    return [_article(group, n, _date_header(rng), f"Article {n} of {group}",
                     f"Text of article {n}.\n" + ".\n" * (n % 3) + "-- \nposter\n")
            for n in range(1, count + 1)]


def plain_articles(group, count):
    """count small articles with usual Date headers, a few a minute, for
    the bench: what a busy group's archive holds. A generator."""
    for n in range(1, count + 1):
        minutes = n * 7 // 3
        day = 1 + minutes // (24 * 60) % 28
        month = 1 + minutes // (28 * 24 * 60) % 12
        year = 1995 + minutes // (12 * 28 * 24 * 60)
        date = (f"Date: {WEEKDAYS[_weekday(year, month, day)]}, {day:02d} {MONTHS[month - 1]} {year} "
                f"{minutes // 60 % 24:02d}:{minutes % 60:02d}:{n % 60:02d} +0000")
        yield _article(group, n, date, f"Re: thread {n // 10}", f"Line of article {n}.\n")


def export(articles):
    """The articles as one export file, as a newsreader writes them."""
    return b"".join(a if a.endswith(b"\n") else a + b"\n" for a in articles)
