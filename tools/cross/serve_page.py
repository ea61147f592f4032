#!/usr/bin/env python3
"""A one-shot web server for the smoke program's page in a headless browser.

    serve_page.py --root DIR --fonts DIR... --port-file FILE --result FILE [--timeout S]

It listens on 127.0.0.1 only, on a port the system picks (written to --port-file once it
listens), and serves:
  GET  /NAME          the files of --root (the page, the .js and the .wasm)
  GET  /fonts/NAME    the font file NAME from the first of the --fonts folders that has it
                      (a plain file name: no folders, no leading dot)
  POST /result        the page's report; written to --result, and the server ends.
Exit status 0 once a report came, 1 when --timeout seconds passed without one.
"""
import argparse
import functools
import http.server
import os
import re
import sys
import threading

FONT_NAME = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9_.-]*$")
MAX_REPORT = 1 << 20


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
    }

    def __init__(self, *args, fonts, result, done, log, **kwargs):
        self.fonts = fonts
        self.result = result
        self.done = done
        self.log = log
        super().__init__(*args, **kwargs)

    def log_message(self, format, *args):
        self.log.write("%s %s\n" % (self.address_string(), format % args))
        self.log.flush()

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path.startswith("/fonts/"):
            self.send_font(path[len("/fonts/"):])
        else:
            super().do_GET()

    def send_font(self, name):
        if not FONT_NAME.match(name):
            self.send_error(404)
            return
        for folder in self.fonts:
            candidate = os.path.join(folder, name)
            if os.path.isfile(candidate):
                with open(candidate, "rb") as f:
                    data = f.read()
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
                return
        self.send_error(404)

    def do_POST(self):
        if self.path != "/result":
            self.send_error(404)
            return
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = -1
        if length < 0 or length > MAX_REPORT:
            self.send_error(413)
            return
        body = self.rfile.read(length)
        partial = self.result + ".partial"
        with open(partial, "wb") as f:
            f.write(body)
        os.replace(partial, self.result)
        self.send_response(204)
        self.end_headers()
        self.done.set()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--fonts", nargs="+", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--result", required=True)
    parser.add_argument("--log", default=os.devnull)
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()

    done = threading.Event()
    with open(args.log, "a") as log:
        handler = functools.partial(Handler, directory=args.root, fonts=args.fonts,
                                    result=args.result, done=done, log=log)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        server.daemon_threads = True
        with open(args.port_file + ".partial", "w") as f:
            f.write("%d\n" % server.server_address[1])
        os.replace(args.port_file + ".partial", args.port_file)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        reported = done.wait(args.timeout)
        server.shutdown()
        server.server_close()
    return 0 if reported else 1


if __name__ == "__main__":
    sys.exit(main())
