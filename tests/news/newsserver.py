"""A real news server for the tests: INN's nnrpd on loopback, with a spool,
a configuration, a certificate and a user of its own in a temporary folder.

    with NewsServer({"test.alpha": [article, ...]}) as server:
        server.port       # plain NNTP; STARTTLS offered
        server.tls_port   # TLS from the first byte
        server.ca_file    # the authority that signed the server's certificate
        server.user, server.password

Articles are bytes with LF line ends, stored as INN's traditional spool
stores them, one file per article numbered from 1 in the order given, and
indexed by INN's own makehistory: articles that innd would refuse for their
Date header (none, or the archivers' order) are served all the same.

Each connection gets an nnrpd of its own on the accepted socket, as inetd
runs it, so the ports are the system's free ones and never 119 or 563. Every
nnrpd dies with the process that started the server, and leaving the `with`
block stops them all and removes the folder, whatever happened inside it.
Run as root, the server's files belong to INN's user `news`, which INN's
programs switch to.
"""

import ctypes
import grp
import os
import pwd
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading

INN_BIN = "/usr/lib/news/bin"
DOMAIN = "test.invalid"
HOST = "localhost"  # the name the certificate is for


def _die_with_parent():
    # PR_SET_PDEATHSIG: a server must not outlive a test that was killed.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)


def can_run_inn():
    """INN's programs run as root, which they leave for the user news, or in
    the group news; a test run by anyone else skips the server's tests."""
    try:
        news = grp.getgrnam("news").gr_gid
    except KeyError:
        return os.geteuid() == 0
    return os.geteuid() == 0 or news in os.getgroups() or os.getegid() == news


def overview_data(article, group, number):
    """The overview line INN makes of an article, without its number."""
    head, _, body = article.partition(b"\n\n")
    fields = {}
    for line in head.decode("utf-8", "replace").replace("\n ", " ").replace("\n\t", " ").split("\n"):
        name, _, value = line.partition(":")
        fields[name.lower()] = value.strip().replace("\t", " ")
    return "\t".join([fields.get("subject", ""), fields.get("from", ""), fields.get("date", ""),
                      fields.get("message-id", ""), fields.get("references", ""), str(len(article)),
                      str(body.count(b"\n")), f"Xref: news.{DOMAIN} {group}:{number}"])


def make_certificate(folder, names=(f"DNS:{HOST}", "IP:127.0.0.1")):
    """Writes cert.pem and key.pem into folder: a certificate for names,
    signed by a throw-away authority whose certificate is ca.pem and whose
    key is deleted at once. Returns the path of ca.pem."""
    run = lambda *args: subprocess.run(["openssl", *args], cwd=folder, check=True,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Tallywick test authority")
    run("req", "-new", *ec, "-keyout", "key.pem", "-out", "server.csr", "-subj", f"/CN={HOST}")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write(f"subjectAltName={','.join(names)}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "cert.pem", "-days", "2", "-extfile", "server.ext")
    os.remove(os.path.join(folder, "ca.key"))
    os.chmod(os.path.join(folder, "key.pem"), 0o600)
    return os.path.join(folder, "ca.pem")


class NewsServer:
    def __init__(self, groups, user="reader", tls=True, extra_conf="", overview_only=None):
        """groups: {name: [article bytes, ...]}, served with the numbers 1..n.
        overview_only: {name: (count, iterable of count article bytes)} for
        groups too large for a spool of one file per article: only their
        overview is stored (through INN's overchan), which is all that OVER
        and HDR read."""
        self.groups = groups
        self.overview_only = overview_only or {}
        self.user = user
        self.password = secrets.token_urlsafe(12)
        self.tls = tls
        self.extra_conf = extra_conf
        self.dir = None
        self.port = None
        self.tls_port = None
        self.ca_file = None
        self._listeners = []
        self._children = []
        self._lock = threading.Lock()
        self._stopping = False
        self._news = None

    # -- building --------------------------------------------------------

    def _path(self, *parts):
        return os.path.join(self.dir, *parts)

    def _write(self, relative, text, mode=0o644):
        path = self._path(relative)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(path, mode)

    def _as_news(self):
        """preexec_fn: runs a program as INN's user when we are root."""
        if self._news is not None:
            os.setgroups([])
            os.setgid(self._news.pw_gid)
            os.setuid(self._news.pw_uid)
        _die_with_parent()

    def _inn_conf(self):
        d = self.dir
        conf = f"""\
domain: {DOMAIN}
pathhost: news.{DOMAIN}
mta: "/bin/false %s"
pathnews: /usr/lib/news
pathbin: {INN_BIN}
pathcontrol: {INN_BIN}/control
pathfilter: {d}/filter
pathetc: {d}/etc
pathdb: {d}/db
pathrun: {d}/run
pathlog: {d}/log
pathhttp: {d}/http
pathtmp: {d}/tmp
pathspool: {d}/spool
patharticles: {d}/spool/articles
pathoverview: {d}/spool/overview
pathincoming: {d}/spool/incoming
pathoutgoing: {d}/spool/outgoing
patharchive: {d}/spool/archive
ovmethod: tradindexed
hismethod: hisv6
enableoverview: true
storeonxref: true
wireformat: false
nnrpdloadlimit: 0
nnrpdcheckart: false
clienttimeout: 120
initialtimeout: 120
"""
        if self.tls:
            conf += f"tlscertfile: {d}/etc/cert.pem\ntlskeyfile: {d}/etc/key.pem\n"
        return conf + self.extra_conf

    def _make_certificate(self):
        self.ca_file = make_certificate(self._path("etc"))

    def _password_hash(self):
        return subprocess.run(["openssl", "passwd", "-6", "-stdin"], input=self.password + "\n",
                              capture_output=True, text=True, check=True).stdout.strip()

    def _readers_conf(self):
        # Anyone may connect and sees no group; the user sees every group
        # once authenticated, which the server allows only over TLS.
        return f"""\
auth "anyone" {{
    hosts: "*"
    default: "<anyone>"
}}
auth "users" {{
    hosts: "*"
    require_encryption: true
    auth: "ckpasswd -f {self.dir}/etc/newsusers"
}}
access "anyone" {{
    users: "<anyone>"
    newsgroups: "!*"
}}
access "users" {{
    users: "{self.user}"
    newsgroups: "*"
    access: "R"
}}
"""

    def _store_articles(self):
        for sub in ("spool/articles", "spool/overview"):
            shutil.rmtree(self._path(sub), ignore_errors=True)
            os.makedirs(self._path(sub))
        active = []
        for group, articles in self.groups.items():
            folder = self._path("spool", "articles", *group.split("."))
            os.makedirs(folder, exist_ok=True)
            for number, article in enumerate(articles, 1):
                with open(os.path.join(folder, str(number)), "wb") as f:
                    f.write(article)
            active.append(f"{group} {len(articles):010d} {min(1, len(articles)):010d} y\n")
        for group, (count, _) in self.overview_only.items():
            active.append(f"{group} {count:010d} 0000000001 y\n")
        self._write("db/active", "".join(active))
        self._write("db/newsgroups", "".join(f"{g}\t{g}\n" for g in [*self.groups, *self.overview_only]))
        self._write("db/active.times", "")

    def build(self):
        if not os.access(f"{INN_BIN}/nnrpd", os.X_OK):
            raise RuntimeError(f"INN is not installed ({INN_BIN}/nnrpd): Debian's package inn2 holds it; "
                               "scripts/test installs it")
        self.dir = tempfile.mkdtemp(prefix="tallywick-inn-")
        os.chmod(self.dir, 0o755)
        for sub in ("etc", "db", "filter", "run", "log", "http", "tmp", "spool/articles",
                    "spool/overview", "spool/incoming", "spool/outgoing", "spool/archive"):
            os.makedirs(self._path(sub))
        self._write("etc/inn.conf", self._inn_conf())
        self._write("etc/storage.conf", "method tradspool {\n    newsgroups: *\n    class: 0\n}\n")
        self._write("etc/readers.conf", self._readers_conf())
        self._write("etc/newsusers", f"{self.user}:{self._password_hash()}\n", 0o600)
        if self.tls:
            self._make_certificate()
        if os.geteuid() == 0:
            self._news = pwd.getpwnam("news")
        self._index()

    def _index(self):
        self._store_articles()
        if self._news is not None:
            for root, dirs, files in os.walk(self.dir):
                for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                    os.chown(name, self._news.pw_uid, self._news.pw_gid)
        done = subprocess.run([f"{INN_BIN}/makehistory", "-O", "-x", "-F"], env=self._env(),
                              preexec_fn=self._as_news, capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"makehistory failed: {done.stderr}")
        self._store_overview_only()

    def _store_overview_only(self):
        for index, (group, (_, group_articles)) in enumerate(self.overview_only.items(), len(self.groups) + 1):
            overchan = subprocess.Popen([f"{INN_BIN}/overchan"], stdin=subprocess.PIPE, env=self._env(),
                                        preexec_fn=self._as_news, stderr=subprocess.PIPE)
            batch = []
            for number, article in enumerate(group_articles, 1):
                # A token as the traditional spool makes it: its method, class,
                # the group's number and the article's; nothing looks it up.
                token = f"@0500{index:08X}{number:016X}00000000@"
                batch.append(f"{token} 0 0 {overview_data(article, group, number)}\n")
                if len(batch) == 10000:
                    overchan.stdin.write("".join(batch).encode())
                    batch = []
            overchan.stdin.write("".join(batch).encode())
            overchan.stdin.close()
            if overchan.wait() != 0:
                raise RuntimeError(f"overchan failed: {overchan.stderr.read().decode()}")

    def replace(self, groups):
        """Serves these groups from the next connection on, as if the
        articles had always been these."""
        self.groups = groups
        self._index()

    def _env(self):
        return dict(os.environ, INNCONF=self._path("etc", "inn.conf"))

    # -- serving ---------------------------------------------------------

    def _listen(self, tls):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(64)
        self._listeners.append(listener)
        threading.Thread(target=self._accept, args=(listener, tls), daemon=True).start()
        return listener.getsockname()[1]

    def _accept(self, listener, tls):
        command = [f"{INN_BIN}/nnrpd", "-n"] + (["-S"] if tls else [])
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return  # closed by stop()
            with connection, self._lock:
                if self._stopping:
                    return
                child = subprocess.Popen(command, stdin=connection, stdout=connection,
                                         stderr=subprocess.DEVNULL, env=self._env(),
                                         preexec_fn=self._as_news)
                self._children = [c for c in self._children if c.poll() is None] + [child]

    def start(self):
        self.port = self._listen(tls=False)
        if self.tls:
            self.tls_port = self._listen(tls=True)

    def stop(self):
        with self._lock:
            self._stopping = True
            children = self._children
        for listener in self._listeners:
            listener.close()
        for child in children:
            if child.poll() is None:
                child.kill()
            child.wait()
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        try:
            self.build()
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


def main():
    """Serves generated groups until standard input closes, for the bench:
    newsserver.py GROUP=ARTICLES ... prints 'PORT TLS_PORT CA_FILE USER PASSWORD'.
    A group of more than 10000 articles is stored as its overview only."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import articles
    groups, overview_only = {}, {}
    for arg in sys.argv[1:]:
        name, count = arg.split("=")
        if int(count) > 10000:
            overview_only[name] = (int(count), articles.plain_articles(name, int(count)))
        else:
            groups[name] = list(articles.plain_articles(name, int(count)))
    with NewsServer(groups, overview_only=overview_only) as server:
        print(server.port, server.tls_port, server.ca_file, server.user, server.password, flush=True)
        sys.stdin.read()


if __name__ == "__main__":
    main()
