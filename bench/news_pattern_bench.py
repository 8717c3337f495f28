"""Times counting a hierarchy of groups on a local news server (INN, as the
tests start it, over TLS with a password) through a wildmat: the first count,
which fetches every article's date, and the second, which reads them from the
cache and asks the server only whether they still stand, against the
server's own work for the first (one connection: LIST ACTIVE with the
pattern, then GROUP and HDR Date for each group, read and thrown away, one
command at a time, each read with TCP_QUICKACK as the counter reads).

Usage: news_pattern_bench.py [--groups G] [--articles N] [--rounds R] PATH-TO-tallywick-count

The groups hold N articles together, some many and some few. The commands
take turns, round after round, so that whatever else the machine does falls
on all of them alike; medians of wall time and the counter's CPU time, and
the largest peak memory, are printed.
"""

import argparse
import os
import shutil
import socket
import ssl
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "news"))
import articles  # noqa: E402
from news_bench import run_counter  # noqa: E402
from newsserver import HOST, NewsServer  # noqa: E402

HIERARCHY = "bench.h"


def group_sizes(groups, total):
    """Sizes that add up to total, a few groups large and most small, as a
    hierarchy's are: each group's weight falls with its rank."""
    weights = [1 / (rank + 4) for rank in range(groups)]
    sizes = [max(1, int(total * w / sum(weights))) for w in weights]
    sizes[0] += total - sum(sizes)
    return sizes


class LineReader:
    """Lines from a socket, each read of it with TCP_QUICKACK as the counter
    reads: INN writes a reply in pieces, and each would otherwise wait 40 ms
    for a delayed ACK."""

    def __init__(self, connection):
        self.connection = connection
        self.buffer = b""

    def readline(self):
        while (end := self.buffer.find(b"\n")) < 0:
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
            data = self.connection.recv(1 << 20)
            if not data:
                raise RuntimeError("the server closed the connection")
            self.buffer += data
        line, self.buffer = self.buffer[:end + 1], self.buffer[end + 1:]
        return line


def server_alone(server, pattern):
    """The server's work for a first count, asked one command at a time."""
    started = time.monotonic()
    context = ssl.create_default_context(cafile=server.ca_file)
    with context.wrap_socket(socket.create_connection(("127.0.0.1", server.tls_port)),
                             server_hostname=HOST) as connection:
        reader = LineReader(connection)
        reader.readline()

        def ask(command, multiline):
            connection.sendall(command.encode() + b"\r\n")
            status = reader.readline()
            lines = []
            if multiline and status[:1] == b"2":
                while (line := reader.readline()) != b".\r\n":
                    lines.append(line)
            return status, lines

        ask(f"AUTHINFO USER {server.user}", False)
        ask(f"AUTHINFO PASS {server.password}", False)
        _, listed = ask(f"LIST ACTIVE {pattern}", True)
        for line in listed:
            name, high, low = line.decode().split()[:3]
            ask(f"GROUP {name}", False)
            ask(f"HDR Date {int(low)}-{int(high)}", True)
    return time.monotonic() - started, 0.0, 0, len(listed)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--groups", type=int, default=200)
    parser.add_argument("--articles", type=int, default=400_000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("counter")
    options = parser.parse_args()
    counter = os.path.abspath(options.counter)

    names = [f"{HIERARCHY}.g{n:03d}" for n in range(options.groups)]
    sizes = group_sizes(options.groups, options.articles)
    work = tempfile.mkdtemp(prefix="tallywick-news-pattern-bench-")
    in_memory = tempfile.mkdtemp(prefix="tallywick-news-pattern-bench-", dir="/dev/shm")
    try:
        print(f"== Storing {options.articles} articles' overview in {options.groups} groups of INN ...", flush=True)
        started = time.monotonic()
        overview = {name: (size, articles.plain_articles(name, size)) for name, size in zip(names, sizes)}
        with NewsServer({}, overview_only=overview) as server:
            print(f"   {time.monotonic() - started:.0f} s", flush=True)
            home = os.path.join(work, "home")
            os.makedirs(home)
            with open(os.path.join(home, ".netrc"), "w") as f:
                f.write(f"machine {HOST} login {server.user} password {server.password}\n")
            os.chmod(os.path.join(home, ".netrc"), 0o600)
            pattern = f"{HIERARCHY}.*"
            address = f"nntps://{HOST}:{server.tls_port}/{pattern}"
            env = dict(os.environ, HOME=home, XDG_CACHE_HOME=os.path.join(work, "cache"),
                       TALLYWICK_CA_FILE=server.ca_file)
            peak = os.path.join(work, "peak")
            # The same count with its cache in memory, where syncing a file
            # costs nothing: what the disk adds to the first count.
            env_in_memory = dict(env, XDG_CACHE_HOME=in_memory)
            commands = [
                ("the server's work alone: LIST ACTIVE, then GROUP and HDR Date a group",
                 lambda: server_alone(server, pattern)),
                ("first count: --days --refresh", lambda: run_counter(counter, env, peak, "--days", "--refresh",
                                                                      address)),
                ("second count: --days (cached)", lambda: run_counter(counter, env, peak, "--days", address)),
                ("first count, its cache in /dev/shm", lambda: run_counter(counter, env_in_memory, peak, "--days",
                                                                           "--refresh", address)),
            ]
            results = {name: [] for name, _ in commands}
            outputs = set()
            for _ in range(options.rounds):
                for name, command in commands:
                    result = command()
                    results[name].append(result)
                    if isinstance(result[3], bytes):
                        outputs.add(result[3])
                    elif result[3] != options.groups:
                        raise RuntimeError(f"the server listed {result[3]} groups")
            if len(outputs) != 1:
                raise RuntimeError("the counts differ")

            print(f"\n== {options.groups} groups of {options.articles} articles ({min(sizes)} to {max(sizes)} a "
                  f"group), nntps:// on loopback, medians of {options.rounds} rounds")
            print("| command | wall time | counter's CPU time | peak memory |")
            print("|---|---|---|---|")
            for name, _ in commands:
                runs = results[name]
                wall = statistics.median(r[0] for r in runs)
                cpu = statistics.median(r[1] for r in runs)
                top = max(r[2] for r in runs)
                print(f"| {name} | {wall:.2f} s | {'%.2f s' % cpu if cpu else '-'} | "
                      f"{'%.1f MiB' % (top / 1024) if top else '-'} |")
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(in_memory, ignore_errors=True)


if __name__ == "__main__":
    main()
