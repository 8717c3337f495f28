#!/usr/bin/env python3
"""Writes a folder of COUNT messages, one per file, made from the posts of
make_export.py (about 2 KB each, CRLF line ends as newsreaders save them), and
beside it the export of the same messages in the folder's order, which must
count the same. The same arguments always give the same bytes.

Usage: make_folder.py COUNT maildir|mh FOLDER EXPORT

A Maildir gets its messages in cur/ (every tenth in new/), named as a
delivery names them (TIME.MnPpid.host:2,S), with an empty tmp/; an MH folder
gets them named 1 to COUNT with a .mh_sequences.
"""

import os
import subprocess
import sys
import tempfile

FIRST_TIME = 986515200  # the posts' first day, as the time a Maildir name begins with


def split_posts(export, count):
    """The first count posts of the export: each begins with its Path line."""
    with open(export, "rb") as source:
        data = source.read()
    marker = b"\r\nPath: "
    starts = [0]
    at = 0
    while len(starts) <= count:
        at = data.find(marker, at)
        if at < 0:
            break
        at += 2
        starts.append(at)
    if len(starts) <= count:
        sys.exit("the export holds fewer than %d posts" % count)
    return [data[starts[i]:starts[i + 1]] for i in range(count)]


def main():
    if len(sys.argv) != 5 or sys.argv[2] not in ("maildir", "mh"):
        sys.exit(__doc__.strip())
    count = int(sys.argv[1])
    kind, folder, export = sys.argv[2], sys.argv[3], sys.argv[4]
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as temp:
        made = os.path.join(temp, "export.txt")
        # make_export.py writes a post per 2,000 bytes or so; a tenth more
        # leaves enough whatever the posts' sizes.
        subprocess.run([sys.executable, os.path.join(here, "make_export.py"), str(count * 2200), "crlf", made],
                       check=True)
        posts = split_posts(made, count)
    if kind == "maildir":
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(folder, sub), exist_ok=True)
        names = []
        for n in range(count):
            base = "%d.M%dP%d.example.org" % (FIRST_TIME + n * 7, n, 4000 + n % 3000)
            names.append(os.path.join("new", base) if n % 10 == 9 else os.path.join("cur", base + ":2,S"))
    else:
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, ".mh_sequences"), "w") as sequences:
            sequences.write("unseen: %d-%d\n" % (count - 99, count) if count > 100 else "")
        names = [str(n + 1) for n in range(count)]
    with open(export, "wb") as out:
        for name, post in zip(names, posts):
            with open(os.path.join(folder, name), "wb") as message:
                message.write(post)
            out.write(post)


if __name__ == "__main__":
    main()
