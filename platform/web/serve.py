#!/usr/bin/env python3
"""Serves the game's page on 127.0.0.1 with the headers that make it
cross-origin isolated (the game's threads need them).

Usage: serve.py SITE_FOLDER [--port N] [--no-isolation-headers]

--no-isolation-headers serves the folder as a plain static host would: the
page then isolates itself with its service worker. --port 0 picks a free
port; the address is printed on the first line either way."""
import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    isolation = True
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.data': 'application/octet-stream',
    }

    def end_headers(self):
        if self.isolation:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
            self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('site')
    parser.add_argument('--port', type=int, default=8016)
    parser.add_argument('--no-isolation-headers', action='store_true')
    options = parser.parse_args()
    Handler.isolation = not options.no_isolation_headers
    handler = functools.partial(Handler, directory=options.site)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', options.port), handler)
    print(f'http://127.0.0.1:{server.server_address[1]}/', flush=True)
    if options.port != 0:
        print('Open that address in a browser to play; Ctrl+C stops the server.', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
