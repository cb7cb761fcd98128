"""Serving a request handler over TLS on a free loopback port, for the tests' HTTPS servers."""
import http.server
import ssl


def serve(handler, cert, key):
    """Listens on 127.0.0.1, prints the port on one line once listening, then serves forever."""
    server = http.server.HTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()
