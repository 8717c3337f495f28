"""tallywick-count against a real news server: INN on loopback, with TLS, a
user with a password, and two groups whose Date headers take every form.

Usage: news_test.py PATH-TO-tallywick-count
"""

import os
import socket
import ssl
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import articles  # noqa: E402
from newsserver import HOST, NewsServer  # noqa: E402

GROUPS = {
    "test.alpha": articles.test_articles("test.alpha", 3000, seed=1),
    "test.beta": articles.test_articles("test.beta", 1200, seed=2),
}

server = None


def setUpModule():
    global server
    server = NewsServer(GROUPS).__enter__()


def tearDownModule():
    server.__exit__(None, None, None)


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


if __name__ == "__main__":
    counter = sys.argv.pop(1) if len(sys.argv) > 1 else None
    unittest.main(verbosity=2)
