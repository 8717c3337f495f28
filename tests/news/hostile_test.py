"""tallywick-count against news servers that fail, stall, lie or attack:
each gives a clear message naming the server on standard error, exit 1,
nothing on standard output, in bounded memory. And against servers that
speak the older or less common forms of the protocol correctly.

Usage: hostile_test.py PATH-TO-tallywick-count
"""

import hashlib
import os
import pty
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import HIERARCHY_CAPABILITIES, ScriptedServer, serve, serve_group, serve_groups  # noqa: E402
from newsserver import make_certificate  # noqa: E402

DATES = ["Fri, 06 Apr 2001 10:00:00 +0100", "Fri, 6 Apr 2001 23:30:00 -0400", "Thu, 05 Apr 2001 23:10:00 GMT",
         "Fri Apr  6 02:39:26 2001", "", "06 Apr 2001 09:30:00 GMT"]
DAY = "Fri, 06 Apr 2001"
WITH_STARTTLS = ("VERSION 2", "READER", "STARTTLS", "OVER")
WITH_AUTHINFO = ("VERSION 2", "READER", "AUTHINFO USER", "OVER")

counter = None
work = None


def setUpModule():
    global work
    work = tempfile.mkdtemp(prefix="tallywick-hostile-test-")
    # Cleanups run even when setting up fails half-way, unlike tearDownModule.
    unittest.addModuleCleanup(shutil.rmtree, work, ignore_errors=True)
    os.makedirs(os.path.join(work, "home"))
    os.mkdir(os.path.join(work, "tls"))
    make_certificate(os.path.join(work, "tls"), names=("DNS:localhost",))


def tls_context():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    folder = os.path.join(work, "tls")
    context.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))
    return context


def netrc(text):
    path = os.path.join(work, "home", ".netrc")
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o600)


def environment(ca=True, **more):
    """The counter's environment: a home and cache of the test's own, the
    test's authority trusted when ca, no NNTPSERVER, and more."""
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_CACHE_HOME=os.path.join(work, "cache"))
    env.pop("TALLYWICK_CA_FILE", None)
    env.pop("NNTPSERVER", None)
    if ca:
        env["TALLYWICK_CA_FILE"] = os.path.join(work, "tls", "ca.pem")
    env.update(more)
    return env


def count(*args, peak=False, ca=True, timeout=120, **env):
    """Runs the counter in its environment(ca, **env); returns its status,
    standard output, standard error and, with peak, its peak memory in KiB."""
    command = [counter, *args]
    if peak:
        command = ["/usr/bin/time", "-f", "%M", "-o", os.path.join(work, "peak")] + command
    done = subprocess.run(command, env=environment(ca, **env), capture_output=True, timeout=timeout)
    result = (done.returncode, done.stdout.decode(), done.stderr.decode())
    if peak:
        with open(os.path.join(work, "peak")) as f:
            result += (int(f.read().split()[-1]),)
    return result


def address(server, scheme="news", group="test.group"):
    return f"{scheme}://127.0.0.1:{server.port}/{group}"


def cache_folder():
    return os.path.join(work, "cache", "tallywick", "news")


def cache_file(server, group="test.group"):
    """Where the counter keeps the dates of a group of a server on 127.0.0.1."""
    key = f"127.0.0.1:{server.port}\n{group}".encode()
    return os.path.join(cache_folder(), hashlib.sha256(key).hexdigest() + ".cache")


def count_on_a_terminal(*args):
    """Runs the counter with standard error on a pseudo-terminal; returns its
    status, standard output and all that reached the terminal."""
    controller, terminal = pty.openpty()
    child = subprocess.Popen([counter, *args], env=environment(), stdout=subprocess.PIPE, stderr=terminal)
    os.close(terminal)
    shown = b""
    while True:
        try:
            data = os.read(controller, 65536)
        except OSError:  # EIO: the terminal's last writer has gone
            break
        if not data:
            break
        shown += data
    os.close(controller)
    with child.stdout:
        out = child.stdout.read()
    return child.wait(60), out.decode(), shown.decode()


def on_screen(text):
    """What a terminal shows once text is written to it: a carriage return
    goes back to the start of the line, which later text overwrites."""
    lines, line, column = [], [], 0
    for c in text:
        if c == "\r":
            column = 0
        elif c == "\n":
            lines.append("".join(line).rstrip() + "\r\n")
            line, column = [], 0
        else:
            line[column:column + 1] = [c]
            column += 1
    return "".join(lines) + "".join(line).rstrip()


def export_of(dates, name="export.txt"):
    """An export of articles with these Date fields, as the counter counts it."""
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write("".join(f"Date: {d}\n" for d in dates if d))
    return path


def many_dates(count, seed=0):
    """count Date fields, over some weeks: those of two seeds differ."""
    return [f"{['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'][(n * 7 + seed) % 7]}, "
            f"{1 + (n * 13 + seed) % 28:02d} Apr 2001 {(n + seed) % 24:02d}:00:00 +0000" for n in range(count)]


class CountTest(unittest.TestCase):
    """Each test starts with an empty cache: the servers' ports come from the
    system and may come again, and a group kept from an earlier test's server
    on the same port would be counted from the cache, its server asked only
    whether it changed."""

    def setUp(self):
        shutil.rmtree(os.path.join(work, "cache"), ignore_errors=True)


class BadServerTest(CountTest):
    def assert_fails(self, result, server, message):
        """message: a pattern; the full stop the counter may add is allowed for."""
        status, out, err = result[:3]
        self.assertEqual(status, 1, err)
        self.assertEqual(out, "")  # never a partial count
        self.assertRegex(err, "^tallywick-count: " + re.escape(server) + ": " + message + r"\.?\n\Z")

    def test_connection_refused(self):
        with socket.socket() as closed:
            closed.bind(("127.0.0.1", 0))
            port = closed.getsockname()[1]
        self.assert_fails(count(f"news://127.0.0.1:{port}/a.b", DAY), f"127.0.0.1:{port}",
                          "the connection was refused")

    def test_name_that_does_not_resolve(self):
        self.assert_fails(count("nntps://no-such-host.invalid/a.b", DAY), "no-such-host.invalid:563",
                          "the name (does not resolve|could not be looked up .*)")

    def test_certificate_of_an_unknown_authority(self):
        with ScriptedServer(lambda peer: peer.reply("200 hello"), tls_context()) as server:
            self.assert_fails(count(f"nntps://localhost:{server.port}/a.b", DAY, ca=False),
                              f"localhost:{server.port}", r"the server's certificate is not trusted \(.*\)")

    def test_certificate_for_another_name(self):
        with ScriptedServer(lambda peer: peer.reply("200 hello"), tls_context()) as server:
            self.assert_fails(count(address(server, "nntps"), DAY), f"127.0.0.1:{server.port}",
                              r"the server's certificate is not trusted \(.*mismatch\)")

    def test_starttls_refused_after_offering_it(self):
        def script(peer):
            serve(peer, {"STARTTLS": lambda peer, _: peer.reply("580 cannot")}, WITH_STARTTLS)
        with ScriptedServer(script) as server:
            self.assert_fails(count(address(server), DAY), f"127.0.0.1:{server.port}",
                              "offered TLS but could not start it: 580 cannot")

    def test_answer_slipped_in_before_the_tls_handshake(self):
        def script(peer):
            serve(peer, {"STARTTLS": lambda peer, _: peer.send("382 go ahead\r\n211 1000 1 1000 test.group\r\n")},
                  WITH_STARTTLS)
        with ScriptedServer(script) as server:
            self.assert_fails(count(address(server), DAY), f"127.0.0.1:{server.port}",
                              "sent more after agreeing to start TLS")

    def test_wrong_password(self):
        def script(peer):
            serve(peer, {"AUTHINFO USER": lambda peer, _: peer.reply("381 password please"),
                         "AUTHINFO PASS": lambda peer, _: peer.reply("481 no")}, WITH_AUTHINFO)
        netrc("machine localhost login ann password wrong\n")
        with ScriptedServer(script, tls_context()) as server:
            self.assert_fails(count(f"nntps://localhost:{server.port}/a.b", DAY), f"localhost:{server.port}",
                              r"refused the user name or password given in ~/\.netrc")
            self.assertEqual(server.commands.count("AUTHINFO PASS wrong"), 1)

    def test_password_never_goes_in_the_clear(self):
        def script(peer):
            serve(peer, capabilities=WITH_AUTHINFO, otherwise="480 authenticate first")
        netrc("default login ann password secret\n")
        with ScriptedServer(script) as server:
            self.assert_fails(count(address(server), DAY), f"127.0.0.1:{server.port}",
                              r"wants a user name and password, which go over TLS only: use nntps:// "
                              r"\(tallywick-count reads them from ~/\.netrc\)")
            self.assertFalse([c for c in server.commands if c.startswith("AUTHINFO")])

    def test_no_credentials(self):
        def script(peer):
            serve(peer, capabilities=WITH_AUTHINFO, otherwise="480 authenticate first")
        netrc("machine elsewhere login ann password secret\n")
        with ScriptedServer(script, tls_context()) as server:
            self.assert_fails(count(f"nntps://localhost:{server.port}/a.b", DAY), f"localhost:{server.port}",
                              r"wants a user name and password \(tallywick-count reads them from ~/\.netrc\)")

    def test_netrc_that_others_can_read(self):
        def script(peer):
            serve(peer, capabilities=WITH_AUTHINFO, otherwise="480 authenticate first")
        for entry in ("default login ann password secret", "machine localhost login ann password secret"):
            with self.subTest(entry=entry):
                netrc(entry + "\n")
                os.chmod(os.path.join(work, "home", ".netrc"), 0o644)
                with ScriptedServer(script, tls_context()) as server:
                    self.assert_fails(count(f"nntps://localhost:{server.port}/a.b", DAY), f"localhost:{server.port}",
                                      r".*/\.netrc may be read or changed by others, so its passwords are not used "
                                      r"\(chmod 600 .*/\.netrc\)")
                    self.assertFalse([c for c in server.commands if c.startswith("AUTHINFO")])

    def test_netrc_entry_without_a_password(self):
        def script(peer):
            serve(peer, {"AUTHINFO USER": lambda peer, _: peer.reply("381 password please"),
                         "AUTHINFO PASS": lambda peer, _: peer.reply("501 syntax error")},
                  WITH_AUTHINFO, otherwise="480 authenticate first")
        for entry, which in (("machine localhost login ann", "the entry for localhost in .*/\\.netrc"),
                             ("default login ann", "the default entry of .*/\\.netrc")):
            with self.subTest(entry=entry):
                netrc(entry + "\n")
                with ScriptedServer(script, tls_context()) as server:
                    self.assert_fails(count(f"nntps://localhost:{server.port}/a.b", DAY), f"localhost:{server.port}",
                                      which + " has no password")

    def test_no_such_group(self):
        def script(peer):
            serve(peer, otherwise="411 no such group")
        with ScriptedServer(script) as server:
            self.assert_fails(count(address(server, group="alt.nothing"), DAY), f"127.0.0.1:{server.port}",
                              r"has no group alt\.nothing")

    def test_closes_in_the_middle_of_a_reply(self):
        def reply(peer, first, last):
            peer.send("224 overview follows\r\n1\ts\tf\tFri, 06 Apr 2001 10:00:00 +0100\t<1@x>\t\t1\t1\r\n2\ts\t")
            peer.connection.close()
            raise EOFError
        with ScriptedServer(lambda peer: serve_group(peer, DATES, reply)) as server:
            self.assert_fails(count(address(server), DAY), f"127.0.0.1:{server.port}",
                              "closed the connection before it finished its reply")

    def test_stalls(self):
        def reply(peer, first, last):
            peer.send("224 overview follows\r\n1\ts\tf\tFri, 06 Apr 2001 10:00:00 +0100\t<1@x>\t\t1\t1\r\n")
            time.sleep(30)
        with ScriptedServer(lambda peer: serve_group(peer, DATES, reply)) as server:
            started = time.monotonic()
            self.assert_fails(count("--timeout", "2", address(server), DAY), f"127.0.0.1:{server.port}",
                              "the server sent nothing for 2 seconds")
            self.assertLess(time.monotonic() - started, 20)

    def test_silent_from_the_start(self):
        with ScriptedServer(lambda peer: time.sleep(30)) as server:
            self.assert_fails(count("--timeout=1", address(server), DAY), f"127.0.0.1:{server.port}",
                              "the server sent nothing for 1 second")

    def test_line_of_128_megabytes(self):
        def reply(peer, first, last):
            peer.send("224 overview follows\r\n1\ts\tf\t")
            chunk = b"x" * (1 << 20)
            for _ in range(128):
                peer.send(chunk)
        for scheme in ("news", "compressed"):
            with self.subTest(scheme=scheme):
                capabilities = ("VERSION 2", "READER", "OVER") + (("COMPRESS DEFLATE",) if scheme == "compressed" else ())
                with ScriptedServer(lambda peer: serve_group(peer, DATES, reply, capabilities)) as server:
                    result = count(address(server), DAY, peak=True)
                    self.assert_fails(result, f"127.0.0.1:{server.port}", "sent a line longer than 1 MiB")
                    self.assertLess(result[3], 64 * 1024)  # KiB, sanitizers included

    def test_malformed_overview_lines(self):
        lines = {
            "OVER": {
                "no number": "x\ts\tf\tFri, 06 Apr 2001 10:00:00 +0100",
                "too few fields": "1\ts\tf",
                "number out of the range asked for": "9999999\ts\tf\tFri, 06 Apr 2001 10:00:00 +0100",
                "the same number twice": "1\ts\tf\td\r\n1\ts\tf\td",
                "escape sequence": "\x1b[2J\ts\tf\td",
            },
            "HDR": {
                "no number": "Fri, 06 Apr 2001 10:00:00 +0100",
                "number out of the range asked for": "9999999 Fri, 06 Apr 2001 10:00:00 +0100",
                "numbers going back": "2 d\r\n1 d",
            },
        }
        for command, name, line in [(c, n, line) for c, cases in lines.items() for n, line in cases.items()]:
            with self.subTest(command=command, name=name):
                def reply(peer, first, last, line=line, code="224" if command == "OVER" else "225"):
                    peer.reply(f"{code} follows", line, ".")
                capabilities = ("VERSION 2", "READER", command)
                with ScriptedServer(lambda peer: serve_group(peer, DATES, reply, capabilities)) as server:
                    status, out, err = count(address(server), DAY)
                    self.assertEqual((status, out), (1, ""))
                    self.assertTrue(err.startswith(f"tallywick-count: 127.0.0.1:{server.port}: "
                                                   "sent a malformed overview line: "), err)
                    self.assertNotIn("\x1b", err)

    def test_greetings_that_turn_us_away(self):
        for greeting, message in (("400 come back later", "is not serving now: come back later"),
                                  ("502 go away \x1b[31m", r"refuses the connection: go away \\x1B\[31m"),
                                  ("hello", "sent a reply that is not one: hello")):
            with self.subTest(greeting=greeting):
                with ScriptedServer(lambda peer: peer.reply(greeting)) as server:
                    self.assert_fails(count(address(server), DAY), f"127.0.0.1:{server.port}", message)


    def test_group_replies_rfc_3977_does_not_allow(self):
        for reply in ("211 3 10 5 test.group", "211 10 1 5 test.group", "211 0 10 5 test.group",
                      "211 1 0 0 test.group"):
            with self.subTest(reply=reply):
                with ScriptedServer(lambda peer: serve(peer, group=reply)) as server:
                    self.assert_fails(count(address(server), DAY), f"127.0.0.1:{server.port}",
                                      "sent a reply to GROUP whose numbers do not fit together: " + reply[4:])

    def test_group_that_claims_every_number_and_has_none(self):
        # Ends after a few commands, whatever the numbers claim.
        for command in ("HDR", "OVER"):
            with self.subTest(command=command):
                def script(peer, command=command):
                    serve(peer, {command: lambda peer, _: peer.reply("423 no articles in that range")},
                          ("VERSION 2", "READER", command),
                          group="211 9223372036854775807 1 9223372036854775807 test.group")
                with ScriptedServer(script) as server:
                    self.assert_fails(count(address(server), DAY), f"127.0.0.1:{server.port}",
                                      "claims articles 1-9223372036854775807 but has none of them")
                    self.assertLess(len(server.commands), 200)

    def test_server_that_drips(self):
        # A valid session, a byte at a time: each read brings something
        # within the timeout, but far too little.
        def reply(peer, first, last):
            for byte in "225 headers follow\r\n1 Fri, 06 Apr 2001 10:00:00 +0100\r\n.\r\n".encode():
                peer.send(bytes([byte]))
                time.sleep(0.1)
        capabilities = ("VERSION 2", "READER", "HDR")
        for options, message in ((["--timeout", "1"], "fewer than 100 bytes a second for 1 second"),
                                 (["--speed-limit", "1000", "--speed-time=2"],
                                  "fewer than 1000 bytes a second for 2 seconds")):
            with self.subTest(options=options):
                with ScriptedServer(lambda peer: serve_group(peer, DATES, reply, capabilities)) as server:
                    self.assert_fails(count(*options, "--refresh", address(server), DAY), f"127.0.0.1:{server.port}",
                                      "the server sent " + message)

    def test_speed_options_that_are_not_numbers(self):
        for options, message in ((["--speed-limit", "-1"], "--speed-limit takes a number of bytes a second"),
                                 (["--speed-limit=1k"], "--speed-limit takes a number of bytes a second"),
                                 (["--speed-time", "0"], "--speed-time takes a number of seconds from 1 to 86400"),
                                 (["--speed-time"], "--speed-time needs a number of SECONDS")):
            with self.subTest(options=options):
                status, out, err = count("news://127.0.0.1:1/a.b", DAY, *options)
                self.assertEqual((status, out), (2, ""))
                self.assertIn(message, err)


class AddressTest(CountTest):
    def test_mistakes_in_an_address(self):
        # What is wrong, and never the password.
        for text, message in (("news://h:0/g", "'news://h:0/g': the port is not a number from 1 to 65535"),
                              ("news://reader:secret@h/g", "'news://reader:***@h/g': a user name or password "),
                              ("news:local.test.5", "'news:local.test.5': the address names no server, and "
                                                    "NNTPSERVER, which would name one, is not set")):
            with self.subTest(text=text):
                status, out, err = count(text, DAY)
                self.assertEqual((status, out), (2, ""))
                self.assertTrue(err.startswith("tallywick-count: " + message), err)
                self.assertNotIn("secret", err)

    def test_group_without_a_server_is_on_nntpserver(self):
        with ScriptedServer(lambda peer: serve_group(peer, DATES)) as server:
            got = count("news:test.group", DAY, NNTPSERVER=f"127.0.0.1:{server.port}")
            self.assertEqual(got, (0, count(export_of(DATES), DAY)[1], ""))


class NetrcTest(CountTest):
    """~/.netrc's passwords go where they are meant to, and only there."""

    def test_logins_offered_and_demanded(self):
        # A server that lists AUTHINFO but reads without it refuses every
        # login (as a default entry meant for ftp would be refused); one that
        # demands it takes any.
        def script(peer, demands):
            logged_in = []

            def group(peer, command):
                peer.reply(f"211 {len(DATES)} 1 {len(DATES)} test.group" if logged_in or not demands
                           else "480 authenticate first")

            def password(peer, command):
                logged_in.append(demands)
                peer.reply("281 welcome" if demands else "481 no")
            serve_group_with = {"GROUP": group, "AUTHINFO USER": lambda peer, _: peer.reply("381 password please"),
                                "AUTHINFO PASS": password,
                                "OVER": lambda peer, command: peer.reply(
                                    "224 overview follows",
                                    *(f"{n}\ts\tf\t{d}\t<{n}@x>\t\t1\t1" for n, d in enumerate(DATES, 1)), ".")}
            serve(peer, serve_group_with, WITH_AUTHINFO)
        want = count(export_of(DATES), DAY)[1]
        cases = [
            # ~/.netrc, its mode, whether the server demands a login, the logins sent
            ("default login anonymous password guest@example.org", 0o600, False, []),
            ("default login anonymous password guest@example.org", 0o600, True, ["AUTHINFO USER anonymous"]),
            ("machine elsewhere login ann password secret", 0o644, False, []),
            ("machine localhost login ann password secret\ndefault login x password y", 0o600, True,
             ["AUTHINFO USER ann"]),
        ]
        for text, mode, demands, logins in cases:
            with self.subTest(netrc=text, mode=oct(mode), demands=demands):
                netrc(text + "\n")
                os.chmod(os.path.join(work, "home", ".netrc"), mode)
                with ScriptedServer(lambda peer: script(peer, demands), tls_context()) as server:
                    self.assertEqual(count("--refresh", f"nntps://localhost:{server.port}/test.group", DAY),
                                     (0, want, ""))
                    self.assertEqual([c for c in server.commands if c.startswith("AUTHINFO USER")], logins)


class CacheTest(CountTest):
    """What a count keeps for the next one, and what it will not trust."""

    def fetched(self, server):
        """The overview commands a count sent, which the server then forgets."""
        commands = [c for c in server.commands if c.startswith(("HDR", "OVER"))]
        server.commands.clear()
        return commands

    def test_second_count_fetches_what_arrived_since(self):
        dates = many_dates(12000)
        capabilities = ("VERSION 2", "READER", "HDR")
        with ScriptedServer(lambda peer: serve_group(peer, dates, capabilities=capabilities)) as server:
            self.assertEqual(count("--days", address(server))[:2], count("--days", export_of(dates))[:2])
            self.fetched(server)
            dates += many_dates(100, seed=1)
            self.assertEqual(count("--days", address(server))[:2], count("--days", export_of(dates))[:2])
            # A few articles kept are checked, one at a time; then only the new ones.
            fetched = self.fetched(server)
            self.assertEqual(fetched[-1], "HDR Date 12001-12100")
            self.assertLessEqual(len(fetched), 4)
            self.assertTrue(all(re.fullmatch(r"HDR Date (\d+)-\1", c) for c in fetched[:-1]), fetched)

    def test_group_made_anew_is_fetched_anew(self):
        # The same name, numbers from 1 again, other articles: nothing kept counts.
        second = many_dates(3500, seed=3)
        for low in (1, 2000):
            with self.subTest(low=low):
                served = {"dates": many_dates(3000), "low": low}

                def group(peer, command):
                    dates, low = served["dates"], served["low"]
                    peer.reply(f"211 {len(dates) - low + 1} {low} {len(dates)} test.group")

                def headers(peer, command):
                    first, last = (int(n) for n in command.split(" ")[-1].split("-"))
                    numbers = range(max(first, served["low"]), min(last, len(served["dates"])) + 1)
                    peer.reply("225 headers follow", *(f"{n} {served['dates'][n - 1]}" for n in numbers), ".")
                with ScriptedServer(lambda peer: serve(peer, {"GROUP": group, "HDR": headers},
                                                       ("VERSION 2", "READER", "HDR"))) as server:
                    count("--days", address(server))
                    served.update(dates=second, low=1)
                    self.assertEqual(count("--days", address(server))[:2],
                                     count("--days", export_of(second))[:2])

    def test_cache_that_others_may_change_is_not_used(self):
        def give_away(path):
            os.chown(path, 12345, -1)

        cases = [
            ("the folder writable by others", lambda file: os.chmod(cache_folder(), 0o777), cache_folder),
            ("the folder above writable by the group",
             lambda file: os.chmod(os.path.dirname(cache_folder()), 0o770), lambda: os.path.dirname(cache_folder())),
            ("the folder another user's", lambda file: give_away(cache_folder()), cache_folder),
            ("the file writable by others", lambda file: os.chmod(file, 0o666), None),
            ("the file another user's", give_away, None),
        ]
        dates = many_dates(100)
        for name, spoil, folder in cases:
            if "another user's" in name and os.geteuid() != 0:
                continue  # only root can give a file away
            with self.subTest(name):
                shutil.rmtree(os.path.join(work, "cache"), ignore_errors=True)
                with ScriptedServer(lambda peer: serve_group(peer, dates)) as server:
                    want = count("--days", address(server))
                    file = cache_file(server)
                    self.assertTrue(os.path.exists(file))
                    spoil(file)
                    self.fetched(server)
                    status, out, err = count("--days", address(server))
                    self.assertEqual((status, out), want[:2])
                    self.assertEqual(self.fetched(server), ["OVER 1-100"])  # everything again
                    path = folder() if folder else file
                    self.assertEqual(len(err.splitlines()), 1 + want[2].count("\n"), err)
                    self.assertRegex(err, "^tallywick-count: " + re.escape(path) +
                                     " (may be changed by others|belongs to another user), ")

    def test_cache_file_that_is_a_fifo(self):
        # Never waited on, whatever the timeout; the count goes on without it.
        dates = many_dates(100)
        want = count("--days", export_of(dates))[:2]
        for link in (False, True):
            with self.subTest(link=link):
                with ScriptedServer(lambda peer: serve_group(peer, dates)) as server:
                    os.makedirs(cache_folder(), mode=0o700, exist_ok=True)
                    fifo = os.path.join(work, "fifo") if link else cache_file(server)
                    if os.path.lexists(fifo):
                        os.remove(fifo)
                    os.mkfifo(fifo)
                    if link:
                        os.symlink(fifo, cache_file(server))
                    self.assertEqual(count("--days", address(server), timeout=30)[:2], want)

    def test_signal_leaves_no_half_written_file(self):
        dates = many_dates(12000)
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig):
                asked, release = threading.Event(), threading.Event()

                def reply(peer, first, last):
                    asked.set()
                    release.wait(60)
                with ScriptedServer(lambda peer: serve_group(peer, dates, reply)) as server:
                    child = subprocess.Popen([counter, "--days", address(server)], env=environment(),
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    try:
                        self.assertTrue(asked.wait(60))
                        self.assertTrue([n for n in os.listdir(cache_folder()) if ".cache." in n])
                        child.send_signal(sig)
                        self.assertEqual(child.wait(60), -sig)
                    finally:
                        release.set()
                        if child.poll() is None:
                            child.kill()
                            child.wait()
                    self.assertEqual(os.listdir(cache_folder()), [])


class ProtocolTest(CountTest):
    """Servers that speak the protocol rightly in its other forms."""

    def export_count(self, *args):
        path = os.path.join(work, "export.txt")
        with open(path, "w") as f:
            f.write("".join(f"Date: {d}\n" for d in DATES if d))
        return count(*args[:-1], path, *args[-1:]) if args[-1] == DAY else count(*args, path)

    def test_old_server_without_capabilities(self):
        # RFC 2980: MODE READER, XOVER unknown, XHDR with a dot-stuffed line.
        def script(peer):
            serve(peer, {"MODE": lambda peer, _: peer.reply("201 reader mode"),
                         "XHDR": lambda peer, _: peer.reply(
                             "221 Date follows", *(f"{n} {d}" if d else f"{n}" for n, d in enumerate(DATES, 1)), ".")},
                  capabilities=None, group=f"211 {len(DATES)} 1 {len(DATES)} test.group", greeting="201 old server",
                  otherwise="500 unknown command")
        with ScriptedServer(script) as server:
            self.assertEqual(count(address(server), DAY), (0, self.export_count(DAY)[1], ""))
            verbs = [c.split(" ")[0] for c in server.commands]
            self.assertEqual(verbs[:5], ["CAPABILITIES", "MODE", "GROUP", "XOVER", "XHDR"])

    def test_group_named_like_a_compressed_file(self):
        # A group is no file: its name says nothing of compression.
        with ScriptedServer(lambda peer: serve_group(peer, DATES)) as server:
            self.assertEqual(count(address(server, group="alt.test.gz"), DAY), (0, self.export_count(DAY)[1], ""))

    def test_marks_of_empty_and_odd_groups(self):
        # RFC 3977: an empty group's marks may be anything; numbers begin at 1.
        for reply, want in (("211 0 0 0 test.group", "0\n"), ("211 0 5 4 test.group", "0\n"),
                            ("211 3 0 3 test.group", "2\n")):
            with self.subTest(reply=reply):
                def script(peer, reply=reply):
                    serve(peer, {"OVER": lambda peer, _: peer.reply(
                        "224 overview follows", *(f"{n}\ts\tf\t{DATES[n - 1]}\t<{n}@x>\t\t1\t1" for n in range(1, 4)),
                        ".")}, group=reply)
                with ScriptedServer(script) as server:
                    self.assertEqual(count(address(server), DAY), (0, want, ""))
                    self.assertEqual(any(c.startswith("OVER") for c in server.commands), want != "0\n")

    def test_headers_refused_for_the_overview(self):
        def script(peer):
            serve(peer, {"OVER": lambda peer, _: peer.reply(
                "224 overview follows", *(f"{n}\ts\tf\t{d}\t<{n}@x>\t\t1\t1" for n, d in enumerate(DATES, 1)), ".")},
                  ("VERSION 2", "READER", "HDR", "OVER"), group=f"211 {len(DATES)} 1 {len(DATES)} test.group",
                  otherwise="503 HDR Date is not kept here")
        with ScriptedServer(script) as server:
            self.assertEqual(count(address(server), DAY), (0, self.export_count(DAY)[1], ""))
            self.assertEqual([c.split(" ")[0] for c in server.commands][-3:], ["HDR", "OVER", "QUIT"])

    def test_compressed_pipelined_headers(self):
        # HDR without OVER, COMPRESS DEFLATE, a group of many thousand
        # articles: several commands must come before the first is answered.
        dates = [DATES[n % len(DATES)] for n in range(60000)]
        in_flight = []

        def compress(peer, command):
            peer.reply("206 compressing")
            peer.start_compression()

        def headers(peer, command):
            time.sleep(0.05)
            in_flight.append(peer.commands_waiting() + 1)
            first, last = (int(n) for n in command.split(" ")[2].split("-"))
            peer.reply("225 headers follow", *(f"{n} {dates[n - 1]}" for n in range(first, last + 1)), ".")

        def script(peer):
            serve(peer, {"COMPRESS": compress, "HDR": headers}, ("VERSION 2", "READER", "HDR", "COMPRESS DEFLATE"),
                  group=f"211 {len(dates)} 1 {len(dates)} test.group")
        with ScriptedServer(script) as server:
            status, out, err = count("--days", "--refresh", address(server))
            path = os.path.join(work, "export.txt")
            with open(path, "w") as f:
                f.write("".join(f"Date: {d}\n" for d in dates if d))
            want = count("--days", path)
            self.assertEqual((status, out), want[:2], err)
            self.assertIn("COMPRESS DEFLATE", server.commands)
            self.assertGreater(max(in_flight), 1)
            self.assertTrue(all(c.startswith("HDR Date ") for c in server.commands if c.startswith("HDR")))


class PatternTest(CountTest):
    """The groups a wildmat matches, over one connection."""

    assert_fails = BadServerTest.assert_fails
    GROUPS = {"de.comp.lang.c": many_dates(300, seed=1), "de.comp.os": many_dates(20, seed=2),
              "de.rec.music": many_dates(50, seed=3), "de.comp.lang.perl": DATES}

    def exports(self, names):
        return [export_of(self.GROUPS[name], name) for name in names]

    def test_sum_and_blocks_in_the_order_of_the_names(self):
        # Listed in another order; counted in the order of their names.
        matched = ["de.comp.lang.c", "de.comp.lang.perl", "de.comp.os"]
        with ScriptedServer(lambda peer: serve_groups(peer, self.GROUPS)) as server:
            pattern = address(server, group="de.comp.*")
            status, out, err = count("--days", *self.exports(matched))
            self.assertEqual(count("--days", pattern), (status, out, "articles without a Date field: 1\n" + err))
            status, out, err = count("--days", "--per-source", pattern)
            want = count("--days", "--per-source", *self.exports(matched))[1]
            for name, path in zip(matched, self.exports(matched)):
                want = want.replace(path + ",", address(server, group=name) + ",")
            self.assertEqual((status, out), (0, want), err)
            self.assertIn("LIST ACTIVE de.comp.*", server.commands)
            self.assertEqual(len(server.connections), 2)  # one a count

    def test_pattern_that_matches_no_group(self):
        with ScriptedServer(lambda peer: serve_groups(peer, self.GROUPS)) as server:
            for pattern in ("de.sci.*", "de.comp.*,!de.*"):
                with self.subTest(pattern=pattern):
                    self.assert_fails(count("--days", address(server, group=pattern)), f"127.0.0.1:{server.port}",
                                      "has no group that matches " + re.escape(pattern))

    def test_servers_that_refuse_the_pattern(self):
        # RFC 3977's LIST ACTIVE without the wildmat, or an old server's LIST:
        # the counter matches what they list.
        def refuse_pattern(peer, command):
            if command in ("LIST ACTIVE", "LIST"):
                peer.reply("215 list follows", *(f"{name} {len(d)} 1 y" for name, d in self.GROUPS.items()), ".")
            else:
                peer.reply("501 no wildmats here")
        want = count("--days", *self.exports(["de.comp.lang.c", "de.comp.os"]))[1]
        for capabilities, listed in ((("VERSION 2", "READER", "HDR", "LIST ACTIVE"), "LIST ACTIVE"), (None, "LIST")):
            with self.subTest(listed=listed):
                with ScriptedServer(lambda peer: serve_groups(peer, self.GROUPS, refuse_pattern, capabilities)) as server:
                    self.assertEqual(count("--days", address(server, group="de.comp.[lo]*,!*perl"))[:2], (0, want))
                    self.assertEqual([c for c in server.commands if c.startswith("LIST")],
                                     ["LIST ACTIVE de.comp.[lo]*,!*perl", listed])

    def test_server_that_refuses_to_list(self):
        def script(peer):
            serve_groups(peer, self.GROUPS, lambda peer, command: peer.reply("502 not for you"))
        with ScriptedServer(script) as server:
            self.assert_fails(count("--days", address(server, group="de.*")), f"127.0.0.1:{server.port}",
                              "does not list its groups: 502 not for you")

    def test_group_that_fails_is_named(self):
        def script(peer):
            serve_groups(peer, self.GROUPS, handlers={"HDR": lambda peer, command: peer.reply(
                "225 headers follow", "x Fri, 06 Apr 2001 10:00:00 +0100", ".")})
        with ScriptedServer(script) as server:
            for pattern, named in (("de.comp.os", ""), ("de.*", "de.comp.lang.c: ")):
                self.assert_fails(count("--days", "--per-source", address(server, group=pattern)),
                                  f"127.0.0.1:{server.port}",
                                  re.escape(named + "sent a malformed overview line: x Fri, 06 Apr 2001 10:00:00 +0100"))

    def test_names_that_could_end_or_split_a_command_are_never_sent(self):
        for name in ("de.x\rQUIT", "de.x\x00y", "de.x\ty", "de.x*", "de.\x1b[2J"):
            with self.subTest(name=name):
                def listing(peer, command, name=name):
                    peer.send("215 list follows\r\nde.comp.os 20 1 y\r\n" + name + " 5 1 y\r\n.\r\n")
                with ScriptedServer(lambda peer: serve_groups(peer, self.GROUPS, listing)) as server:
                    status, out, err = count("--days", address(server, group="de.*"))
                    self.assertEqual((status, out), (1, ""))
                    self.assertTrue(err.startswith(f"tallywick-count: 127.0.0.1:{server.port}: lists a group whose "
                                                   "name no group has: de."), err)
                    self.assertNotIn("\x1b", err)
                    self.assertFalse([c for c in server.commands if c.startswith("GROUP")])

    def test_absurd_lists_end_in_bounded_memory(self):
        def many_lines(peer, command):
            peer.send("215 list follows\r\n")
            block = "".join(f"g{n} 1 1 y\r\n" for n in range(100000))
            for _ in range(30):
                peer.send(block)

        def long_lines(peer, command):
            peer.send("215 list follows\r\n")
            line = "x." + "y" * ((1 << 20) - 16) + " 1 1 y\r\n"
            for _ in range(100):
                peer.send(line)
        for listing, message in ((many_lines, "lists more than 1000000 groups"),
                                 (long_lines, "sent a list of groups longer than 16 MiB")):
            with self.subTest(message=message):
                with ScriptedServer(lambda peer: serve_groups(peer, self.GROUPS, listing)) as server:
                    # Without AddressSanitizer's quarantine, which keeps the
                    # list's outgrown buffers aside.
                    asan = ":".join(filter(None, (os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0")))
                    result = count("--days", address(server, group="*"), peak=True, ASAN_OPTIONS=asan)
                    self.assert_fails(result, f"127.0.0.1:{server.port}", message)
                    self.assertLess(result[3], 128 * 1024)  # KiB, sanitizers included

    def test_second_count_takes_a_round_trip_a_group(self):
        # GROUP and the check of the dates kept go out together; nothing else
        # is asked for a group that has nothing new.
        waiting = []
        with ScriptedServer(lambda peer: serve_groups(peer, self.GROUPS, waiting_at_group=waiting)) as server:
            pattern = address(server, group="de.*")
            first = count("--days", pattern)
            files = {name: os.stat(os.path.join(cache_folder(), name)).st_ino for name in os.listdir(cache_folder())}
            server.commands.clear()
            waiting.clear()
            self.assertEqual(count("--days", pattern), first)
            # Nothing to add: the files stay as they were, not written anew.
            self.assertEqual({name: os.stat(os.path.join(cache_folder(), name)).st_ino
                              for name in os.listdir(cache_folder())}, files)
            self.assertEqual([c for c in server.commands if c.startswith("GROUP")],
                             [f"GROUP {name}" for name in sorted(self.GROUPS)])
            self.assertFalse([c for c in server.commands if re.fullmatch(r"HDR Date (\d+)-(?!\1\Z)\d+", c)],
                             server.commands)
            self.assertEqual(len(server.connections), 2)
            # The first group's check waits for the server to show that it
            # knows HDR; every later one goes out with its GROUP.
            self.assertTrue(all(w > 0 for w in waiting[1:]), waiting)

    def test_progress_on_a_terminal(self):
        # Rewritten in place, a line per group at least, and gone at the end:
        # the terminal shows what standard error would hold without it.
        with ScriptedServer(lambda peer: serve_groups(peer, self.GROUPS)) as server:
            want = count("--days", address(server, group="de.*"))
            shutil.rmtree(os.path.join(work, "cache"), ignore_errors=True)
            status, out, shown = count_on_a_terminal("--days", address(server, group="de.*"))
            self.assertEqual((status, out), want[:2])
            lines = re.findall(r"\rtallywick-count: ([^\r]*)", shown)
            self.assertEqual([line.rstrip() for line in (lines[0], lines[-1])],
                             ["0 of 4 groups, 0 articles fetched", "4 of 4 groups, 376 articles fetched"])
            for done in range(4):
                self.assertTrue(any(line.startswith(f"{done} of 4 groups") for line in lines), lines)
            self.assertEqual(on_screen(shown), want[2].replace("\n", "\r\n"))
            # From the cache: no article fetched.
            self.assertIn("\rtallywick-count: 4 of 4 groups, 0 articles fetched",
                          count_on_a_terminal("--days", address(server, group="de.*"))[2])

    def test_login_demanded_at_a_group_after_others(self):
        # The check of the dates kept went out behind GROUP; its replies are
        # read and dropped before the login, and asked for again after it.
        logged_in = []

        def group_reply(peer, command, groups=self.GROUPS):
            name = command.split(" ", 1)[1]
            if name == "de.rec.music" and not logged_in:
                peer.reply("480 log in first")
                return
            n = len(groups[name])
            peer.reply(f"211 {n} 1 {n} {name}")
        selected = {}

        def group(peer, command):
            selected["name"] = command.split(" ", 1)[1]
            group_reply(peer, command)

        def headers(peer, command):
            if selected["name"] == "de.rec.music" and not logged_in:
                peer.reply("480 log in first")
                return
            dates = self.GROUPS[selected["name"]]
            first, _, last = command.split(" ")[-1].partition("-")
            numbers = range(int(first), min(int(last or first), len(dates)) + 1)
            peer.reply("225 headers follow", *(f"{n} {dates[n - 1]}" for n in numbers), ".")

        def script(peer):
            logged_in.clear()
            serve_groups(peer, self.GROUPS, capabilities=HIERARCHY_CAPABILITIES + ("AUTHINFO USER",),
                         handlers={"GROUP": group, "HDR": headers,
                                   "AUTHINFO USER": lambda peer, _: peer.reply("381 password please"),
                                   "AUTHINFO PASS": lambda peer, _: (logged_in.append(1), peer.reply("281 welcome"))})
        netrc("default login ann password secret\n")
        want = count("--days", "--per-source", *self.exports(sorted(self.GROUPS)))[1]
        with ScriptedServer(script, tls_context()) as server:
            pattern = f"nntps://localhost:{server.port}/de.*"
            for name, path in zip(sorted(self.GROUPS), self.exports(sorted(self.GROUPS))):
                want = want.replace(path + ",", f"nntps://localhost:{server.port}/{name},")
            for _ in range(2):  # the second from the cache, the check pipelined
                status, out, err = count("--days", "--per-source", pattern)
                self.assertEqual((status, out), (0, want), err)
            self.assertEqual(server.commands.count("AUTHINFO USER ann"), 2)


if __name__ == "__main__":
    counter = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
