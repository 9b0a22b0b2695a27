#!/usr/bin/env python3
"""Serves the game's page on 127.0.0.1 with the headers that make it
cross-origin isolated (the game's threads need them), and each file that the
build made a gzip copy of (NAME.gz beside NAME) compressed, to a browser that
takes gzip.

Usage: serve.py SITE_FOLDER [--port N] [--no-isolation-headers] [--no-compression]

--no-isolation-headers and --no-compression serve the folder as a plain
static host would: the page then isolates itself with its service worker and
unpacks the gzip copies itself. --port 0 picks a free port; the address is
printed on the first line either way."""
import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    isolation = True
    compression = True
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.data': 'application/octet-stream',
        '.webmanifest': 'application/manifest+json',
        '.gz': 'application/gzip',
    }

    def takes_gzip(self):
        accepted = self.headers.get('Accept-Encoding', '')
        return any(part.split(';')[0].strip() == 'gzip' for part in accepted.split(','))

    def send_head(self):
        # NAME asked for, NAME.gz sent as its compressed form.
        self.vary = False
        path = self.translate_path(self.path)
        if path.endswith('/'):
            path = os.path.join(path, 'index.html')
        packed = path + '.gz'
        if not (self.compression and os.path.isfile(path) and os.path.isfile(packed)):
            return super().send_head()
        if not self.takes_gzip():
            self.vary = True
            return super().send_head()
        try:
            f = open(packed, 'rb')
        except OSError:
            return super().send_head()
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(os.fstat(f.fileno()).st_size))
        self.vary = True
        self.end_headers()
        return f

    def end_headers(self):
        if self.isolation:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
            self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        if getattr(self, 'vary', False):
            self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('site')
    parser.add_argument('--port', type=int, default=8016)
    parser.add_argument('--no-isolation-headers', action='store_true')
    parser.add_argument('--no-compression', action='store_true')
    options = parser.parse_args()
    Handler.isolation = not options.no_isolation_headers
    Handler.compression = not options.no_compression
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
