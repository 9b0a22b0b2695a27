#!/usr/bin/python3
"""Fullscreen in headless chromium: the frame's button shows the game's
frame fullscreen, the canvas fills the screen with the window's picture at a
whole factor, centred, black around it; a press on a drawn key goes through
that factor; Esc and the button give the window back as it was. On a phone the
touch keys' button takes the keys fullscreen with the frame, and they play.

  fullscreen_test.py --site SITE --canvas-text CANVAS_TEXT --serve SERVE_PY [--only NAME]

Runs from a native build folder, as browser_test.py, whose runner it shares.
"""
import base64
import functools
import sys

import browser_test as bt
from browser_test import Failure, check
import input_test
import page_test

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
    return page.canvas_rgb()[2]


def wait_fullscreen_screen(page, message, test, window=WINDOW, placed=None, least=2):
    """Waits until the fullscreen canvas, where `placed` wants it (by default
    over the whole viewport), shows the picture of a window of `window` pixels
    at a whole factor of at least `least`, in exact blocks with black around,
    and `test` holds for what it reads."""
    last = {}
    placed = placed or (lambda: fullscreen(page) and canvas_fills_viewport(page))

    def shows():
        nonlocal last
        if not placed():
            return False
        shown = shown_picture(page, window)
        last = dict(shown, rgb=None)
        if shown['factor'] < least or shown['uneven'] or shown['lit']:
            return False
        last.update(page.read_picture(window[0], window[1], base64.b64decode(shown['rgb'])))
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


# The touch keys' part of the page in fullscreen: which element is
# fullscreen, what it holds, and where the canvas and the keys are.
PAD_LAYOUT = """
function box(element) {
  var r = element.getBoundingClientRect();
  return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
          height: r.height};
}
var canvas = document.getElementById('game-canvas'), full = document.fullscreenElement;
var ratio = window.devicePixelRatio || 1;
return {
  viewport: [document.documentElement.clientWidth, innerHeight],
  holds: !!full && ['game-canvas', 'pad-arrows', 'pad-enter', 'pad-fullscreen'].every(
      function(id) { return full.contains(document.getElementById(id)); }),
  canvas: box(canvas),
  // The canvas has a pixel for each device pixel of its box.
  sharp: Math.abs(canvas.width - canvas.getBoundingClientRect().width * ratio) <= 1 &&
         Math.abs(canvas.height - canvas.getBoundingClientRect().height * ratio) <= 1,
  keys: Array.from(document.querySelectorAll('.pad button')).map(function(b) {
    var s = box(b); s.name = b.getAttribute('aria-label'); return s; }),
};"""


def check_pad_fullscreen(layout):
    """The keys and the canvas are whole on the screen, the keys beside the
    canvas (arrows left) on a screen held sideways and below it on one held
    upright; each key takes a finger."""
    viewport, canvas = layout['viewport'], layout['canvas']
    where = repr(layout)
    check(layout['holds'], 'the fullscreen element does not hold the canvas and the keys: ' + where)
    check(page_test.inside(canvas, viewport), 'the canvas is cut off: ' + where)
    check(layout['sharp'], 'the canvas is not one pixel per device pixel: ' + where)
    check(sorted(k['name'] for k in layout['keys']) ==
          ['Down', 'Enter', 'Fullscreen', 'Left', 'Right', 'Up'], 'keys: ' + where)
    for key in layout['keys']:
        check(key['width'] >= 48 and key['height'] >= 48, 'a touch key is too small: %r' % key)
        check(page_test.inside(key, viewport), 'a touch key is off the screen: %r' % key)
        if viewport[0] > viewport[1]:
            check(key['right'] <= canvas['left'] or key['left'] >= canvas['right'],
                  'a touch key is not beside the canvas: %r, %s' % (key, where))
        else:
            check(key['top'] >= canvas['bottom'],
                  'a touch key is not below the canvas: %r, %s' % (key, where))
    arrows = [k for k in layout['keys'] if k['name'] in ('Down', 'Left', 'Right', 'Up')]
    enter = [k for k in layout['keys'] if k['name'] == 'Enter'][0]
    check(max(k['right'] for k in arrows) <= enter['left'],
          'the arrows are not left of Enter: ' + where)


def test_touch_keys_fullscreen(ctx):
    """On a phone held sideways the touch keys' own button takes the game's
    area fullscreen: the keys beside the canvas, whole and large enough, the
    canvas showing the window at a whole factor; a touch key turns the player
    there; turned upright the keys go below; the button gives the page back as
    it was."""
    page = ctx.page(autoplay=True)
    page_test.emulate(page, 844, 390, 3, True)
    page.open(ctx.url + '?settings=0,1')
    page.wait_screen('no title on the canvas', bt.title_shows)
    window = page.canvas_size()
    button = page.driver.find_element(By.ID, 'pad-fullscreen')
    page.wait(button.is_displayed, 'no fullscreen button with the touch keys')
    page.settled(0.3)
    before = page.js(page_test.LAYOUT)
    page_test.check_layout('phone landscape', True, before)

    page_test.touch(page, '#pad-fullscreen')
    last = {}

    def placed():
        nonlocal last
        last = page.js(PAD_LAYOUT)
        return last['holds'] and last['sharp']
    shown = wait_fullscreen_screen(page, 'no title in fullscreen with the touch keys',
                                   bt.title_shows, window, placed, least=1)
    check_pad_fullscreen(last)
    check(button.get_attribute('aria-pressed') == 'true', 'the button does not say it is on')
    ctx.note('touch keys fullscreen: the window at %dx, at (%d, %d) of a canvas of %r' % (
        shown['factor'], shown['x'], shown['y'], page.canvas_size()))

    page_test.touch_key(page, 'Enter', 0.15)
    wait_fullscreen_screen(page, 'Enter did not start the stage in fullscreen',
                           input_test.STAGE_1, window, placed, least=1)
    wait_fullscreen_screen(page, 'the stage did not begin', lambda s: 'STAGE' not in s['row1'],
                           window, placed, least=1)
    page.settled(0.3)
    page.tap(None, press=functools.partial(page_test.touch_key, page, 'ArrowRight'))
    wait_fullscreen_screen(page, 'the right arrow did not turn the player in fullscreen',
                           input_test.TURNED_RIGHT, window, placed, least=1)
    check_pad_fullscreen(page.js(PAD_LAYOUT))

    # Turned upright and back, the keys go below the canvas and beside it
    # again, the canvas taking what they leave.
    for turn in [(390, 844), (844, 390)]:
        page_test.emulate(page, *turn, 3, True)
        wait_fullscreen_screen(page, 'the turned screen does not show the view at %r' % (turn,),
                               input_test.TURNED_RIGHT, window,
                               lambda: placed() and last['viewport'] == list(turn), least=1)
        check_pad_fullscreen(last)
        ctx.note('turned to %r: a canvas of %r' % (turn, page.canvas_size()))

    page_test.touch(page, '#pad-fullscreen')
    page.wait(lambda: not page.js('return document.fullscreenElement') and
              page.canvas_size() == window,
              'the button did not give the window back: %r' % (page.canvas_size(),))
    page.wait_screen('the window does not show the turned view', input_test.TURNED_RIGHT)
    after = {}

    def as_before():
        nonlocal after
        after = page.js(page_test.LAYOUT)
        return after == before
    page.wait(as_before, 'the page did not come back as it was: %r, not %r' % (after, before))
    check(button.get_attribute('aria-pressed') == 'false', 'the button does not say it is off')


TESTS = [test_fullscreen, test_touch_keys_fullscreen]

if __name__ == '__main__':
    sys.exit(bt.main(TESTS))
