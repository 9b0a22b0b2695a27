#!/usr/bin/python3
"""Pictures in the page, in headless chromium: glyph files of the title
replaced, before the program starts, by pictures the page must decode with
the browser's own decoder or refuse cleanly. A refused picture leaves its
cells empty; the rest of the title shows and the game plays on.

  picture_test.py --site SITE --canvas-text CANVAS_TEXT --serve SERVE_PY [--only NAME]

Runs from a native build folder, as browser_test.py, whose runner it shares.
"""
import base64
import json
import struct
import subprocess
import sys

import browser_test as bt
from browser_test import check

from selenium.webdriver.common.keys import Keys

# Writes the files of `files` (name -> base64) into res/chr before the program
# starts.
REPLACE = r"""
Object.defineProperty(window, 'Module', {configurable: true, get: function() {}, set: function(m) {
  m.preRun.push(function() {
    var files = %s;
    for (var name in files) {
      m.FS.writeFile('/res/chr/' + name, Uint8Array.from(atob(files[name]), function(c) {
        return c.charCodeAt(0);
      }));
    }
  });
  Object.defineProperty(window, 'Module', {value: m, writable: true, configurable: true});
}});"""


def jpeg(width, height, colour='white'):
    return subprocess.run(['convert', '-size', '%dx%d' % (width, height), 'xc:' + colour,
                           '-quality', '95', 'jpg:-'], capture_output=True, check=True).stdout


def oriented(picture, orientation):
    """`picture` with an Exif block that tells viewers to turn it."""
    tiff = (b'II*\x00' + struct.pack('<I', 8) + struct.pack('<H', 1) +
            struct.pack('<HHIHH', 0x0112, 3, 1, orientation, 0) + struct.pack('<I', 0))
    app1 = b'Exif\x00\x00' + tiff
    return picture[:2] + b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 + picture[2:]


def scan_start(picture):
    """Where a JPEG's scan data begins: after its start-of-scan segment."""
    sos = picture.index(b'\xff\xda')
    return sos + 2 + struct.unpack('>H', picture[sos + 2:sos + 4])[0]


def claiming(picture, width, height):
    """`picture` with its frame header saying `width` x `height`."""
    sof = picture.index(b'\xff\xc0')
    return picture[:sof + 5] + struct.pack('>HH', height, width) + picture[sof + 9:]


WHITE = jpeg(32, 32)

# The title's letters, by glyph file, and what each is replaced with: the
# file, whether the page should draw it ('drawn') or refuse it ('empty'), and
# for a JPEG that reaches the browser's decoder, the size its header gives
# and whether the decoder should take it.
TITLE = '     GLIMTOR        '
CASES = [
    # letter, file, shown, (width, height, decoded) for the page's decoder
    ('G', WHITE, 'drawn', (32, 32, True)),
    # Turned by its Exif block, it decodes to 16 x 32, not the header's size.
    ('L', oriented(jpeg(32, 16), 6), 'empty', (32, 16, False)),
    # Headers and no scan data; headers and garbage for scan data.
    ('I', WHITE[:scan_start(WHITE)], 'empty', (32, 32, False)),
    ('M', WHITE[:scan_start(WHITE)] + bytes(range(256)) * 8, 'empty', (32, 32, False)),
    # Cut in the middle of its scan data: the browser decodes no part of it.
    ('T', WHITE[:(scan_start(WHITE) + len(WHITE)) // 2], 'empty', (32, 32, False)),
    # A header that claims the largest JPEG there is: refused before the
    # page ever sees it.
    ('O', claiming(WHITE, 65535, 65535), 'empty', None),
]


def glyph_file(letter):
    return 'c%03d.g_' % ord(letter)


def test_pictures(ctx):
    """Each replaced glyph is drawn or left empty as its case says; the other
    letters show; the page's decoder saw each JPEG that got past the header's
    checks; Enter still starts the game."""
    files = {glyph_file(letter): base64.b64encode(data).decode() for letter, data, _, _ in CASES}
    page = ctx.page(autoplay=True)
    page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                {'source': REPLACE % json.dumps(files)})
    page.open(ctx.url)
    expected = ''.join(
        next(('?' if shown == 'drawn' else ' ' for letter, _, shown, _ in CASES if letter == c), c)
        for c in TITLE)
    page.wait_screen('the title does not show as expected (%r)' % expected,
                         lambda s: s['row1'] == expected and 'PUSH [Enter] KEY' in s['row3'])
    # A drawn picture shows its own pixels: the white JPEG's middle is white.
    for letter, _, shown, _ in CASES:
        if shown != 'drawn':
            continue
        column = TITLE.index(letter)
        pixel = page.js('return Array.from(document.getElementById("game-canvas")'
                        '.getContext("2d").getImageData(arguments[0], arguments[1], 1, 1).data)',
                        123 + column * 32 + 16, 86 + 32 + 16)
        check(pixel == [255, 255, 255, 255], '%s was not drawn as decoded: %r' % (letter, pixel))

    decoded = sorted((r['width'], r['height'], r['ok']) for r in page.js(
        'return window.glimtor.jpegs || []'))
    wanted = sorted(d for _, _, _, d in CASES if d is not None)
    check(decoded == wanted, 'the page decoded %r, not %r' % (decoded, wanted))

    # The stage begins (its banner has replaced letters too): its view, drawn
    # with the block glyphs, shows.
    page.hold(Keys.RETURN)
    page.wait_screen('the stage did not begin after Enter', lambda s: s['view0'].startswith('135'))


TESTS = [test_pictures]

if __name__ == '__main__':
    sys.exit(bt.main(TESTS))
