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
import random
import sys
import time

import browser_test as bt
from browser_test import Failure, Keys, check
import input_test

HERE = bt.os.path.dirname(bt.os.path.abspath(__file__))
FOUND = bt.os.path.join(HERE, '..', 'fuzz', 'found', 'picture')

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
    page.wait_screen('%s: no STAGE 1 banner after Enter' % what, input_test.STAGE_1)
    page.settled(0.3)
    press_until(page, Keys.ARROW_RIGHT, input_test.TURNED_RIGHT, '%s: the right arrow' % what)
    if sound == '1':
        page.wait(lambda: page.beeps() > 0, '%s: the turn did not beep' % what)
    else:
        check(page.beeps() == 0, '%s: the sound is on' % what)


def press_until(page, key, shown, what):
    """Holds `key` for a moment until the game, come to rest, shows `shown`: with
    the sound off no beep says that a key was taken, and a press the game did
    not poll is pressed again."""
    for _ in range(5):
        page.hold(key)
        page.settled(0.3)
        last = page.screen()
        if shown(last):
            return
    raise Failure('%s was never taken; the screen shows %r' % (what, last))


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


TESTS = [test_hostile_links, test_hostile_stored_settings]

if __name__ == '__main__':
    # browser_test.py's runner, with these tests.
    sys.exit(bt.main(TESTS))
