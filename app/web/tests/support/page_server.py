#!/usr/bin/env python3
"""A local HTTP server for the web browser's tests.

Prints the port it listens on (127.0.0.1), then serves the files of --root. A request
for /endless.html gets the start of a page and then nothing more, for ever, so the page
never finishes loading.
"""
import argparse
import functools
import http.server
import socketserver
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    args = parser.parse_args()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def do_GET(self):
            if self.path != "/endless.html":
                return super().do_GET()
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.end_headers()
            # Enough text that the engine shows the page before it ends.
            self.wfile.write(b"<html><head><title>Senza fine</title></head><body>"
                             b"<p>Inizio della pagina che non finisce</p>" + b"<!-- -->" * 512)
            self.wfile.flush()
            time.sleep(3600)

        def log_message(self, *unused):
            pass

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True

    server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=args.root))
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
