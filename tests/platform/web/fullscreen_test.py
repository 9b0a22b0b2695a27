#!/usr/bin/python3
"""Fullscreen in headless chromium: the frame's button shows the game's
frame fullscreen, the canvas fills the screen with the window's picture at a
whole factor, centred, black around it; a press on a drawn key goes through
that factor; Esc and the button give the window back as it was. On a phone the
touch keys' button takes the keys fullscreen with the frame, and they play;
where the whole factor beside them would show the window smaller than the page
does, the page fits the window's own canvas to the frame instead.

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


def wait_fullscreen_screen(page, message, test, window=WINDOW, placed=None, least=2, dots=()):
    """Waits until the fullscreen canvas, where `placed` wants it (by default
    over the whole viewport), shows the picture of a window of `window` pixels
    at a whole factor of at least `least`, in exact blocks with black around,
    and `test` holds for what it reads (with the map's `dots`)."""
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
        last.update(page.read_picture(window[0], window[1], base64.b64decode(shown['rgb']),
                                      *dots))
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
# fullscreen, what it holds, and where the frame, the canvas and the keys are.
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
  frame: box(document.getElementById('game-frame')),
  canvas: box(canvas), size: [canvas.width, canvas.height],
  // The canvas has a pixel for each device pixel of its box: the game shows
  // its picture on it at a whole factor.
  sharp: Math.abs(canvas.width - canvas.getBoundingClientRect().width * ratio) <= 1 &&
         Math.abs(canvas.height - canvas.getBoundingClientRect().height * ratio) <= 1,
  fitted: document.documentElement.classList.contains('fullscreen-fit'),
  rendering: getComputedStyle(canvas).imageRendering,
  keys: Array.from(document.querySelectorAll('.pad button')).map(function(b) {
    var s = box(b); s.name = b.getAttribute('aria-label'); return s; }),
};"""


def picture_box(layout, shown, window):
    """Where the window's picture lies on the screen, in CSS pixels: the part
    of the canvas that `shown` (shown_picture's reading) says it covers."""
    canvas, size = layout['canvas'], layout['size']
    sx, sy = canvas['width'] / size[0], canvas['height'] / size[1]
    left, top = canvas['left'] + shown['x'] * sx, canvas['top'] + shown['y'] * sy
    width, height = shown['factor'] * window[0] * sx, shown['factor'] * window[1] * sy
    return {'left': left, 'top': top, 'right': left + width, 'bottom': top + height,
            'width': width, 'height': height}


def check_pad_fullscreen(layout, shown, window, before):
    """The keys and the window's picture are whole on the screen, the keys
    beside the canvas (arrows left) on a screen held sideways and below it on
    one held upright; each key takes a finger. The picture is never smaller
    than the page showed it outside fullscreen (`before`, page_test's
    layout): at a whole factor of device pixels, or fitted by the page to all
    the frame's room, centred, its pixels never smoothed."""
    viewport, canvas, frame = layout['viewport'], layout['canvas'], layout['frame']
    picture = picture_box(layout, shown, window)
    where = '%r, the picture at %r, before %r' % (layout, picture, before)
    check(layout['holds'], 'the fullscreen element does not hold the canvas and the keys: ' + where)
    check(page_test.inside(canvas, viewport) and page_test.inside(picture, viewport),
          'the picture is cut off: ' + where)
    check(layout['rendering'] == 'pixelated', 'the picture is smoothed: ' + where)
    check(picture['width'] >= before['canvas']['width'] - 0.5 and
          picture['height'] >= before['canvas']['height'] - 0.5,
          'fullscreen shows the picture smaller than the page did: ' + where)
    if layout['fitted']:
        check(list(layout['size']) == list(window), 'the page fitted another canvas: ' + where)
        check(min(frame['width'] - picture['width'], frame['height'] - picture['height']) <= 1,
              'the fitted picture could be larger: ' + where)
        check(abs(picture['left'] + picture['right'] - frame['left'] - frame['right']) <= 2 and
              abs(picture['top'] + picture['bottom'] - frame['top'] - frame['bottom']) <= 2,
              'the fitted picture is not centred: ' + where)
    else:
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


# A phone held sideways and upright: CSS width and height, pixel ratio, touch.
LANDSCAPE = (844, 390, 3, True)
PORTRAIT = (390, 844, 3, True)

# What is pressed in fullscreen on each, in turn: a touch key (its data-key)
# or a key of the device drawn in the window (its cap), and what it shows.
PRESSES = {
    LANDSCAPE: [('touch key', 'Enter', input_test.STAGE_1, ()),
                ('drawn key', '6', input_test.TURNED_RIGHT, ())],
    PORTRAIT: [('touch key', 'ArrowUp', input_test.STEPPED, input_test.STEP_DOTS),
               ('drawn key', '2', input_test.STEPPED_BACK, input_test.STEP_DOTS)],
}
# The touch key standing for a drawn key where the window shows no device.
DRAWN_AS_TOUCH = {'6': 'ArrowRight', '2': 'ArrowDown'}

# The game's two windows: settings, and whether the device's keys are drawn.
WINDOWS = [('the small window', '?settings=0,1', False),
           ('the large window', '?settings=1,1', True)]


def pad_shown(page, message, test, window, screen, dots=()):
    """Waits until the game's area is fullscreen on `screen` (LANDSCAPE's
    kind), its canvas one pixel per device pixel or the window's own canvas
    fitted by the page, and shows the picture of a window of `window` pixels
    for which `test` holds; returns what it read and PAD_LAYOUT's layout."""
    layout = {}

    def placed():
        layout.clear()
        layout.update(page.js(PAD_LAYOUT))
        return layout['holds'] and layout['viewport'] == list(screen[:2]) and (
            list(layout['size']) == list(window) if layout['fitted'] else layout['sharp'])
    shown = wait_fullscreen_screen(page, message, test, window, placed, least=1, dots=dots)
    return shown, layout


def page_layout(page, screen):
    """On a `screen` of LANDSCAPE's kind, the page as fitted outside
    fullscreen (page_test's layout), once it has fitted."""
    page_test.emulate(page, *screen)
    last = {}

    def fitted():
        nonlocal last
        last = page.js(page_test.LAYOUT)
        try:
            page_test.check_layout('phone %r' % (screen,), True, last)
            return last['viewport'] == list(screen[:2])
        except Failure:
            return False
    page.wait(fitted, 'the page never fitted %r: %r' % (screen, last), timeout=10)
    page.settled(0.3)
    return page.js(page_test.LAYOUT)


def test_touch_keys_fullscreen(ctx):
    """On a phone the touch keys' own button takes the game's area fullscreen,
    in both windows: the keys beside the canvas held sideways and below it
    held upright, whole and large enough, and the window's picture at least as
    large as the page showed it (where the whole factor of device pixels
    beside the keys is too small, the page fits the window itself); touch
    keys and the drawn keys play there, held sideways and, turned, upright;
    turned back, the button gives the page back as it was."""
    caps = input_test.read_caps()
    for name, settings, drawn in WINDOWS:
        page = ctx.page(autoplay=True)
        page_test.emulate(page, *LANDSCAPE)
        page.open(ctx.url + settings)
        page.wait_screen('no title on the canvas in %s' % name, bt.title_shows)
        window = page.canvas_size()
        before = {screen: page_layout(page, screen) for screen in (PORTRAIT, LANDSCAPE)}
        button = page.driver.find_element(By.ID, 'pad-fullscreen')
        page.wait(button.is_displayed, 'no fullscreen button with the touch keys')

        page_test.touch(page, '#pad-fullscreen')

        def pressed(kind, key, screen, seconds):
            """A finger on `key` where fullscreen shows it, for `seconds`."""
            shown = pad_shown(page, 'fullscreen does not show %s on %r' % (name, screen),
                              lambda s: True, window, screen)[0]
            if kind == 'drawn key' and drawn:
                f = shown['factor']
                x, y = input_test.cap_centre(caps, key)
                return lambda: input_test.press_at(page, 'touch', shown['x'] + x * f + f // 2,
                                                   shown['y'] + y * f + f // 2, seconds)
            return functools.partial(page_test.touch_key, page, DRAWN_AS_TOUCH.get(key, key),
                                     seconds)

        for screen in (LANDSCAPE, PORTRAIT):
            page_test.emulate(page, *screen)
            shown, last = pad_shown(page, 'fullscreen does not show %s on %r' % (name, screen),
                                    lambda s: True, window, screen)
            check_pad_fullscreen(last, shown, window, before[screen])
            check(button.get_attribute('aria-pressed') == 'true',
                  'the button does not say it is on')
            ctx.note('%s fullscreen on %r: %s, the picture %r CSS pixels wide, %r outside' % (
                name, screen[:2], 'fitted by the page' if last['fitted'] else
                'at %dx of device pixels' % shown['factor'],
                round(picture_box(last, shown, window)['width'], 1),
                before[screen]['canvas']['width']))
            for kind, key, shows, dots in PRESSES[screen]:
                what = 'a %s on %s on %r in %s' % (kind, key, screen, name)
                if shows is input_test.STAGE_1:
                    pressed(kind, key, screen, 0.15)()  # the title does not beep
                else:
                    page.tap(None, press=pressed(kind, key, screen, 0.03))
                pad_shown(page, '%s did not play' % what, shows, window, screen, dots)
                if shows is input_test.STAGE_1:
                    pad_shown(page, 'the stage did not begin', lambda s: 'STAGE' not in s['row1'],
                              window, screen)
                    page.settled(0.3)
            shown, last = pad_shown(page, 'fullscreen does not show %s on %r' % (name, screen),
                                    lambda s: True, window, screen)
            check_pad_fullscreen(last, shown, window, before[screen])

        # Turned back, the picture takes the room beside the keys again.
        page_test.emulate(page, *LANDSCAPE)
        shown, last = pad_shown(page, 'turned back, fullscreen does not show the step',
                                input_test.STEPPED_BACK, window, LANDSCAPE, input_test.STEP_DOTS)
        check_pad_fullscreen(last, shown, window, before[LANDSCAPE])

        page_test.touch(page, '#pad-fullscreen')
        page.wait(lambda: not page.js('return document.fullscreenElement') and
                  page.canvas_size() == window,
                  'the button did not give the window back: %r' % (page.canvas_size(),))
        page.wait_screen('the window does not show the step', input_test.STEPPED_BACK,
                         *input_test.STEP_DOTS)
        after = {}

        def as_before():
            nonlocal after
            after = page.js(page_test.LAYOUT)
            return after == before[LANDSCAPE]
        page.wait(as_before, 'the page did not come back as it was: %r, not %r' % (
            after, before[LANDSCAPE]))
        check(button.get_attribute('aria-pressed') == 'false', 'the button does not say it is off')


# A large touch screen, whose frame beside the keys holds the small window
# twice over in device pixels: as large as the page shows it.
LARGE_TOUCH_SCREEN = (1600, 1000, 2, True)


def test_touch_keys_fullscreen_whole_factor(ctx):
    """Where the whole factor of device pixels beside the touch keys shows the
    window at least as large as the page does, fullscreen with the keys keeps
    the game's exact blocks of device pixels."""
    page = ctx.page(autoplay=True)
    page_test.emulate(page, *LARGE_TOUCH_SCREEN)
    page.open(ctx.url + '?settings=0,1')
    page.wait_screen('no title on the canvas', bt.title_shows)
    window = page.canvas_size()
    before = page_layout(page, LARGE_TOUCH_SCREEN)
    page_test.touch(page, '#pad-fullscreen')
    shown, layout = pad_shown(page, 'no title in fullscreen', bt.title_shows, window,
                              LARGE_TOUCH_SCREEN)
    check(not layout['fitted'] and shown['factor'] == 2,
          'not the whole factor of device pixels: %r, %r' % (shown, layout))
    check_pad_fullscreen(layout, shown, window, before)


TESTS = [test_fullscreen, test_touch_keys_fullscreen, test_touch_keys_fullscreen_whole_factor]

if __name__ == '__main__':
    sys.exit(bt.main(TESTS))
