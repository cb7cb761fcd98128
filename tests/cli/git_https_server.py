#!/usr/bin/env python3
"""A local HTTPS Git server for the push tests: `git http-backend` behind Basic authentication.

Usage: git_https_server.py CERT KEY ROOT USER PASSWORD LOG

Serves the bare repositories under ROOT and answers 401 to every request that does not carry
exactly USER:PASSWORD. Like a hosting service, a push to a repository that does not exist
creates it first (bare, branch main). Each request appends "METHOD PATH AUTH" to LOG, where
AUTH is "ok", "none" or "wrong" (never the credentials themselves). Once listening, the port
is printed on one line.
"""
import base64
import http.server
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import tls_serve  # noqa: E402

cert, key, root, user, password, log_path = sys.argv[1:7]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.serve()

    def do_POST(self):
        self.serve()

    def authorization(self):
        header = self.headers.get("Authorization", "")
        if not header.startswith("Basic "):
            return "none"
        given = base64.b64decode(header[len("Basic "):]).decode("utf-8", "replace")
        return "ok" if given == f"{user}:{password}" else "wrong"

    def body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def serve(self):
        path, _, query = self.path.partition("?")
        auth = self.authorization()
        with open(log_path, "a") as log:
            log.write(f"{self.command} {path} {auth}\n")
        body = self.body()
        if auth != "ok":
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="git"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return

        if query == "service=git-receive-pack" or path.endswith("/git-receive-pack"):
            repo = os.path.join(root, path.lstrip("/").split(".git/")[0] + ".git")
            if not os.path.exists(repo):
                subprocess.run(["git", "init", "--quiet", "--bare", "--initial-branch=main", repo], check=True)

        env = dict(os.environ, GIT_PROJECT_ROOT=root, GIT_HTTP_EXPORT_ALL="1", PATH_INFO=path,
                   QUERY_STRING=query, REQUEST_METHOD=self.command, REMOTE_USER=user, REMOTE_ADDR="127.0.0.1",
                   CONTENT_TYPE=self.headers.get("Content-Type", ""), CONTENT_LENGTH=str(len(body)))
        if self.headers.get("Content-Encoding"):
            env["HTTP_CONTENT_ENCODING"] = self.headers["Content-Encoding"]
        if self.headers.get("Git-Protocol"):
            env["GIT_PROTOCOL"] = self.headers["Git-Protocol"]
        output = subprocess.run(["git", "http-backend"], input=body, env=env, stdout=subprocess.PIPE).stdout

        separator = b"\r\n\r\n" if b"\r\n\r\n" in output else b"\n\n"
        head, _, payload = output.partition(separator)
        status, headers = 200, []
        for line in head.decode().splitlines():
            name, _, value = line.partition(":")
            if name.lower() == "status":
                status = int(value.split()[0])
            else:
                headers.append((name, value.strip()))
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def log_message(self, *args):
        pass


tls_serve.serve(Handler, cert, key)
