#!/usr/bin/python3
"""Hostile input for the page: settings in the link and in the browser's
storage, and broken picture, sound and key-map files in the program's files.

  rounds_test.py --site SITE --canvas-text CANVAS_TEXT --serve SERVE_PY [--only NAME]

Runs from a native build folder (res/ there: the glyphs for canvas_text and
the good files the broken ones are made from). Shares browser_test.py's page
driver and runner, so a console error of the page fails a test; exits 77 when
SITE has not been built. Every case is one page load; files that cannot
affect each other (another glyph, the other sound, the key map) are broken
in the same load.
"""
import base64
import json
import os
import random
import re
import struct
import sys
import time
import zlib

import browser_test as bt
from browser_test import Keys, check
import input_test

HERE = os.path.dirname(os.path.abspath(__file__))
FOUND = os.path.join(HERE, '..', '..', 'fuzz', 'found', 'picture')

# ---------------------------------------------------------------------------
# Settings. Each case: what it is, the text the page reads (from ?settings=,
# given percent-encoded as a link carries it, or kept by the browser), and
# the window, sound and zoom the game must run with.

DEFAULTS = ('0', '0', '1')

LINKS = [
    ('a megabyte of digits', '1' * (1 << 20), DEFAULTS),
    ('control characters', '%01%02%07%08%1B%7F,%0B1,%0C2', DEFAULTS),
    ('control characters before the digits', '%0B1,%0C1,%0B3', DEFAULTS),
    ('control characters after the digits', '1%01,1%07', ('1', '1', '1')),
    ('NUL bytes, which end a field', '%001,%001', ('0', '1', '1')),
    ('broken percent-escapes', '%,%1,%G1,%%31', DEFAULTS),
    ('invalid UTF-8', '%FF%FE,%C3,%ED%A0%80', DEFAULTS),
    ('overlong UTF-8 of "1,1,2"', '%C0%B1%C0%AC%C0%B1%C0%AC%C0%B2', DEFAULTS),
]

STORED = [
    ('garbage', "'\\u0001\\uffff\\ud800garbage\\u0000,,\\r\\n\\u00ff'", DEFAULTS),
    ('four million digits', "'9'.repeat(4 << 20)", DEFAULTS),
    ('an object', "String({window: 1, sound: 1})", DEFAULTS),
    ('JSON', "JSON.stringify({window: 1, sound: 1, zoom: 2})", DEFAULTS),
    ('true', "String(true)", DEFAULTS),
]

# Sets the kept settings (and a broken touch-key choice beside them) before
# the page's script reads them.
STORE = """
try {
  localStorage.setItem('glimtor-settings', %s);
  localStorage.setItem('glimtor-pad', '\\u0000{}');
} catch (error) {
  window.glimtorStoreError = String(error);
}"""

SMALL, LARGE = (880, 330), (1280, 560)


def controls(page):
    return tuple(page.js('return document.getElementById(arguments[0]).value', name)
                 for name in ['setting-window', 'setting-sound', 'setting-zoom'])


def check_settings(page, what, expected):
    """The title, in the window the settings ask for, the controls showing
    them; Enter and a turn then beep only with the sound on."""
    page.wait_screen('%s: no title' % what, bt.title_shows)
    window, sound, zoom = expected
    size = tuple(n * int(zoom) for n in (LARGE if window == '1' else SMALL))
    check(page.canvas_size() == size, '%s: the client is %r, not %r' % (
        what, page.canvas_size(), size))
    check(controls(page) == expected, '%s: the controls show %r, not %r' % (
        what, controls(page), expected))
    page.hold(Keys.RETURN)
    bt.wait_stage(page, 1, '%s: no STAGE 1 banner after Enter' % what)
    press_until(page, Keys.ARROW_RIGHT, input_test.TURNED_RIGHT, '%s: the right arrow' % what)
    if sound == '1':
        page.wait(lambda: page.beeps() > 0, '%s: the turn did not beep' % what)
    else:
        check(page.beeps() == 0, '%s: the sound is on' % what)


def press_until(page, key, shown, what):
    """Presses `key` until the game, with the sound off, answers it (no beep
    says that a key was taken: the screen changes), then checks that it shows
    `shown` once at rest. A press the game did not poll is pressed again."""
    before = page.screen()
    page.press_taken(lambda: page.hold(key, 0.03), lambda: page.screen() != before, what)
    page.settled(0.3)
    last = page.screen()
    check(shown(last), '%s: the screen shows %r' % (what, last))


def test_hostile_links(ctx):
    """?settings= of a megabyte, with control characters, broken escapes or
    invalid UTF-8: the game starts with the settings that the file's rules
    read from them (the defaults, but for digits that come first), and the
    page's controls show what the game uses."""
    page = ctx.page(autoplay=True)
    # The first visit installs the page's offline copy, which serves every
    # later visit: a megabyte's link is then never sent to the server (whose
    # request lines, like most hosts', are limited to 64 KiB).
    page.open(ctx.url)
    for what, text, expected in LINKS:
        page.open(ctx.url + '?settings=' + text)
        check_settings(page, what, expected)


def test_hostile_stored_settings(ctx):
    """Settings kept by the browser that are garbage, huge or no settings
    text at all give the defaults and the title."""
    page = ctx.page(autoplay=True)
    for what, value, expected in STORED:
        script = page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                             {'source': STORE % value})
        try:
            page.open(ctx.url)
            check(page.js('return window.glimtorStoreError || null') is None,
                  '%s: not kept: %s' % (what, page.js('return window.glimtorStoreError')))
            check_settings(page, what, expected)
        finally:
            page.driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', script)


# ---------------------------------------------------------------------------
# Broken files in the program's files. Each is written over the good one
# before the program starts, the way browser_test.py breaks a glyph: its bytes
# (base64), or None for a folder at its name.

FILES = r"""
Object.defineProperty(window, 'Module', {configurable: true, get: function() {}, set: function(m) {
  m.preRun.push(function() {
    %s.forEach(function(file) {
      m.FS.unlink(file[0]);
      if (file[1] === null) {
        m.FS.mkdir(file[0]);
      } else {
        m.FS.writeFile(file[0], Uint8Array.from(atob(file[1]), function(c) {
          return c.charCodeAt(0);
        }));
      }
    });
  });
  Object.defineProperty(window, 'Module', {value: m, writable: true, configurable: true});
}});"""

FOLDER = None
noise = random.Random(22)


def random_bytes(count):
    return bytes(noise.getrandbits(8) for _ in range(count))


def bmp(width, height, pixels=b''):
    """A 24-bit BMP's headers claiming `width` x `height`, then `pixels`."""
    return (b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54) +
            struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835,
                        0, 0) + pixels)


def gif(width, height):
    """A GIF whose screen and only image claim `width` x `height`, with a few
    pixels of data."""
    return (b'GIF89a' + struct.pack('<HHBBB', width, height, 0x80, 0, 0) + b'\0\0\0\xff\xff\xff' +
            b',' + struct.pack('<HHHHB', 0, 0, width, height, 0) + b'\x02\x02\x44\x01\x00;')


def png(width, height):
    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + struct.pack('>I', len(header)) + b'IHDR' + header +
            struct.pack('>I', zlib.crc32(b'IHDR' + header)))


def glyph(code):
    with open('res/chr/c%03d.g_' % code, 'rb') as f:
        return f.read()


def found(name):
    with open(os.path.join(FOUND, name), 'rb') as f:
        return f.read()


# What the file is, its bytes (made when the table is read, from the good
# glyph of the cell it goes to), and whether the game refuses it (its place
# stays empty and the console names it) or draws it. The fuzz runs' finds
# are pictures that once broke a decoder; this one decodes to a picture far
# larger than a glyph:
DECODED = {'capture_ends_during_the_stop.g_'}
PICTURES = [
    ('an empty file', lambda good: b'', True),
    ('a folder', lambda good: FOLDER, True),
    ('random bytes', lambda good: random_bytes(3000), True),
    ('a bitmap of random bytes', lambda good: b'BM' + random_bytes(3000), True),
    ('a bitmap cut in its header', lambda good: good[:30], True),
    ('a bitmap cut in its pixels', lambda good: good[:len(good) // 2], True),
    ('a bitmap of random pixels',
     lambda good: good[:54] + random_bytes(len(good) - 54), False),
    ('a bitmap claiming 60000 x 60000', lambda good: bmp(60000, 60000), True),
    ('a GIF of 65535 x 65535', lambda good: gif(65535, 65535), True),
    ('garbage after a JPEG signature', lambda good: b'\xff\xd8' + random_bytes(3000), True),
    ('a PNG claiming 4294967295 x 4294967295', lambda good: png(0xFFFFFFFF, 0xFFFFFFFF), True),
] + [('the fuzz find ' + name, lambda good, name=name: found(name), name not in DECODED)
     for name in sorted(os.listdir(FOUND))]


def wav(channels, rate, frames=2205, tag=b'WAVE'):
    """A 16-bit PCM WAV of silence."""
    data = b'\0' * (2 * channels * frames)
    fmt = struct.pack('<HHIIHH', 1, channels, rate, 2 * channels * rate, 2 * channels, 16)
    return (b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(data)) + tag +
            b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) +
            data)


# Each plays the game's own short beep in its place.
SOUNDS = [
    ('random bytes', random_bytes(5000)),
    ('a folder', FOLDER),
    ('text', b'beep\n' * 100),
    ('RIFF but not WAVE', wav(1, 44100, tag=b'AVI ')),
    ('a WAV of one sample a second, which the browser cannot play', wav(1, 1, frames=3)),
    ('a WAV of 2147483647 samples a second', wav(1, 0x7FFFFFFF)),
    ('a WAV of no channels', wav(0, 44100)),
    ('a WAV with no sound data', wav(1, 44100)[:36]),
]


# Each is refused whole, made from the good key map: the drawn keys do
# nothing, the keyboard plays.
KEY_MAPS = [
    ('garbage', lambda good: random_bytes(2000)),
    ('a huge one', lambda good: (good + b'# ' + b'x' * 100 + b'\n') * 60),
    ('negative numbers', lambda good: good + b'ENTER -1150 -408 74 106\n'),
    # 2^32 + 1150, which a 32-bit reading would take for 1150
    ('numbers past the picture', lambda good: good + b'ENTER 4294968446 408 74 106\n'),
]

# The title's glyphs, each given one broken picture: its letters read as a
# blank where the picture was refused, as an unknown cell where it was drawn.
TITLE = ('     GLIMTOR        ', '  PUSH [Enter] KEY  ')
BANNER = ('     STAGE 1        ', '     START          ')
GLYPHS = []
for character in ''.join(TITLE):
    if character != ' ' and ord(character) not in GLYPHS:
        GLYPHS.append(ord(character))


def rounds():
    """The broken files dealt into page loads: a key map, the two sounds and a
    share of the pictures in each."""
    refused = [(what, make) for what, make, refuses in PICTURES if refuses]
    drawn = [(what, make) for what, make, refuses in PICTURES if not refuses]
    count = max(len(KEY_MAPS), (len(SOUNDS) + 1) // 2, len(drawn))
    # A picture that is drawn may be larger than its cell and cover the cells
    # after and below it: one a load, on the title's last glyph, after which
    # come only blank cells. Each refused one has a glyph of its own.
    check(len(refused) < len(GLYPHS), 'more broken pictures than glyphs of the title')
    dealt = []
    for index in range(count):
        pictures = [(what, GLYPHS[n], make(glyph(GLYPHS[n])), True)
                    for n, (what, make) in enumerate(refused) if n % count == index]
        if index < len(drawn):
            what, make = drawn[index]
            pictures.append((what, GLYPHS[-1], make(glyph(GLYPHS[-1])), False))
        what, make = KEY_MAPS[index % len(KEY_MAPS)]
        with open('res/keys.txt', 'rb') as f:
            keys = make(f.read())
        dealt.append({'keys': (what, keys),
                      'sounds': [SOUNDS[(2 * index + n) % len(SOUNDS)] for n in (0, 1)],
                      'pictures': pictures})
    return dealt


def masked(rows, pictures):
    """{row name: regular expression} of `rows` ({row name: text}) as they read
    with the broken pictures; a blank cell may show a picture drawn beside
    it."""
    shown = {chr(code): ' ' if refused else '?' for _, code, _, refused in pictures}
    return {name: re.compile(''.join('.' if c == ' ' else re.escape(shown.get(c, c))
                                     for c in text) + '$', re.DOTALL)
            for name, text in rows.items()}


def reads(rows):
    return lambda s: all(row.match(s.get(name) or '') for name, row in rows.items())


def refused_lines(page):
    """The refused files' lines on the console so far, by file; fails on an
    error there."""
    errors = page.console_errors()
    check(not errors, 'console errors: %r' % errors)
    lines = {}
    for entry in page.console:
        line = re.search(r'morvex-glimtor: (res/[^:]+): ([^"]*)', entry.get('message', ''))
        if line:
            lines.setdefault(line.group(1), []).append(line.group(2))
    return lines


def press_beeping(page, key, heard, what):
    """Presses `key` until the game takes it, then waits until `heard` beeps
    were played since and the game is at rest; returns the beeps since the
    press (a sound the browser could not take among them, so one press may
    make two records)."""
    before = page.beeps()
    page.press_taken(lambda: page.hold(key, 0.03), lambda: page.beeps() > before, what)
    page.wait(lambda: sum(b['heard'] for b in page.js('return window.glimtor.beeps')[before:])
              >= heard, '%s: fewer than %d beeps were heard' % (what, heard))
    page.settled()
    return page.js('return window.glimtor.beeps')[before:]


def test_hostile_files(ctx):
    """Broken pictures, sounds and key maps in the program's files: a refused
    picture leaves its place empty and the rest of the title shows; a broken
    sound plays the game's own beep; a broken key map leaves the drawn keys
    dead and the keyboard playing. Each refused file is named once on the
    console; the page reports no error."""
    caps = input_test.read_caps()
    for number, files in enumerate(rounds()):
        keys_what, keys = files['keys']
        named = {'res/keys.txt': 'the key map (%s)' % keys_what}
        written = [['/res/keys.txt', base64.b64encode(keys).decode()]]
        for n, (what, data) in enumerate(files['sounds']):
            named['res/sound/beep%d.wav' % n] = 'beep%d (%s)' % (n, what)
            written.append(['/res/sound/beep%d.wav' % n,
                            None if data is None else base64.b64encode(data).decode()])
        for what, code, data, refused in files['pictures']:
            path = 'res/chr/c%03d.g_' % code
            if refused:
                named[path] = '%s (%s)' % (path, what)
            written.append(['/' + path, None if data is None else base64.b64encode(data).decode()])
        where = 'round %d: %s' % (number + 1, ', '.join(sorted(named.values())))
        pictures = files['pictures']

        page = ctx.page(autoplay=True)
        page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                    {'source': FILES % json.dumps(written)})
        page.open(ctx.url + input_test.LARGE)
        title = masked({'row1': TITLE[0], 'row3': TITLE[1]}, pictures)
        page.wait_screen('%s: no title' % where, reads(title))

        # The drawn ENTER does nothing; the keyboard's starts the stage.
        input_test.press_at(page, 'mouse', *input_test.cap_centre(caps, 'ENTER'), 0.15)
        time.sleep(1)
        check(reads(title)(page.screen()), '%s: the drawn ENTER was taken' % where)
        page.hold(Keys.RETURN)
        page.wait_screen('%s: no STAGE 1 banner after Enter' % where,
                         reads(masked({'row1': BANNER[0], 'row2': BANNER[1]}, pictures)))
        page.settled(0.3)

        # A turn beeps beep0; a step back into the wall behind beep0 and beep1.
        played = press_beeping(page, Keys.ARROW_RIGHT, 1, '%s: the right arrow' % where)
        page.wait_screen('%s: no view after the right arrow' % where, input_test.TURNED_RIGHT)
        played += press_beeping(page, Keys.ARROW_DOWN, 2, '%s: the down arrow' % where)
        page.wait_screen('%s: the step into the wall moved the view' % where,
                         input_test.TURNED_RIGHT)
        for beep in played:
            check(beep.get('unplayable') or
                  (beep['heard'] and beep['rate'] == 44100 and beep['frames'] == 4410),
                  '%s: not the default beep: %r' % (where, beep))

        lines = refused_lines(page)
        for path, what in sorted(named.items()):
            check(len(lines.get(path, [])) == 1, '%s: %d lines for %s: %r' % (
                where, len(lines.get(path, [])), what, lines.get(path)))
        unnamed = set(lines) - set(named)
        check(not unnamed, '%s: lines for files that were not broken: %r' % (
            where, {path: lines[path] for path in unnamed}))
        ctx.note('round %d: %s' % (number + 1, '; '.join(
            '%s: %s' % (path, lines[path][0]) for path in sorted(lines))))


TESTS = [test_hostile_links, test_hostile_stored_settings, test_hostile_files]

if __name__ == '__main__':
    # browser_test.py's runner, with these tests.
    sys.exit(bt.main(TESTS))
