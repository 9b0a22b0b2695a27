#!/usr/bin/env python3
"""Finishes the page's folder once the program is built in it.

Usage: pack_site.py SITE_FOLDER SERVICE_WORKER_SOURCE [PAGE_SOURCE]

With PAGE_SOURCE (the page, index.html), first writes the folder's
index.html with the folder's page.css and loader.js inlined: a returning
visit then starts loading the program as soon as the page is read, without
first asking the service worker for the style sheet and the loader (build.js
stays a file of its own, since it lists the page's digest).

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


# The page's own references to the style sheet and the scripts, as written in
# index.html, and what the site's page has instead.
STYLE = '<link rel="stylesheet" href="page.css">'
SCRIPTS = '<script src="build.js" defer></script>\n<script src="loader.js" defer></script>\n'


def inline_page(source, site):
    """The page `source` with the site's page.css and loader.js inlined: the
    style sheet in place, the scripts at the end of the body (where the page
    they set up has been read), build.js first."""
    with open(source, encoding='utf-8') as f:
        page = f.read()
    with open(os.path.join(site, 'page.css'), encoding='utf-8') as f:
        style = f.read()
    with open(os.path.join(site, 'loader.js'), encoding='utf-8') as f:
        loader = f.read()
    if page.count(STYLE) != 1 or page.count(SCRIPTS) != 1 or page.count('</body>') != 1:
        sys.exit('pack_site.py: %s does not refer to page.css, build.js and loader.js as '
                 'expected' % source)
    if '</style' in style.lower() or '</script' in loader.lower():
        sys.exit('pack_site.py: page.css or loader.js would end its inline element early')
    page = page.replace(STYLE, '<style>\n%s</style>' % style)
    page = page.replace(SCRIPTS, '')
    return page.replace('</body>', '<script src="build.js"></script>\n<script>\n%s</script>\n'
                        '</body>' % loader)


def main():
    site, worker_source = sys.argv[1:3]
    if len(sys.argv) > 3:
        write_if_changed(os.path.join(site, 'index.html'),
                         inline_page(sys.argv[3], site).encode('utf-8'))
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
