#!/usr/bin/python3
"""Fullscreen in headless chromium: the frame's button shows the game's
frame fullscreen, the canvas fills the screen with the window's picture at a
whole factor, centred, black around it; a press on a drawn key goes through
that factor; Esc and the button give the window back as it was.

  fullscreen_test.py --site SITE --canvas-text CANVAS_TEXT --serve SERVE_PY [--only NAME]

Runs from a native build folder, as browser_test.py, whose runner it shares.
"""
import base64
import sys

import browser_test as bt
from browser_test import Failure, check
import input_test

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

# A screen on which the large window (1280 x 560) fits twice over.
SCREEN = '--screen-info={2600x1300}'
WINDOW = (1280, 560)


def fullscreen(page):
    return page.js('return document.fullscreenElement === document.getElementById("game-frame")')


def canvas_fills_viewport(page):
    """The canvas covers the whole viewport with one pixel per device pixel."""
    return page.js("""
        var c = document.getElementById('game-canvas'), r = c.getBoundingClientRect();
        var ratio = window.devicePixelRatio || 1;
        return r.left === 0 && r.top === 0 && r.width === innerWidth && r.height === innerHeight &&
               c.width === Math.round(innerWidth * ratio) &&
               c.height === Math.round(innerHeight * ratio);""")


def shown_picture(page, picture):
    """Reads the canvas as a picture of `picture` pixels shown at a whole
    factor, centred: returns the factor, the offset, the picture's RGB bytes at
    1x, how many canvas pixels differ from their block's, and how many outside
    the picture are not black."""
    return page.js("""
        var c = document.getElementById('game-canvas'), w = arguments[0], h = arguments[1];
        var f = Math.max(1, Math.min(Math.floor(c.width / w), Math.floor(c.height / h)));
        var ox = Math.max(0, Math.floor((c.width - f * w) / 2));
        var oy = Math.max(0, Math.floor((c.height - f * h) / 2));
        var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        var rgb = new Uint8Array(w * h * 3), uneven = 0, lit = 0;
        for (var y = 0; y < c.height; ++y) {
          for (var x = 0; x < c.width; ++x) {
            var at = (y * c.width + x) * 4, px = x - ox, py = y - oy;
            if (px < 0 || py < 0 || px >= f * w || py >= f * h) {
              if (d[at] || d[at + 1] || d[at + 2]) ++lit;
              continue;
            }
            px = Math.floor(px / f);
            py = Math.floor(py / f);
            var block = ((oy + py * f) * c.width + ox + px * f) * 4;
            if (d[at] !== d[block] || d[at + 1] !== d[block + 1] || d[at + 2] !== d[block + 2]) {
              ++uneven;
            }
            if ((x - ox) % f === 0 && (y - oy) % f === 0) {
              var to = (py * w + px) * 3;
              rgb[to] = d[at]; rgb[to + 1] = d[at + 1]; rgb[to + 2] = d[at + 2];
            }
          }
        }
        var s = '';
        for (var k = 0; k < rgb.length; k += 32768) {
          s += String.fromCharCode.apply(null, rgb.subarray(k, k + 32768));
        }
        return {factor: f, x: ox, y: oy, rgb: btoa(s), uneven: uneven, lit: lit};""", *picture)


def window_picture(page):
    """The canvas of the window, its RGB bytes."""
    return base64.b64decode(page.js("""
        var c = document.getElementById('game-canvas');
        var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        var rgb = new Uint8Array(c.width * c.height * 3);
        for (var i = 0, j = 0; i < d.length; i += 4) {
          rgb[j++] = d[i]; rgb[j++] = d[i + 1]; rgb[j++] = d[i + 2];
        }
        var s = '';
        for (var k = 0; k < rgb.length; k += 32768) {
          s += String.fromCharCode.apply(null, rgb.subarray(k, k + 32768));
        }
        return btoa(s);"""))


def wait_fullscreen_screen(page, message, test):
    """Waits until the fullscreen canvas shows the window's picture at a whole
    factor above 1, in exact blocks with black around, and `test` holds for
    what it reads."""
    last = {}

    def shows():
        nonlocal last
        if not (fullscreen(page) and canvas_fills_viewport(page)):
            return False
        shown = shown_picture(page, WINDOW)
        last = dict(shown, rgb=None)
        if shown['factor'] < 2 or shown['uneven'] or shown['lit']:
            return False
        last.update(page.read_picture(WINDOW[0], WINDOW[1], base64.b64decode(shown['rgb'])))
        return test(last)
    try:
        page.wait(shows, message)
    except Failure:
        raise Failure('%s; last seen %r' % (message, last)) from None
    return last


def press_shown(page, shown, x, y, seconds=0.15):
    """A mouse press on the window's pixel (x, y) where the fullscreen canvas
    shows it."""
    f = shown['factor']
    input_test.press_at(page, 'mouse', shown['x'] + x * f + f // 2, shown['y'] + y * f + f // 2,
                        seconds)


def leave_with(page, leave, what):
    """`leave` ends fullscreen: the window comes back at its own size,
    showing what the fullscreen canvas showed."""
    page.settled(0.3)
    before = shown_picture(page, WINDOW)
    leave()
    page.wait(lambda: not fullscreen(page) and page.canvas_size() == WINDOW,
              '%s did not give the window back: %r' % (what, page.canvas_size()))
    page.wait(lambda: window_picture(page) == base64.b64decode(before['rgb']),
              'after %s the window does not show what fullscreen showed' % what)


def test_fullscreen(ctx):
    """The button enters fullscreen at a whole factor, centred; Esc leaves;
    the button enters again, ENTER pressed on the shown device starts the
    stage, and the button leaves; each time the window comes back as it
    was."""
    caps = input_test.read_caps()
    page = ctx.page(autoplay=True, arguments=[SCREEN])
    page.open(ctx.url + input_test.LARGE)
    page.wait_screen('no title on the canvas', bt.title_shows)
    check(page.canvas_size() == WINDOW, 'large client %r' % (page.canvas_size(),))
    button = page.driver.find_element(By.ID, 'game-fullscreen')
    page.wait(button.is_displayed, 'no fullscreen button in the caption bar')

    button.click()
    shown = wait_fullscreen_screen(page, 'no title in fullscreen', bt.title_shows)
    ctx.note('fullscreen: the window at %dx, at (%d, %d) of a canvas of %r' % (
        shown['factor'], shown['x'], shown['y'], page.canvas_size()))
    check(page.js('return document.activeElement === document.getElementById("game-fullscreen")')
          is False, 'the fullscreen button kept the keys')
    check(button.get_attribute('aria-pressed') == 'true', 'the button does not say it is on')
    leave_with(page, lambda: ActionChains(page.driver).send_keys(Keys.ESCAPE).perform(), 'Esc')
    check(button.get_attribute('aria-pressed') == 'false', 'the button does not say it is off')

    button.click()
    shown = wait_fullscreen_screen(page, 'the button did not enter fullscreen again',
                                   bt.title_shows)
    press_shown(page, shown, *input_test.cap_centre(caps, 'ENTER'))
    wait_fullscreen_screen(page, 'ENTER pressed in fullscreen did not start the stage',
                           input_test.STAGE_1)
    # The banner goes and the stage's first view stays until a key.
    wait_fullscreen_screen(page, 'the stage did not begin', lambda s: 'STAGE' not in s['row1'])
    leave_with(page, button.click, 'the button')


TESTS = [test_fullscreen]

if __name__ == '__main__':
    sys.exit(bt.main(TESTS))
