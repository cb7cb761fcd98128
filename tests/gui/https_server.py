#!/usr/bin/env python3
"""A local HTTPS server with canned answers, for the repository-listing tests.

Usage: https_server.py CERT KEY ROUTES LOG

ROUTES is a JSON file, read again for every request, that maps a request path (with its
query) to {"status": N, "body": "..."} or {"status": N, "body_hex": "..."} for raw bytes;
any other path answers 404. Each request appends one JSON line to LOG with its path and its
Authorization and User-Agent headers. Once listening, the port is printed on one line.
"""
import http.server
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import tls_serve  # noqa: E402

cert, key, routes_path, log_path = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log_path, "a") as log:
            log.write(json.dumps({
                "path": self.path,
                "authorization": self.headers.get("Authorization"),
                "user_agent": self.headers.get("User-Agent"),
            }) + "\n")
        with open(routes_path) as f:
            route = json.load(f).get(self.path, {"status": 404, "body": "{\"message\": \"Not Found\"}"})
        body = bytes.fromhex(route["body_hex"]) if "body_hex" in route else route["body"].encode()
        self.send_response(route["status"])
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


tls_serve.serve(Handler, cert, key)
