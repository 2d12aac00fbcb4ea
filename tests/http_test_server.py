#!/usr/bin/env python3
"""Serves the files of a folder on 127.0.0.1 for the download tests and prints the port it listens on.

Usage: http_test_server.py FOLDER
Besides the files:
  /redirect/PATH  answers 302 with Location /PATH
  /silent/...     accepts the request and never answers
"""
import functools
import http.server
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", self.path[len("/redirect"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path.startswith("/silent/"):
            time.sleep(3600)
            return
        super().do_GET()

    def log_message(self, *args):
        pass


def main():
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
