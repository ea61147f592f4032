#!/usr/bin/env python3
"""Serves the browser build's page on this machine only.

    serve.py --root DIR [--port N | --port-file FILE] [--extra DIR]

Listens on 127.0.0.1 (never another address), on port N (8080 by default), or on a port the
system picks, written to --port-file once it listens. It serves the files of --root (the
page, its script, the .wasm with the MIME type browsers compile it by, the package) and,
with --extra, the files of DIR under /work/ (a test's key scripts). Nothing is served from
outside those folders, and nothing is cached: a reload gets the build as it is now.
Ctrl+C ends it.
"""
import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".jsonl": "application/x-ndjson",
        ".keys": "text/plain",
    }

    def __init__(self, *args, extra, quiet, **kwargs):
        self.extra = extra
        self.quiet = quiet
        super().__init__(*args, **kwargs)

    def translate_path(self, path):
        # The standard translation keeps a path inside its folder (no "..", no absolute
        # parts); /work/ names the extra folder instead of the root.
        bare = path.split("?", 1)[0].split("#", 1)[0]
        if self.extra and (bare == "/work" or bare.startswith("/work/")):
            root, self.directory = self.directory, self.extra
            try:
                return super().translate_path(path[len("/work"):] or "/")
            finally:
                self.directory = root
        return super().translate_path(path)

    def list_directory(self, path):
        self.send_error(404, "No listing")
        return None

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--port-file")
    parser.add_argument("--extra")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    extra = os.path.realpath(args.extra) if args.extra else None
    port = 0 if args.port_file else args.port
    handler = functools.partial(Handler, directory=root, extra=extra, quiet=args.quiet)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file + ".partial", "w") as f:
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
