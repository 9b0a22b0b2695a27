#!/usr/bin/env python3
"""Finishes the page's folder once the program is built in it.

Usage: pack_site.py SITE_FOLDER SERVICE_WORKER_SOURCE

Writes beside each file worth it a gzip copy (NAME.gz): a host that sends
files as they are still sends them small, since the page and its service
worker unpack these themselves, and serve.py sends them as the compressed
form of NAME. Then writes build.js, the list of the site's files with their
sizes, SHA-256 digests and the sizes of their gzip copies, and the service
worker with that list at its top: each build is a worker of its own, with a
cache of its own.
"""
import gzip
import hashlib
import json
import os
import sys

# Files that shrink well; pictures are compressed already.
PACKED = ('.html', '.css', '.js', '.wasm', '.data', '.webmanifest')
MADE_HERE = ('build.js', 'service-worker.js')


def write_if_changed(path, data):
    try:
        with open(path, 'rb') as old:
            if old.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path + '.tmp', 'wb') as out:
        out.write(data)
    os.replace(path + '.tmp', path)


def main():
    site, worker_source = sys.argv[1:3]
    files = {}
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        if not os.path.isfile(path) or name.endswith(('.gz', '.tmp')) or name in MADE_HERE:
            continue
        with open(path, 'rb') as f:
            data = f.read()
        info = {'size': len(data), 'sha256': hashlib.sha256(data).hexdigest()}
        if name.endswith(PACKED) and len(data) > 1024:
            packed = gzip.compress(data, compresslevel=9, mtime=0)
            write_if_changed(path + '.gz', packed)
            info['gz'] = len(packed)
        elif os.path.exists(path + '.gz'):
            os.remove(path + '.gz')
        files[name] = info
    version = hashlib.sha256(json.dumps(files, sort_keys=True).encode()).hexdigest()[:16]
    files['build.js'] = {'size': 0}
    listing = ('// The files of this build of the page (made by pack_site.py).\n'
               'self.GlimtorBuild = %s;\n' % json.dumps({'version': version, 'files': files},
                                                       sort_keys=True, indent=1))
    write_if_changed(os.path.join(site, 'build.js'), listing.encode())
    with open(worker_source, 'rb') as f:
        worker = f.read()
    write_if_changed(os.path.join(site, 'service-worker.js'), listing.encode() + b'\n' + worker)
    print('The page in %s is build %s.' % (site, version))
    return 0


if __name__ == '__main__':
    sys.exit(main())
