#!/usr/bin/env python3
"""Serves the browser build's page on this machine only.

    serve.py --root DIR [--port N | --port-file FILE] [--extra DIR] [--quiet]
             [--timeout SECONDS] [--connections N]

Listens on 127.0.0.1 (never another address), on port N (8080 by default), or on a port the
system picks, written to --port-file once it listens.

What it serves is the site and nothing else: the files the build lists in DIR/site-files.txt
(cmake/web.cmake writes it: the page, its scripts, the program's .js and .wasm, its package,
the icons), "/" being index.html. Nothing else of DIR is served (the build's CMakeCache.txt,
Makefiles and libraries live there too), and no file is served through a symbolic link: a
listed name that is a link, or anything but a regular file, is not found. With --extra, the
regular files of DIR are served under /work/ as well (a test's key scripts), by the same rules.

Only requests that name this server by a loopback name are answered (Host: 127.0.0.1,
localhost or [::1], with the port): a page of another site that reaches it through a name of
its own (DNS rebinding) is refused. Every connection has --timeout seconds (10) to send its
whole request and for each step of the answer, at most --connections (32) are served at once,
and every bad request gets its 4xx answer and one line in the log, never a traceback.
Nothing is cached: a reload gets the build as it is now. Ctrl+C ends it.
"""
import argparse
import http.client
import http.server
import io
import os
import re
import stat
import sys
import threading
import time
import urllib.parse

SITE_LIST = "site-files.txt"
MAX_REQUEST_LINE = 8 * 1024   # a longer request line: 414
MAX_HEAD = 64 * 1024          # request line and headers together; more: 431
MAX_SITE_LIST = 64 * 1024

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".svg": "image/svg+xml",
    ".css": "text/css",
    ".txt": "text/plain; charset=utf-8",
    ".jsonl": "application/x-ndjson",
    ".keys": "text/plain",
}
# A request line: a method, an origin-form target of visible ASCII, HTTP/1.0 or 1.1.
REQUEST_LINE = re.compile(rb"([!#$%&'*+.^_`|~0-9A-Za-z-]+) (/[!-~]*) HTTP/1\.([01])\r?\n")
CONTROL = re.compile("[\x00-\x1f\x7f-\x9f]")


class Refused(Exception):
    """A request answered with a 4xx status: Refused(status, reason[, headers])."""


class HeadReader(io.RawIOBase):
    """The connection's bytes as the request's head is read: every read must come before the
    request's deadline (a client that sends a byte now and then is cut off as surely as one
    that sends nothing), and the head may not pass MAX_HEAD bytes."""

    def __init__(self, sock, deadline):
        super().__init__()
        self.sock = sock
        self.deadline = deadline

    def readable(self):
        return True

    def readinto(self, buffer):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("the request was not sent in time")
        self.sock.settimeout(left)
        return self.sock.recv_into(buffer)


class BoundedLines:
    """readline() over a buffered reader, at most `budget` bytes in all."""

    def __init__(self, reader, budget):
        self.reader = reader
        self.left = budget

    def readline(self, limit=-1):
        want = self.left + 1 if limit < 0 else min(limit, self.left + 1)
        line = self.reader.readline(want)
        self.left -= len(line)
        if self.left < 0:
            raise http.client.LineTooLong("request head")
        return line

    def close(self):
        self.reader.close()


def site_names(root):
    """The names the build lists in ROOT/site-files.txt (a set), read as the file stands now."""
    fd = open_inside(root, [SITE_LIST])
    if fd is None:
        return set()
    with os.fdopen(fd, "rb") as f:
        text = f.read(MAX_SITE_LIST + 1)
    if len(text) > MAX_SITE_LIST:
        return set()
    names = set()
    for line in text.decode("utf-8", "replace").splitlines():
        name = line.strip()
        parts = name.split("/")
        if name and all(part not in ("", ".", "..") for part in parts):
            names.add(name)
    return names


def open_inside(folder, parts):
    """A descriptor of the regular file FOLDER/PARTS..., reached without following any
    symbolic link (so never outside the folder), or None. A FIFO or a device is not waited on."""
    flags = os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC
    try:
        at = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    except OSError:
        return None
    try:
        for i, part in enumerate(parts):
            last = i == len(parts) - 1
            fd = os.open(part, flags | (0 if last else os.O_DIRECTORY), dir_fd=at)
            os.close(at)
            at = fd
        if not parts or not stat.S_ISREG(os.fstat(at).st_mode):
            os.close(at)
            return None
        os.set_blocking(at, True)
        return at
    except OSError:
        os.close(at)
        return None


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "ZANTHOR-serve"
    sys_version = ""

    def __init__(self, *args, root, extra, quiet, **kwargs):
        self.root = root
        self.extra = extra
        self.quiet = quiet
        super().__init__(*args, **kwargs)

    # --- the connection: one request, its answer, then closed -------------------------------
    def setup(self):
        self.timeout = self.server.connection_timeout
        self.more_headers = []
        super().setup()  # the socket's timeout for every step of the answer
        self.rfile.close()  # the head is read through its bounds instead
        self.rfile = BoundedLines(
            io.BufferedReader(HeadReader(self.connection, time.monotonic() + self.timeout)),
            MAX_HEAD)

    def version_string(self):
        return self.server_version

    def handle(self):
        self.close_connection = True
        self.command = None
        self.request_version = "HTTP/1.0"
        self.requestline = ""
        self.answering = False
        try:
            self.answer()
        except Refused as refused:
            self.refuse(*refused.args)
        except TimeoutError:
            if self.answering:
                self.log_message("%s: the answer was not taken in time", self.requestline)
            else:
                self.refuse(408, "Request not sent in time")
        except OSError as error:
            self.log_message("%s: connection lost: %s", self.requestline, error)

    def refuse(self, status, reason, headers=()):
        self.more_headers = list(headers)
        try:
            self.connection.settimeout(self.timeout)
            self.send_error(status, reason)
        except OSError:
            pass

    def answer(self):
        line = self.rfile.readline(MAX_REQUEST_LINE + 1)
        if not line:
            return  # closed without asking
        self.requestline = line.rstrip(b"\r\n").decode("latin-1")[:200]
        if len(line) > MAX_REQUEST_LINE:
            raise Refused(414, "Request line too long")
        match = REQUEST_LINE.fullmatch(line)
        if not match:
            raise Refused(400, "Bad request line")
        self.command = match.group(1).decode("ascii")
        self.path = match.group(2).decode("ascii")
        self.request_version = "HTTP/1." + match.group(3).decode("ascii")
        try:
            self.headers = http.client.parse_headers(self.rfile)
        except http.client.LineTooLong:
            raise Refused(431, "Request headers too large") from None
        except http.client.HTTPException:
            raise Refused(431, "Too many request headers") from None
        if self.headers.defects:
            raise Refused(400, "Bad request headers")
        self.connection.settimeout(self.timeout)
        self.check_host()
        if self.command not in ("GET", "HEAD"):
            raise Refused(405, "Only GET and HEAD", [("Allow", "GET, HEAD")])
        self.send_file(self.find(self.path))

    # --- what is asked ---------------------------------------------------------------------
    def check_host(self):
        hosts = self.headers.get_all("Host") or []
        if len(hosts) != 1:
            raise Refused(400, "One Host header")
        host = hosts[0].strip().lower()
        port = self.server.server_address[1]
        names = ("127.0.0.1", "localhost", "[::1]")
        allowed = {"%s:%d" % (name, port) for name in names}
        if port == 80:
            allowed.update(names)
        if host not in allowed:
            raise Refused(421, "Not this server's name")

    def find(self, target):
        """The open file the target names, with its name: Refused when there is none."""
        path = target.split("?", 1)[0]
        try:
            path = urllib.parse.unquote(path, errors="strict")
        except UnicodeDecodeError:
            raise Refused(400, "Bad path") from None
        if any(c < " " or c == "\x7f" or c == "\\" for c in path):
            raise Refused(400, "Bad path")
        parts = path.split("/")[1:]
        if any(part in (".", "..") for part in parts):
            raise Refused(400, "Bad path")
        if parts == [""]:
            parts = ["index.html"]
        fd = None
        if self.extra and len(parts) > 1 and parts[0] == "work":
            parts = parts[1:]
            if all(part and not part.startswith(".") for part in parts):
                fd = open_inside(self.extra, parts)
        elif "/".join(parts) in site_names(self.root):
            fd = open_inside(self.root, parts)
        if fd is None:
            raise Refused(404, "Not a file of this site")
        return fd, parts[-1]

    def send_file(self, found):
        fd, name = found
        with os.fdopen(fd, "rb") as f:
            size = os.fstat(f.fileno()).st_size
            self.answering = True
            self.send_response(200)
            self.send_header("Content-Type",
                             TYPES.get(os.path.splitext(name)[1].lower(), "application/octet-stream"))
            self.send_header("Content-Length", str(size))
            self.end_headers()
            if self.command == "GET":
                left = size
                while left > 0:
                    chunk = f.read(min(left, 64 * 1024))
                    if not chunk:
                        break  # it shrank meanwhile: the client sees a short answer
                    self.wfile.write(chunk)
                    left -= len(chunk)

    # --- what every answer carries, and the log ----------------------------------------------
    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        for name, value in self.more_headers:
            self.send_header(name, value)
        super().end_headers()

    def log_error(self, format, *args):
        pass  # a refusal is logged once, as its answer (log_request)

    def log_message(self, format, *args):
        if not self.quiet:
            # What a client sent is shown escaped: no control character reaches the terminal.
            line = CONTROL.sub(lambda m: "\\x%02x" % ord(m.group()), format % args)
            sys.stderr.write("%s %s\n" % (self.address_string(), line))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, timeout, connections):
        self.connection_timeout = timeout
        self.slots = threading.BoundedSemaphore(connections)
        super().__init__(address, handler)

    def process_request(self, request, client_address):
        # Past the bound, a connection is told so at once and closed, without a thread.
        if not self.slots.acquire(blocking=False):
            try:
                request.setblocking(False)
                request.send(b"HTTP/1.0 503 Service Unavailable\r\nRetry-After: 1\r\n"
                             b"Content-Length: 0\r\nConnection: close\r\n\r\n")
            except OSError:
                pass
            self.shutdown_request(request)
            return
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()

    def handle_error(self, request, client_address):
        # One line, never a traceback.
        error = sys.exc_info()[1]
        sys.stderr.write("serve.py: %s: %s: %s\n" % (client_address[0], type(error).__name__,
                                                     error))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--port-file")
    parser.add_argument("--extra")
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--connections", type=int, default=32)
    args = parser.parse_args()
    if args.timeout <= 0 or args.connections < 1:
        parser.error("--timeout and --connections take a number above 0")
    root = os.path.realpath(args.root)
    if not site_names(root):
        print("serve.py: %s lists no site (%s): build the page first" % (root, SITE_LIST),
              file=sys.stderr)
        return 1
    extra = os.path.realpath(args.extra) if args.extra else None
    port = 0 if args.port_file else args.port

    def handler(*handler_args, **kwargs):
        return Handler(*handler_args, root=root, extra=extra, quiet=args.quiet, **kwargs)

    try:
        server = Server(("127.0.0.1", port), handler, args.timeout, args.connections)
    except OSError as error:
        print("serve.py: cannot listen on 127.0.0.1:%d: %s" % (port, error.strerror),
              file=sys.stderr)
        return 1
    port = server.server_address[1]
    if args.port_file:
        partial = args.port_file + ".partial"
        fd = os.open(partial, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW, 0o644)
        with os.fdopen(fd, "w") as f:
            f.write("%d\n" % port)
        os.replace(args.port_file + ".partial", args.port_file)
    else:
        print("ZANTHOR is served at http://127.0.0.1:%d/ (Ctrl+C ends it)" % port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
