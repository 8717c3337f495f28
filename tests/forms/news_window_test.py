"""The main window against news servers: runs a Qt test program with a real
news server (INN on loopback, started as the news tests start it: TLS, a user
with a password, two groups) and hostile ones (a server that closes in the
middle of a reply, one that stalls, one that wants a password over a plain
connection, one whose certificate no one trusts), each named in the test's
environment. Without INN (not root, not in the group news) the test runs
against the hostile ones alone and skips the rest.

Usage: news_window_test.py PATH-TO-TEST-PROGRAM [ARGUMENTS...]
"""

import contextlib
import os
import ssl
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "news"))
import articles  # noqa: E402
from hostile import ScriptedServer  # noqa: E402
from newsserver import HOST, NewsServer, can_run_inn, make_certificate  # noqa: E402

GROUPS = {
    "test.alpha": articles.test_articles("test.alpha", 3000, seed=1),
    "test.beta": articles.test_articles("test.beta", 1200, seed=2),
}


def closes_in_the_middle(peer):
    peer.reply("200 hello")
    while True:
        command = peer.command()
        if command == "CAPABILITIES":
            peer.reply("101 caps", "VERSION 2", "READER", "OVER", ".")
        elif command.startswith("GROUP"):
            peer.reply("211 2 1 2 test.group")
        elif command.startswith("OVER"):
            peer.send("224 overview follows\r\n1\ts\tf\tFri, 06 Apr 2001 10:00:00 +0100\t<1@x>\t\t1\t1\r\n2\ts\t")
            return
        else:
            peer.reply("500 what?")


def stalls(peer):
    peer.reply("200 hello")
    while True:
        peer.command()  # and never a word back


def wants_a_password(peer):
    peer.reply("200 hello")
    while True:
        command = peer.command()
        if command == "CAPABILITIES":
            peer.reply("101 caps", "VERSION 2", "READER", "AUTHINFO USER", "OVER", ".")
        else:
            peer.reply("480 authenticate first")


def tls_context(folder):
    make_certificate(folder, names=("DNS:localhost",))
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))
    return context


def main():
    program, arguments = sys.argv[1], sys.argv[2:]
    with contextlib.ExitStack() as stack:
        work = stack.enter_context(tempfile.TemporaryDirectory(prefix="tallywick-news-window-"))
        # The window keeps its dates in the cache of a home of the test's own.
        env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_CACHE_HOME=os.path.join(work, "cache"))
        env.pop("TALLYWICK_CA_FILE", None)
        os.makedirs(env["HOME"])
        os.makedirs(os.path.join(work, "tls"))
        hostile = {
            "CUT": ScriptedServer(closes_in_the_middle),
            "STALL": ScriptedServer(stalls),
            "PLAIN_LOGIN": ScriptedServer(wants_a_password),
            "UNTRUSTED": ScriptedServer(lambda peer: peer.reply("200 hello"),
                                        tls_context(os.path.join(work, "tls"))),
        }
        for name, server in hostile.items():
            stack.enter_context(server)
            env[f"TALLYWICK_TEST_{name}_PORT"] = str(server.port)
        if can_run_inn():
            server = stack.enter_context(NewsServer(GROUPS))
            exports = os.path.join(work, "exports")
            os.makedirs(exports)
            for group, group_articles in GROUPS.items():
                with open(os.path.join(exports, group + ".txt"), "wb") as f:
                    f.write(articles.export(group_articles))
            env.update(TALLYWICK_TEST_NEWS_HOST=HOST, TALLYWICK_TEST_NEWS_PORT=str(server.port),
                       TALLYWICK_TEST_NEWS_TLS_PORT=str(server.tls_port), TALLYWICK_TEST_NEWS_CA=server.ca_file,
                       TALLYWICK_TEST_NEWS_USER=server.user, TALLYWICK_TEST_NEWS_PASSWORD=server.password,
                       TALLYWICK_TEST_NEWS_EXPORTS=exports, TALLYWICK_TEST_NEWS_CACHE=env["XDG_CACHE_HOME"])
        else:
            print("INN's programs run as root or in the group news only: the tests against it skip")
        return subprocess.run([program, *arguments], env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
