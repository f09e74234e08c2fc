#!/usr/bin/env python3
"""The HTTP server the common objects' programs talk to, on 127.0.0.1.

Usage: server.py CA_SIGNED_CERT KEY SELF_SIGNED_CERT SELF_KEY
Listens on three ports (plain HTTP, HTTPS with a certificate of the test's
CA, HTTPS with a self-signed certificate) and prints "PORTS http https self"
once all three accept connections. Ends when its standard input closes.

Paths:
  /text        "hello" as text/plain; charset=utf-8, with header X-Test: yes
  /echo        the request as text: method, Content-Type, X-Custom, body
  /json        a JSON body back as {"got": <body>} (application/json)
  /redirect    302 to /text;  /see-other  303 to /echo
  /missing     404 with a short text
  /slow        headers never come: the client's time-out ends the request;
               the server prints "SLOW <path>" when one arrives
  /gzip        gzip-encoded text when the client accepts it
  /latin1      "café €" in windows-1252, said in the Content-Type
  /xml         application/xml with a namespace
  /cookie/set  sets a cookie and redirects to /cookie/get, which shows the Cookie header
  /auth        Basic authentication for user "ann", password "s3cret"
"""

import base64
import gzip
import http.server
import json
import socketserver
import ssl
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="text/plain; charset=utf-8", headers=()):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def route(self):
        # The body is read whatever the path, so that the connection stays in step.
        self.data = self.body()
        path = self.path.split("?")[0]
        if path == "/text":
            return self.reply(200, "hello", headers=[("X-Test", "yes")])
        if path == "/echo":
            data = self.data.decode("utf-8", "replace")
            text = "%s|%s|%s|%s" % (self.command, self.headers.get("Content-Type", ""),
                                    self.headers.get("X-Custom", ""), data)
            return self.reply(200, text)
        if path == "/json":
            got = json.loads(self.data or b"null")
            return self.reply(200, json.dumps({"got": got}, sort_keys=True, ensure_ascii=False), "application/json")
        if path == "/redirect":
            return self.reply(302, "", headers=[("Location", "/text")])
        if path == "/see-other":
            return self.reply(303, "", headers=[("Location", "/echo")])
        if path == "/missing":
            return self.reply(404, "no such page")
        if path == "/slow":
            # Nothing is sent: wait for the client to give up and close.
            print("SLOW " + self.path, flush=True)
            self.rfile.read(1)
            self.close_connection = True
            return
        if path == "/gzip":
            if "gzip" not in self.headers.get("Accept-Encoding", ""):
                return self.reply(406, "gzip only")
            return self.reply(200, gzip.compress("packed text".encode()), headers=[("Content-Encoding", "gzip")])
        if path == "/latin1":
            return self.reply(200, "café €".encode("windows-1252"), "text/plain; charset=windows-1252")
        if path == "/xml":
            return self.reply(200, '<?xml version="1.0"?><list xmlns="urn:items"><item n="1">one</item>'
                                   '<item n="2">two</item></list>', "application/xml")
        if path == "/cookie/set":
            return self.reply(302, "", headers=[("Set-Cookie", "flavour=oat; Path=/"), ("Location", "/cookie/get")])
        if path == "/cookie/get":
            return self.reply(200, "cookie: " + self.headers.get("Cookie", "none"))
        if path == "/auth":
            expected = "Basic " + base64.b64encode(b"ann:s3cret").decode()
            if self.headers.get("Authorization") != expected:
                return self.reply(401, "who are you", headers=[("WWW-Authenticate", 'Basic realm="test"')])
            return self.reply(200, "welcome ann")
        return self.reply(404, "unknown path")

    def do_GET(self):
        self.route()

    do_POST = do_PUT = do_DELETE = do_HEAD = do_GET


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(context=None):
    server = Server(("127.0.0.1", 0), Handler)
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def tls(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main():
    ports = [serve(), serve(tls(sys.argv[1], sys.argv[2])), serve(tls(sys.argv[3], sys.argv[4]))]
    print("PORTS %d %d %d" % tuple(ports), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
