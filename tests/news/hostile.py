"""Small news servers written for the tests, most of them hostile: each
serves every connection with a script of its own, on a loopback port the
system picks, and records the commands it was sent.

    with ScriptedServer(script) as server:   # script(peer) serves one connection
        server.port, server.commands
"""

import socket
import ssl
import threading
import zlib


class Peer:
    """One connection as a script sees it."""

    def __init__(self, connection, server):
        self.connection = connection
        self.server = server
        self.pending = b""
        self.inflate = None  # set once compression is on
        self.deflate = None

    def send(self, data):
        if isinstance(data, str):
            data = data.encode()
        if self.deflate:
            data = self.deflate.compress(data) + self.deflate.flush(zlib.Z_SYNC_FLUSH)
        self.connection.sendall(data)

    def reply(self, *lines):
        self.send("".join(line + "\r\n" for line in lines))

    def _receive(self):
        data = self.connection.recv(65536)
        if not data:
            raise EOFError
        return self.inflate.decompress(data) if self.inflate else data

    def command(self):
        """The next command line, recorded; EOFError once the client is gone."""
        while b"\n" not in self.pending:
            self.pending += self._receive()
        line, self.pending = self.pending.split(b"\n", 1)
        text = line.rstrip(b"\r").decode("latin-1")
        self.server.commands.append(text)
        return text

    def commands_waiting(self):
        """How many whole commands arrived that were not yet read."""
        return self.pending.count(b"\n")

    def start_tls(self, context):
        self.connection = context.wrap_socket(self.connection, server_side=True)

    def start_compression(self):
        self.inflate = zlib.decompressobj(-15)
        self.deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
        if self.pending:
            self.pending = self.inflate.decompress(self.pending)


class ScriptedServer:
    def __init__(self, script, tls_context=None):
        self.script = script
        self.tls_context = tls_context
        self.commands = []
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.connections = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(connection)
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _serve(self, connection):
        try:
            if self.tls_context:
                connection = self.tls_context.wrap_socket(connection, server_side=True)
            self.script(Peer(connection, self))
        except (EOFError, OSError, ssl.SSLError):
            pass
        finally:
            try:
                connection.close()
            except OSError:
                pass

    def close(self):
        self.listener.close()
        for connection in self.connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
                connection.close()
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


CAPABILITIES = ("VERSION 2", "READER", "OVER")


def serve(peer, handlers=None, capabilities=CAPABILITIES, group=None, greeting="200 scripted server ready",
          otherwise="500 what?"):
    """The usual course of a scripted server: greets, then answers each
    command by handlers, {"VERB": handler(peer, command)} (or its first two
    words, "AUTHINFO USER"), else CAPABILITIES with capabilities (None: as a
    server older than RFC 3977), GROUP with the status line group when given,
    QUIT with 205 (and ends), and anything else with otherwise."""
    handlers = handlers or {}
    peer.reply(greeting)
    while True:
        command = peer.command()
        words = command.upper().split(" ")
        handler = handlers.get(" ".join(words[:2])) or handlers.get(words[0])
        if handler:
            handler(peer, command)
        elif words[0] == "CAPABILITIES" and capabilities is not None:
            peer.reply("101 Capability list:", *capabilities, ".")
        elif words[0] == "GROUP" and group is not None:
            peer.reply(group)
        elif words[0] == "QUIT":
            peer.reply("205 bye")
            return
        else:
            peer.reply(otherwise)


def serve_group(peer, dates, reply_to_over=None, capabilities=CAPABILITIES):
    """A plain server with one group "test.group" whose articles 1..n have
    these Date fields; reply_to_over(peer, first, last) may replace its
    answer to OVER and HDR, which it knows when capabilities name them."""
    def overview(peer, command):
        verb = command.split(" ")[0].upper()
        first, last = (int(n) for n in command.split(" ")[-1].split("-"))
        numbers = range(first, min(last, len(dates)) + 1)
        if reply_to_over:
            reply_to_over(peer, first, last)
        elif verb == "OVER":
            peer.reply("224 overview follows",
                       *(f"{n}\tsubject\tfrom\t{dates[n - 1]}\t<{n}@x>\t\t10\t1" for n in numbers), ".")
        else:
            peer.reply("225 headers follow", *(f"{n} {dates[n - 1]}" for n in numbers), ".")
    serve(peer, {verb: overview for verb in ("OVER", "HDR") if verb in capabilities}, capabilities,
          group=f"211 {len(dates)} 1 {len(dates)} test.group")


HIERARCHY_CAPABILITIES = ("VERSION 2", "READER", "HDR", "LIST ACTIVE NEWSGROUPS")


def serve_groups(peer, groups, list_reply=None, capabilities=HIERARCHY_CAPABILITIES, handlers=None,
                 waiting_at_group=None):
    """A plain server with several groups, {name: [Date field, ...]}, whose
    articles are numbered from 1: LIST ACTIVE, with a wildmat or without (or
    LIST), lists them all in the order given (the counter matches them
    itself) unless list_reply(peer, command) answers instead; GROUP selects
    one, and HDR (XHDR) gives the Date fields of the group selected.
    handlers as serve's come first. waiting_at_group, a list, gets how many
    commands had come after each GROUP when it was read."""
    selected = {}

    def group(peer, command):
        if waiting_at_group is not None:
            waiting_at_group.append(peer.commands_waiting())
        name = command.split(" ", 1)[1]
        if name not in groups:
            peer.reply("411 no such group")
            return
        selected["name"] = name
        count = len(groups[name])
        peer.reply(f"211 {count} {1 if count else 0} {count} {name}")

    def headers(peer, command):
        dates = groups[selected["name"]]
        first, _, last = command.split(" ")[-1].partition("-")
        numbers = range(int(first), min(int(last or first), len(dates)) + 1)
        if not numbers:
            peer.reply("423 no articles in that range")
        else:
            code = "221" if command.upper().startswith("XHDR") else "225"
            peer.reply(f"{code} headers follow", *(f"{n} {dates[n - 1]}" for n in numbers), ".")

    def listing(peer, command):
        if list_reply:
            list_reply(peer, command)
        else:
            peer.reply("215 list follows", *(f"{name} {len(dates)} 1 y" for name, dates in groups.items()), ".")
    serve(peer, {"GROUP": group, "HDR": headers, "XHDR": headers, "LIST": listing, **(handlers or {})},
          capabilities)
