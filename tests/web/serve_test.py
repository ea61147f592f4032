#!/usr/bin/env python3
"""The page's server (tools/web/serve.py) against hostile requests, over raw sockets: it
serves the site's listed files and nothing else, never through a link, answers only to the
loopback names, gives every bad request its 4xx answer without a traceback, cuts off a
request that is not sent in time, and serves a bounded number of connections at once.

Run by ctest (web_server); it needs no build. Everything it makes is in a temporary folder,
removed at the end, and the servers it starts are ended.
"""
import os
import pathlib
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVE = pathlib.Path(__file__).resolve().parents[2] / "tools" / "web" / "serve.py"
# Generous for a busy machine: only a server that never answers takes this long.
PATIENCE = 30


def start_server(work, root, *more):
    port_file = work / ("port-%d" % time.monotonic_ns())
    log = open(work / (port_file.name + ".log"), "w+b")
    process = subprocess.Popen(
        [sys.executable, str(SERVE), "--root", str(root), "--port-file", str(port_file), *more],
        stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + PATIENCE
    while not port_file.exists():
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            process.wait()
            log.seek(0)
            raise AssertionError("serve.py did not start: %s" % log.read().decode())
        time.sleep(0.02)
    return process, int(port_file.read_text()), log


def stop_server(process, log):
    process.terminate()
    process.wait(PATIENCE)
    log.seek(0)
    said = log.read().decode("utf-8", "replace")
    log.close()
    return said


def connect(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=PATIENCE)
    return sock


def read_answer(sock):
    """(status, headers as a dict of lower-case names, body) of what the server sent until it
    closed the connection."""
    data = b""
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            break
        data += chunk
    sock.close()
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1]) if lines[0].startswith("HTTP/") else None
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return status, headers, body


def ask(port, request):
    """The answer to REQUEST, sent whole, the sending side then closed (as an HTTP/1.0 client
    may): a request cut short is seen as such at once."""
    sock = connect(port)
    try:
        sock.sendall(request)
        sock.shutdown(socket.SHUT_WR)
    except OSError:
        pass  # the server may answer and close before it has it all
    return read_answer(sock)


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="zanthor-serve.")
        work = pathlib.Path(cls.temp.name)
        cls.work = work
        site = work / "site"
        outside = work / "outside"
        extra = work / "extra"
        for folder in (site, site / "sub", site / "folder.js", outside, extra):
            folder.mkdir()
        cls.files = {
            "index.html": b"<!doctype html><title>ZANTHOR</title>",
            "page.js": b"'use strict';",
            "zanthor.wasm": b"\0asm\1\0\0\0",
            "zanthor.data": bytes(range(256)) * 40,
            "zanthor.webmanifest": b'{"name": "ZANTHOR"}',
            "sw.js": b"self.addEventListener('fetch', () => {});",
            "zanthor-32.png": b"\x89PNG\r\n\x1a\n",
            "sub/more.js": b"// more",
        }
        for name, data in cls.files.items():
            (site / name).write_bytes(data)
        # What the build folder holds besides the site.
        (site / "CMakeCache.txt").write_text("CMAKE_HOME_DIRECTORY:INTERNAL=/home/someone/src\n")
        (site / "libzanthor_core.a").write_bytes(b"!<arch>\n")
        (outside / "secret").write_text("root:$6$not-for-you\n")
        (outside / "secret.js").write_text("not yours")
        os.symlink(outside / "secret", site / "secret.js")       # a link that leaves the site
        os.symlink(site / "page.js", site / "again.js")          # a link inside it
        os.symlink(outside, site / "linked")                     # a folder link that leaves
        os.mkfifo(site / "fifo.js")
        listed = list(cls.files) + ["secret.js", "again.js", "linked/secret.js", "fifo.js",
                                    "folder.js", "missing.js", "../outside/secret", "/etc/passwd"]
        (site / "site-files.txt").write_text("\n".join(listed) + "\n")
        (extra / "replay.keys").write_text("1 ctrl\n")
        (extra / ".hidden").write_text("hidden")
        os.symlink(outside / "secret", extra / "linked.keys")
        cls.site = site
        cls.server, cls.port, cls.log = start_server(work, site, "--extra", str(extra),
                                                     "--timeout", "5")

    @classmethod
    def tearDownClass(cls):
        said = stop_server(cls.server, cls.log)
        cls.temp.cleanup()
        if "Traceback" in said:
            raise AssertionError("serve.py wrote a traceback:\n" + said)

    def get(self, path, host=None, method="GET", more=b""):
        host = host if host is not None else "127.0.0.1:%d" % self.port
        request = ("%s %s HTTP/1.1\r\n" % (method, path)).encode("latin-1")
        if host:
            request += ("Host: %s\r\n" % host).encode("latin-1")
        return ask(self.port, request + more + b"\r\n")

    def test_the_sites_files_are_served_with_their_types(self):
        cases = [
            ("/", "index.html", "text/html; charset=utf-8"),
            ("/?input=work/replay.keys", "index.html", "text/html; charset=utf-8"),
            ("/index.html", "index.html", "text/html; charset=utf-8"),
            ("/page.js", "page.js", "text/javascript"),
            ("/sw.js", "sw.js", "text/javascript"),
            ("/zanthor.wasm", "zanthor.wasm", "application/wasm"),
            ("/zanthor.data", "zanthor.data", "application/octet-stream"),
            ("/zanthor.webmanifest", "zanthor.webmanifest", "application/manifest+json"),
            ("/zanthor-32.png", "zanthor-32.png", "image/png"),
            ("/sub/more.js", "sub/more.js", "text/javascript"),
            ("/%7A%61nthor.wasm", "zanthor.wasm", "application/wasm"),
        ]
        for path, name, kind in cases:
            with self.subTest(path=path):
                status, headers, body = self.get(path)
                self.assertEqual(status, 200)
                self.assertEqual(body, self.files[name])
                self.assertEqual(headers.get("content-type"), kind)
                self.assertEqual(headers.get("content-length"), str(len(self.files[name])))
                self.assertEqual(headers.get("cache-control"), "no-store")
        status, headers, body = self.get("/page.js", method="HEAD")
        self.assertEqual((status, body), (200, b""))
        self.assertEqual(headers.get("content-length"), str(len(self.files["page.js"])))
        status, headers, body = self.get("/work/replay.keys")
        self.assertEqual((status, body, headers.get("content-type")),
                         (200, b"1 ctrl\n", "text/plain"))

    def test_nothing_else_is_served(self):
        cases = [
            "/CMakeCache.txt",            # the build's own files
            "/libzanthor_core.a",
            "/site-files.txt",            # the list itself
            "/secret.js",                 # listed, but a link out of the site
            "/again.js",                  # listed, a link inside it: links are never followed
            "/linked/secret.js",          # through a folder link
            "/fifo.js",                   # listed, a FIFO: not waited on
            "/folder.js",                 # listed, a folder
            "/missing.js",
            "/etc/passwd",
            "//etc/passwd",
            "/sub",
            "/sub/",
            "/work/.hidden",
            "/work/linked.keys",
            "/work/",
            "/work",
            "/index.html/",
        ]
        for path in cases:
            with self.subTest(path=path):
                status, _, body = self.get(path)
                self.assertEqual(status, 404)
                self.assertNotIn(b"not-for-you", body)
                self.assertNotIn(b"/home/someone", body)

    def test_bad_paths_are_refused(self):
        cases = [
            "/index.html%00",
            "/index.html%00.png",
            "/%00",
            "/..",
            "/../outside/secret",
            "/%2e%2e/outside/secret",
            "/sub/%2E%2E/page.js",
            "/./page.js",
            "/work/../site-files.txt",
            "/work/%2e%2e/site/index.html",
            "/page%5c..%5cCMakeCache.txt",
            "/%ff%fe",
            "/page.js%0d%0aSet-Cookie:%20x=1",
            "/%1b[31m",
        ]
        for path in cases:
            with self.subTest(path=path):
                status, _, body = self.get(path)
                self.assertEqual(status, 400)
                self.assertNotIn(b"not-for-you", body)

    def test_only_the_loopback_names_are_answered(self):
        port = self.port
        cases = [
            ("localhost:%d" % port, 200),
            ("LocalHost:%d" % port, 200),
            ("[::1]:%d" % port, 200),
            ("127.0.0.1:%d" % port, 200),
            ("evil.example:%d" % port, 421),       # a rebound name of another site
            ("evil.example", 421),
            ("127.0.0.1", 421),                     # the port is not 80
            ("127.0.0.1:%d" % (port + 1 if port < 65535 else port - 1), 421),
            ("localhost.:%d" % port, 421),
            ("127.0.0.2:%d" % port, 421),
            ("127.0.0.1:%d@evil.example" % port, 421),
            ("", 400),                              # no Host at all
        ]
        for host, expected in cases:
            with self.subTest(host=host):
                status, _, body = self.get("/", host=host)
                self.assertEqual(status, expected)
                if expected != 200:
                    self.assertNotIn(self.files["index.html"], body)
        two = ("Host: 127.0.0.1:%d\r\n" % port).encode()
        self.assertEqual(self.get("/", more=two)[0], 400)

    def test_bad_requests_get_a_4xx_answer(self):
        host = ("Host: 127.0.0.1:%d\r\n" % self.port).encode()
        cases = [
            ("POST", b"POST / HTTP/1.1\r\n" + host + b"Content-Length: 3\r\n\r\nabc", 405),
            ("PUT", b"PUT /index.html HTTP/1.1\r\n" + host + b"\r\n", 405),
            ("DELETE", b"DELETE /index.html HTTP/1.1\r\n" + host + b"\r\n", 405),
            ("OPTIONS", b"OPTIONS / HTTP/1.1\r\n" + host + b"\r\n", 405),
            ("TRACE", b"TRACE / HTTP/1.1\r\n" + host + b"\r\n", 405),
            ("CONNECT", b"CONNECT evil.example:443 HTTP/1.1\r\n" + host + b"\r\n", 400),
            ("OPTIONS *", b"OPTIONS * HTTP/1.1\r\n" + host + b"\r\n", 400),
            ("absolute form", b"GET http://127.0.0.1/ HTTP/1.1\r\n" + host + b"\r\n", 400),
            ("HTTP/0.9", b"GET /\r\n", 400),
            ("HTTP/2.0", b"GET / HTTP/2.0\r\n" + host + b"\r\n", 400),
            ("bad version", b"GET / HTTP/1.x\r\n" + host + b"\r\n", 400),
            ("two spaces", b"GET  / HTTP/1.1\r\n" + host + b"\r\n", 400),
            ("a raw NUL", b"GET /index.html\0 HTTP/1.1\r\n" + host + b"\r\n", 400),
            ("a raw byte", b"GET /\xff HTTP/1.1\r\n" + host + b"\r\n", 400),
            ("a TLS hello", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + bytes(40), 400),
            ("junk", b"\r\n\r\n", 400),
            ("a long request line", b"GET /" + b"a" * 9000 + b" HTTP/1.1\r\n" + host + b"\r\n",
             414),
            ("a huge header", b"GET / HTTP/1.1\r\n" + host + b"X: " + b"a" * 70000 + b"\r\n\r\n",
             431),
            ("headers past the bound", b"GET / HTTP/1.1\r\n" + host +
             b"".join(b"X-%d: %s\r\n" % (i, b"a" * 900) for i in range(80)) + b"\r\n", 431),
            ("too many headers", b"GET / HTTP/1.1\r\n" + host +
             b"".join(b"X-%d: a\r\n" % i for i in range(150)) + b"\r\n", 431),
            ("a header without a colon", b"GET / HTTP/1.1\r\n" + host + b"no colon here\r\n\r\n",
             400),
            ("a request cut short", b"GET / HTTP/1.1\r\nHo", 400),
        ]
        for what, request, expected in cases:
            with self.subTest(what):
                status, headers, body = ask(self.port, request)
                self.assertEqual(status, expected)
                self.assertNotIn(self.files["index.html"], body)
                if expected == 405:
                    self.assertEqual(headers.get("allow"), "GET, HEAD")
        # A bad request leaves the server as it was.
        self.assertEqual(self.get("/page.js")[0], 200)

    def test_a_request_not_sent_in_time_is_cut_off(self):
        work = self.work
        server, port, log = start_server(work, self.site, "--timeout", "1")
        try:
            host = ("Host: 127.0.0.1:%d\r\n" % port).encode()
            # Half a request, then nothing; and one that trickles a byte at a time, each in
            # less than the timeout, but the whole not in time.
            held = connect(port)
            held.sendall(b"GET / HTTP/1.1\r\n" + host)
            trickle = connect(port)
            trickle.settimeout(0.25)
            started = time.monotonic()
            cut_off = None
            for byte in b"GET /index.html HTTP/1.1\r\nX-Slow: " + b"a" * 200:
                try:
                    trickle.sendall(bytes([byte]))
                    data = trickle.recv(4096)
                except socket.timeout:
                    continue
                except OSError:
                    cut_off = b""
                    break
                cut_off = data
                break
            trickled = time.monotonic() - started
            self.assertIsNotNone(cut_off, "the trickle was never cut off")
            self.assertLess(trickled, 200 * 0.25, "the trickle ran to its end")
            trickle.settimeout(PATIENCE)
            rest = b""
            try:
                while True:
                    chunk = trickle.recv(4096)
                    if not chunk:
                        break
                    rest += chunk
            except OSError:
                pass
            trickle.close()
            self.assertTrue((cut_off + rest).startswith(b"HTTP/1.0 408 "), cut_off + rest)
            status, _, _ = read_answer(held)
            self.assertEqual(status, 408)
            # Meanwhile and afterwards the server serves.
            self.assertEqual(ask(port, b"GET / HTTP/1.1\r\n" + host + b"\r\n")[0], 200)
        finally:
            said = stop_server(server, log)
        self.assertNotIn("Traceback", said)

    def test_connections_past_the_bound_are_told_so(self):
        server, port, log = start_server(self.work, self.site, "--connections", "4")
        try:
            host = ("Host: 127.0.0.1:%d\r\n" % port).encode()
            held = [connect(port) for _ in range(4)]
            for sock in held:
                sock.sendall(b"GET / HTTP/1.1\r\n")  # and nothing more for now
            # The server takes connections in the order they came: these four hold every
            # place while they wait for the rest of their requests.
            status, _, _ = ask(port, b"GET / HTTP/1.1\r\n" + host + b"\r\n")
            self.assertEqual(status, 503)
            for sock in held:
                sock.sendall(host + b"\r\n")
                self.assertEqual(read_answer(sock)[0], 200)
            # Their places are free again.
            deadline = time.monotonic() + PATIENCE
            while True:
                status = ask(port, b"GET / HTTP/1.1\r\n" + host + b"\r\n")[0]
                if status == 200 or time.monotonic() > deadline:
                    break
                time.sleep(0.05)
            self.assertEqual(status, 200)
        finally:
            said = stop_server(server, log)
        self.assertNotIn("Traceback", said)

    def test_a_folder_without_a_site_is_not_served(self):
        empty = self.work / "not-a-site"
        empty.mkdir()
        (empty / "CMakeCache.txt").write_text("x")
        done = subprocess.run([sys.executable, str(SERVE), "--root", str(empty), "--port-file",
                               str(self.work / "never")], capture_output=True, text=True,
                              timeout=PATIENCE)
        self.assertEqual(done.returncode, 1)
        self.assertIn("site-files.txt", done.stderr)
        self.assertNotIn("Traceback", done.stderr)
        self.assertFalse((self.work / "never").exists())


if __name__ == "__main__":
    unittest.main()
