"""tallywick-count against a real news server: INN on loopback, with TLS, a
user with a password, and two groups whose Date headers take every form.

Usage: news_test.py PATH-TO-tallywick-count
"""

import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import articles  # noqa: E402
from newsserver import HOST, NewsServer, can_run_inn  # noqa: E402

GROUPS = {
    "test.alpha": articles.test_articles("test.alpha", 3000, seed=1),
    "test.beta": articles.test_articles("test.beta", 1200, seed=2),
}


def crosspost(groups, date):
    """Adds one article posted to every group of groups, {name: articles},
    at the end of each, as a server files a crosspost; returns groups."""
    xref = " ".join(f"{name}:{len(group_articles) + 1}" for name, group_articles in groups.items())
    article = (f"Path: news.test.invalid!not-for-mail\nFrom: Poster <poster@example.invalid>\n"
               f"Newsgroups: {','.join(groups)}\nSubject: To all of them\n"
               f"Message-ID: <crosspost@example.invalid>\nDate: {date}\nXref: news.test.invalid {xref}\n\n"
               "Text.\n").encode()
    for group_articles in groups.values():
        group_articles.append(article)
    return groups


# A small hierarchy, listed and counted by a wildmat, with a crosspost to all
# of it on a day of its own.
CROSSPOSTED = "Sun, 01 Jan 2006"
HIERARCHY = crosspost({
    "test.h.one": articles.test_articles("test.h.one", 300, seed=11),
    "test.h.two": articles.test_articles("test.h.two", 120, seed=12),
    "test.h.two.sub": articles.test_articles("test.h.two.sub", 60, seed=13),
}, CROSSPOSTED + " 12:00:00 +0000")

# Set by setUpModule.
server = None
counter = None
work = None
exports = {}


def setUpModule():
    global server, work
    work = tempfile.mkdtemp(prefix="tallywick-news-test-")
    # Cleanups run even when setting up fails half-way, unlike tearDownModule.
    unittest.addModuleCleanup(shutil.rmtree, work, ignore_errors=True)
    for group, group_articles in {**GROUPS, **HIERARCHY}.items():
        exports[group] = os.path.join(work, group + ".txt")
        with open(exports[group], "wb") as f:
            f.write(articles.export(group_articles))
    server = NewsServer({**GROUPS, **HIERARCHY}).__enter__()
    unittest.addModuleCleanup(server.__exit__, None, None, None)
    write_netrc(server.user, server.password)


def write_netrc(user, password, mode=0o600):
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    netrc = os.path.join(home, ".netrc")
    with open(netrc, "w") as f:
        f.write(f"# the test server\nmachine {HOST}\n  login {user}\n  password \"{password}\"\n")
    os.chmod(netrc, mode)


def count(*args, ca=True):
    """Runs the counter as a user whose home and cache are the test's own."""
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_CACHE_HOME=os.path.join(work, "cache"))
    env.pop("TALLYWICK_CA_FILE", None)
    if ca:
        env["TALLYWICK_CA_FILE"] = server.ca_file
    done = subprocess.run([counter, *args], env=env, capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def group_address(group, scheme="nntps"):
    port = server.tls_port if scheme in ("nntps", "snews") else server.port
    return f"{scheme}://{HOST}:{port}/{group}"


def without_articles_note(stderr):
    return "".join(line for line in stderr.splitlines(True) if not line.startswith("articles without a Date"))


class Reader:
    """Just enough of a news client to look at what the server serves."""

    def __init__(self, port, tls):
        connection = socket.create_connection(("127.0.0.1", port), timeout=30)
        if tls:
            context = ssl.create_default_context(cafile=server.ca_file)
            connection = context.wrap_socket(connection, server_hostname=HOST)
        self.connection = connection
        self.file = connection.makefile("rwb")
        self.greeting = self.file.readline()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.file.close()
        self.connection.close()

    def command(self, text):
        self.file.write(text.encode() + b"\r\n")
        self.file.flush()
        return self.file.readline().decode().rstrip("\r\n")

    def lines(self):
        result = []
        while (line := self.file.readline()) != b".\r\n":
            result.append(line[1:-2] if line.startswith(b"..") else line[:-2])
        return result


class ServerTest(unittest.TestCase):
    """The server the other tests rely on: a failure here explains theirs."""

    def test_serves_the_overview_over_tls_to_its_user(self):
        with Reader(server.tls_port, tls=True) as reader:
            self.assertTrue(reader.greeting.startswith(b"200"))
            self.assertEqual(reader.command(f"AUTHINFO USER {server.user}")[:3], "381")
            self.assertEqual(reader.command(f"AUTHINFO PASS {server.password}")[:3], "281")
            self.assertEqual(reader.command("GROUP test.beta"), "211 1200 1 1200 test.beta")
            self.assertTrue(reader.command("OVER 1-1200").startswith("224"))
            overview = reader.lines()
        self.assertEqual(len(overview), 1200)
        dates = [line.split(b"\t")[3] for line in overview]
        self.assertIn(b"", dates)  # articles without a Date header are served
        self.assertTrue(any(len(d) == 24 and d[3:4] == b" " for d in dates))  # the archivers' order

    def test_plain_connection_offers_starttls_and_hides_the_groups(self):
        with Reader(server.port, tls=False) as reader:
            self.assertTrue(reader.command("CAPABILITIES").startswith("101"))
            self.assertIn(b"STARTTLS", reader.lines())
            self.assertEqual(reader.command("GROUP test.alpha")[:3], "480")

    def test_wrong_password_is_refused(self):
        with Reader(server.tls_port, tls=True) as reader:
            reader.command(f"AUTHINFO USER {server.user}")
            self.assertEqual(reader.command("AUTHINFO PASS not-" + server.password)[:3], "481")


class CountTest(unittest.TestCase):
    """A group counts on the server as the same articles count in an export."""

    def assert_same_as_export(self, group, options, address):
        want = count(*options, exports[group])
        got = count(*options, address)
        self.assertEqual(want[0], 0, want[2])
        self.assertEqual(got[:2], want[:2], got[2])
        self.assertEqual(without_articles_note(got[2]), want[2])
        return got

    def test_days_overview(self):
        cases = [(scheme, zone) for scheme in ("nntps", "news")
                 for zone in ([], ["--zone", "Europe/Amsterdam"], ["--zone", "-0330"])]
        cases += [("snews", []), ("nntp", [])]
        for group in GROUPS:
            for scheme, zone in cases:
                with self.subTest(group=group, scheme=scheme, zone=zone):
                    got = self.assert_same_as_export(group, ["--days", "--refresh", *zone],
                                                     group_address(group, scheme))
                    missing = sum(b"\nDate:" not in a for a in GROUPS[group])
                    self.assertIn(f"articles without a Date field: {missing}\n", got[2])

    def test_days_overview_from_the_cache(self):
        address = group_address("test.alpha")
        count("--days", "--refresh", address)
        for zone in ([], ["--zone", "UTC"]):
            with self.subTest(zone=zone):
                self.assert_same_as_export("test.alpha", ["--days", *zone], address)

    def test_day_counts(self):
        days = [["Fri, 06 Apr 2001"], ["Fri, 06 Apr 2001", "Thu, 05 Apr 2001"], ["Sun, 1 Apr 2001"],
                ["Sat, 7 Apr 2001", "Fri, 6 Apr 2001"], ["Sun, 04 Apr 2004"]]
        for day in days:
            for zone in ([], ["--zone", "America/New_York"]):
                with self.subTest(day=day, zone=zone):
                    want = count(*zone, exports["test.alpha"], *day)
                    got = count(*zone, group_address("test.alpha"), *day)
                    self.assertEqual(got, want)
                    self.assertNotEqual(got[1], "0\n")  # the day has posts


class PostsTest(unittest.TestCase):
    """Counting posts, a group counts as the export of its articles does, and
    an article counted before from another source is a copy: the Message-IDs
    come from the overview, and the cache keeps them."""

    def export_with_blank_lines(self, group):
        # A message of an export without From lines starts after an empty line.
        path = os.path.join(work, group + ".posts.txt")
        with open(path, "wb") as f:
            f.write(b"\n".join(a if a.endswith(b"\n") else a + b"\n" for a in GROUPS[group]))
        return path

    def test_posts_of_a_group_and_of_its_export(self):
        group = "test.beta"
        export = self.export_with_blank_lines(group)
        address = group_address(group)
        missing = sum(b"\nDate:" not in a for a in GROUPS[group])
        # First a count of date lines, whose cache keeps no Message-IDs: the
        # count of posts after it fetches them.
        self.assertEqual(count("--days", "--refresh", address)[0], 0)
        for zone in ([], ["--zone", "UTC"]):
            with self.subTest(zone=zone):
                want = count("--days", "--posts", *zone, export)
                self.assertEqual(want[0], 0, want[2])
                self.assertIn(f"posts without a Date field: {missing}\n", want[2])
                self.assertEqual(count("--days", "--posts", *zone, address), want)
                # Every article of the group is a copy of one of the export.
                both = count("--days", "--posts", *zone, export, address)
                self.assertEqual(both[1], want[1])
                self.assertIn(f"copies of posts counted before, left out: {len(GROUPS[group])}\n", both[2])
        # From the cache, which now keeps them, and a count of date lines after it.
        self.assertIn("copies of posts counted before, left out: ",
                      count("--days", "--posts", address, address)[2])
        self.assertEqual(count("--days", address)[1], count("--days", export)[1])


class CacheTest(unittest.TestCase):
    """A second count fetches only what arrived since the first, from the
    same group; a group made anew under the same name is fetched anew."""

    def test_second_count_of_a_grown_group_and_of_a_group_made_anew(self):
        first = articles.test_articles("test.cache", 400, seed=3)
        grown = first + articles.test_articles("test.cache", 500, seed=5)[400:]
        # The same name, numbers from 1 again, other articles and more of them.
        anew = articles.test_articles("test.cache", 600, seed=4)
        with NewsServer({"test.cache": first}) as cache_server:
            address = f"nntps://{HOST}:{cache_server.tls_port}/test.cache"
            env = dict(os.environ, HOME=os.path.join(work, "home"), TALLYWICK_CA_FILE=cache_server.ca_file,
                       XDG_CACHE_HOME=os.path.join(work, "cache-test"))
            write_netrc(cache_server.user, cache_server.password)
            try:
                run = lambda *args: subprocess.run([counter, "--days", *args], env=env, capture_output=True,
                                                   timeout=120).stdout
                self.assertEqual(run(address), run(exports_of(first)))
                cache_server.replace({"test.cache": grown})
                self.assertEqual(run(address), run(exports_of(grown)))
                cache_server.replace({"test.cache": anew})
                self.assertEqual(run(address), run(exports_of(anew)))
                self.assertEqual(run("--refresh", address), run(exports_of(anew)))
                self.assertEqual(run(address), run(exports_of(anew)))
            finally:
                write_netrc(server.user, server.password)


class HierarchyTest(unittest.TestCase):
    """The groups a wildmat matches count as the exports of the same
    articles, summed or a block each, in the order of their names."""

    PATTERNS = {
        "test.h.*": ["test.h.one", "test.h.two", "test.h.two.sub"],
        "test.h.*,!test.h.two*": ["test.h.one"],
        "test.h.t[v-x]o*": ["test.h.two", "test.h.two.sub"],
        "test.h.tw%3F.*": ["test.h.two.sub"],
    }

    def test_sum_and_blocks_against_exports(self):
        for pattern, groups in self.PATTERNS.items():
            paths = [exports[group] for group in groups]
            for options in (["--days"], ["--days", "--zone", "UTC"], ["--days", "--by", "month"]):
                with self.subTest(pattern=pattern, options=options):
                    got = count(*options, group_address(pattern))
                    want = count(*options, *paths)
                    self.assertEqual(got[:2], want[:2], got[2])
                    self.assertEqual(without_articles_note(got[2]), want[2])
                    got = count(*options, "--per-source", group_address(pattern))
                    want = count(*options, "--per-source", *paths)[1]
                    for group, path in zip(groups, paths):
                        want = want.replace(path + ",", group_address(group) + ",")
                    self.assertEqual(got[:2], (0, want), got[2])

    def test_a_crosspost_counts_in_each_group(self):
        self.assertEqual(count(group_address("test.h.*"), CROSSPOSTED)[:2], (0, "3\n"))
        self.assertEqual(count(group_address("test.h.two"), CROSSPOSTED)[:2], (0, "1\n"))

    def test_a_crosspost_counts_once_as_a_post(self):
        got = count("--posts", group_address("test.h.*"), CROSSPOSTED)
        self.assertEqual(got[:2], (0, "1\n"))
        self.assertIn("copies of posts counted before, left out: 2\n", got[2])
        # A block each: the crosspost in the first group that has it.
        blocks = count("--days", "--posts", "--per-source", group_address("test.h.*"))[1]
        rows = [line for line in blocks.splitlines() if CROSSPOSTED in line]
        self.assertEqual(len(rows), 1, blocks)
        self.assertIn("test.h.one", rows[0])

    def test_second_count_from_the_cache(self):
        cache = os.path.join(work, "cache", "tallywick", "news")
        shutil.rmtree(cache, ignore_errors=True)
        first = count("--days", group_address("test.h.*"))
        self.assertEqual(first[0], 0, first[2])
        self.assertEqual(len(os.listdir(cache)), 3)  # a file per group
        self.assertEqual(count("--days", group_address("test.h.*")), first)

    def test_pattern_that_matches_no_group(self):
        status, out, err = count("--days", group_address("test.nothing.*"))
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, f"tallywick-count: {HOST}:{server.tls_port}: has no group that matches "
                              "test.nothing.*\n")


def exports_of(group_articles):
    path = os.path.join(work, "cache-export.txt")
    with open(path, "wb") as f:
        f.write(articles.export(group_articles))
    return path


if __name__ == "__main__":
    counter = os.path.abspath(sys.argv.pop(1))
    if not can_run_inn():
        print("skipped: INN's programs run as root or in the group news only")
        sys.exit(77)
    unittest.main(verbosity=2)
