"""A stand-in for the service's web server, for the tests: plays /vemo/main.cgi on 127.0.0.1.

Usage: service_server.py CONTROL_DIR

Listens on a free port of 127.0.0.1 and prints "PORT <n>" on its first line. For each request
of /vemo/main.cgi it reads CONTROL_DIR/replies.json afresh and answers with the entry named by
the request's mode (or the entry "*"):

    {"status": 200, "body_hex": "...", "content_type": "text/plain", "delay": 0, "location": ""}

Every request is appended to CONTROL_DIR/requests.log as one JSON line: the raw path and the
query parameters decoded (CP932, as the program sends them).
"""
import json
import os
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    control = "."

    def log_message(self, fmt, *args):  # quiet
        pass

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        params = dict(urllib.parse.parse_qsl(parts.query, keep_blank_values=True,
                                             encoding="cp932", errors="replace"))
        with open(os.path.join(self.control, "requests.log"), "a", encoding="utf-8") as log:
            log.write(json.dumps({"path": self.path, "params": params}) + "\n")
        try:
            with open(os.path.join(self.control, "replies.json"), encoding="utf-8") as f:
                replies = json.load(f)
        except FileNotFoundError:
            replies = {}
        mode = params.get("mode", "")
        reply = replies.get(mode) if parts.path == "/vemo/main.cgi" else None
        if reply is None:
            reply = replies.get("*", {"status": 404})
        delay = float(reply.get("delay", 0))
        if delay > 0:
            time.sleep(min(delay, 30))
        body = bytes.fromhex(reply.get("body_hex", ""))
        self.send_response(int(reply.get("status", 200)))
        if reply.get("content_type"):
            self.send_header("Content-Type", reply["content_type"])
        if reply.get("location"):
            self.send_header("Location", reply["location"])
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    Handler.control = sys.argv[1]
    ThreadingHTTPServer.daemon_threads = True
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("PORT", server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
