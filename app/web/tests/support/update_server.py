#!/usr/bin/env python3
"""A local HTTPS server standing in for the product's update server in tests.

Prints the port it listens on (127.0.0.1), then answers every GET as --mode says:
  reply   the bytes of --body-file, read afresh for each request, with their length
  silent  accepts the connection and never answers
  cut     announces twice the body's length, sends the body and closes
  error   the bytes of --body-file with the status 500
Each request line and its User-Agent header are appended to --log.
"""
import argparse
import http.server
import socketserver
import ssl
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--mode", choices=["reply", "silent", "cut", "error"], default="reply")
    parser.add_argument("--body-file", default=None)
    args = parser.parse_args()

    def read_body():
        if not args.body_file:
            return b""
        with open(args.body_file, "rb") as f:
            return f.read()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            with open(args.log, "a") as log:
                log.write(self.requestline + "\n")
                log.write("User-Agent: " + str(self.headers.get("User-Agent")) + "\n")
            if args.mode == "silent":
                time.sleep(3600)
                return
            body = read_body()
            self.send_response(500 if args.mode == "error" else 200)
            self.send_header("Content-Type", "text/html")
            length = len(body) * 2 if args.mode == "cut" else len(body)
            self.send_header("Content-Length", str(length))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            if args.mode == "cut":
                self.close_connection = True

        def log_message(self, *unused):
            pass

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True

    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends with the test: when its stdin closes.
    sys.stdin.read()


if __name__ == "__main__":
    main()
