"""Times counting a large group on a local news server (INN, as the tests
start it, over TLS with a password): the first count, which fetches every
article's date, and the second, which reads them from the cache and asks the
server only for what arrived since, against fetching the group's overview
alone (one OVER command, read to its end and thrown away, uncompressed), and
its Date fields alone (HDR Date, plain and with COMPRESS DEFLATE, which is
what the counter asks for).

Usage: news_bench.py [--articles N] [--rounds R] [LABEL=]PATH-TO-tallywick-count...

The commands take turns, round after round, so that whatever else the machine
does falls on all of them alike; medians of wall time, the counter's CPU time
and its peak memory are printed. Given several counters (one before a change
and one after), each counts with a cache of its own, and all must print the
same.
"""

import argparse
import os
import resource
import shutil
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "news"))
import articles  # noqa: E402
from newsserver import HOST, NewsServer  # noqa: E402

GROUP = "test.big"


def fetch_alone(server, command, compressed=False):
    """One command's reply over TLS after logging in, read to its end, with
    COMPRESS DEFLATE first when compressed."""
    started = time.monotonic()
    context = ssl.create_default_context(cafile=server.ca_file)
    with context.wrap_socket(socket.create_connection(("127.0.0.1", server.tls_port)),
                             server_hostname=HOST) as connection:
        reader = connection.makefile("rb")
        reader.readline()
        for line in (f"AUTHINFO USER {server.user}", f"AUTHINFO PASS {server.password}", f"GROUP {GROUP}"):
            connection.sendall(line.encode() + b"\r\n")
            reader.readline()
        inflate = None
        if compressed:
            connection.sendall(b"COMPRESS DEFLATE\r\n")
            if not reader.readline().startswith(b"206"):
                raise RuntimeError("the server does not compress")
            inflate = zlib.decompressobj(-15)
            deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
            connection.sendall(deflate.compress(command.encode() + b"\r\n") + deflate.flush(zlib.Z_SYNC_FLUSH))
        else:
            connection.sendall(command.encode() + b"\r\n")
        received, tail = 0, b""
        while not tail.endswith(b"\r\n.\r\n"):
            data = reader.read1(1 << 20)
            if not data:
                raise RuntimeError("the server closed the connection")
            if inflate:
                data = inflate.decompress(data)
            received += len(data)
            tail = (tail + data)[-5:]
    return time.monotonic() - started, 0.0, 0, received


def run_counter(counter, env, peak_file, *args):
    """GNU time measures the peak memory: a child's own high-water mark would
    count the copy of this Python process it began as."""
    started = time.monotonic()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file, counter, *args], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = child.stdout.read()
    err = child.stderr.read()  # a few lines: it cannot fill its pipe while the output is read
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        raise RuntimeError(f"{counter} {' '.join(args)} failed: {err.decode(errors='replace')}")
    with open(peak_file) as f:
        peak = int(f.read().split()[-1])
    return time.monotonic() - started, usage.ru_utime + usage.ru_stime, peak, out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--articles", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("counters", nargs="+", metavar="counter")
    options = parser.parse_args()
    counters = []
    for given in options.counters:
        label, _, path = given.rpartition("=")
        counters.append((label or given, os.path.abspath(path)))

    work = tempfile.mkdtemp(prefix="tallywick-news-bench-")
    try:
        print(f"== Storing {options.articles} articles' overview in INN ...", flush=True)
        started = time.monotonic()
        with NewsServer({}, overview_only={GROUP: (options.articles, articles.plain_articles(GROUP, options.articles))}) as server:
            print(f"   {time.monotonic() - started:.0f} s", flush=True)
            home = os.path.join(work, "home")
            os.makedirs(home)
            with open(os.path.join(home, ".netrc"), "w") as f:
                f.write(f"machine {HOST} login {server.user} password {server.password}\n")
            os.chmod(os.path.join(home, ".netrc"), 0o600)
            address = f"nntps://{HOST}:{server.tls_port}/{GROUP}"
            peak = os.path.join(work, "peak")
            last = options.articles
            commands = [
                ("overview alone: OVER 1-N", lambda: fetch_alone(server, f"OVER 1-{last}")),
                ("Date fields alone: HDR Date 1-N", lambda: fetch_alone(server, f"HDR Date 1-{last}")),
                ("the same, compressed", lambda: fetch_alone(server, f"HDR Date 1-{last}", compressed=True)),
            ]
            for index, (label, counter) in enumerate(counters):
                env = dict(os.environ, HOME=home, XDG_CACHE_HOME=os.path.join(work, f"cache{index}"),
                           TALLYWICK_CA_FILE=server.ca_file)
                named = f" ({label})" if len(counters) > 1 else ""
                commands += [
                    (f"first count: --days --refresh{named}",
                     lambda counter=counter, env=env: run_counter(counter, env, peak, "--days", "--refresh", address)),
                    (f"second count: --days (cached){named}",
                     lambda counter=counter, env=env: run_counter(counter, env, peak, "--days", address)),
                ]
            results = {name: [] for name, _ in commands}
            outputs = set()
            for _ in range(options.rounds):
                for name, command in commands:
                    result = command()
                    results[name].append(result)
                    if isinstance(result[3], bytes):
                        outputs.add(result[3])
            if len(outputs) != 1:
                raise RuntimeError("the counts differ")

            print(f"\n== {options.articles} articles, nntps:// on loopback, medians of {options.rounds} rounds")
            print("| command | wall time | counter's CPU time | peak memory |")
            print("|---|---|---|---|")
            for name, _ in commands:
                runs = results[name]
                wall = statistics.median(r[0] for r in runs)
                cpu = statistics.median(r[1] for r in runs)
                peak = max(r[2] for r in runs)
                note = f" ({runs[0][3] / 1e6:.0f} MB)" if isinstance(runs[0][3], int) else ""
                print(f"| {name}{note} | {wall:.2f} s | "
                      f"{'%.2f s' % cpu if cpu else '-'} | {'%.1f MiB' % (peak / 1024) if peak else '-'} |")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
