#!/usr/bin/python3
"""The page's pointers and gamepads in headless chromium: mouse and touch
presses on the device's keys drawn on the canvas, and a scripted gamepad.

  input_test.py --site SITE --canvas-text CANVAS_TEXT --serve SERVE_PY [--only NAME]

Runs from a native build folder (res/ there: the glyphs for canvas_text and
res/keys.txt, the caps' rectangles). Shares browser_test.py's page driver and
runner; exits 77 when SITE has not been built.
"""
import sys
import time

import browser_test as bt
from browser_test import check

from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput

# The large window shows the whole device, with its keys, at zoom 1.
LARGE = '?settings=1,1,1'

STAGE_1 = lambda s: s['row1'].strip() == 'STAGE 1'
TURNED_RIGHT = lambda s: s['view0'] == '135 254 254 254 254 254 135 135'
STEPPED = lambda s: s['dot 70,30'] == 1 and s['dot 69,30'] == 0
STEPPED_BACK = lambda s: s['dot 69,30'] == 1 and s['dot 70,30'] == 0
STEP_DOTS = ((70, 30), (69, 30))


def read_caps(path='res/keys.txt'):
    """The key map the page's program reads: name -> (x, y, w, h)."""
    caps = {}
    with open(path) as keys:
        for line in keys:
            words = line.split('#')[0].split()
            if len(words) == 5:
                caps[words[0]] = tuple(int(n) for n in words[1:])
    check({'ENTER', '8', '2', '6', 'LEFT'} <= set(caps), 'caps missing from %s' % path)
    return caps


def viewport_point(page, x, y):
    """Canvas pixel (x, y) as a viewport point, through the canvas's CSS size."""
    return page.js("""
        var c = document.getElementById('game-canvas'), r = c.getBoundingClientRect();
        return [Math.round(r.left + (arguments[0] + 0.5) * r.width / c.width),
                Math.round(r.top + (arguments[1] + 0.5) * r.height / c.height)];""", x, y)


def cap_centre(caps, name):
    x, y, w, h = caps[name]
    return x + w // 2, y + h // 2


def pointer(page, kind):
    """An action chain of one pointer, a mouse or a finger."""
    if kind == 'touch':
        return ActionBuilder(page.driver, mouse=PointerInput(interaction.POINTER_TOUCH, 'finger'))
    return ActionBuilder(page.driver)


def press_at(page, kind, x, y, seconds=0.03):
    """A pointer of `kind` goes down on canvas pixel (x, y), stays, goes up."""
    vx, vy = viewport_point(page, x, y)
    actions = pointer(page, kind)
    actions.pointer_action.move_to_location(vx, vy).pointer_down().pause(seconds).pointer_up()
    actions.perform()


def beeps_stop(page, message):
    """A key that is no longer held beeps at most once more (the turn under
    way); a key still held would turn the player again and again."""
    time.sleep(0.3)
    held = page.beeps()
    time.sleep(2)
    check(page.beeps() <= held + 1, message)


def start_stage_1(page, press, what):
    """From the title, `press` (Enter held for a moment; the title does not
    beep) starts stage 1; waits for the stage's first view."""
    press()
    bt.wait_stage(page, 1, '%s did not start stage 1' % what)


def test_pointer_keys(ctx):
    """Mouse and touch presses on the drawn keys play, on a canvas at its own
    size and on one the page shows smaller; a key held by the mouse lets go when
    the button is released beside the canvas."""
    caps = read_caps()

    def tap_cap(page, kind, name):
        page.tap(None, press=lambda: press_at(page, kind, *cap_centre(caps, name)),
                 what='a %s press on %s' % (kind, name))

    page = ctx.page(autoplay=True)
    page.open(ctx.url + LARGE)
    page.wait_screen('no title on the canvas', bt.title_shows)
    check(page.canvas_size() == (1280, 560), 'large client %r' % (page.canvas_size(),))
    start_stage_1(page, lambda: press_at(page, 'mouse', *cap_centre(caps, 'ENTER'), 0.15),
                  'a mouse press on ENTER')
    # Shown at 3/4 of its pixels, the canvas's keys still press where drawn.
    page.js('var c = document.getElementById("game-canvas");'
            'c.style.width = "960px"; c.style.height = "420px";')
    check(page.js('return document.getElementById("game-canvas")'
                  '.getBoundingClientRect().width') == 960, 'the canvas was not scaled')
    for kind, name, shown, dots in [('mouse', '6', TURNED_RIGHT, ()),
                                    ('touch', '8', STEPPED, STEP_DOTS),
                                    ('touch', '2', STEPPED_BACK, STEP_DOTS),
                                    ('mouse', '8', STEPPED, STEP_DOTS)]:
        tap_cap(page, kind, name)
        page.wait_screen('a %s press on %s did not move the player' % (kind, name), shown, *dots)
    check(page.js('return window.scrollY') == 0, 'the presses scrolled the page')

    # The mouse holds LEFT (the turn repeats), leaves the canvas with the
    # button down and is released there, all in one chain: the driver lets go
    # of a held button between chains.
    before = page.beeps()
    start = viewport_point(page, *cap_centre(caps, 'LEFT'))
    outside = page.js('var r = document.getElementById("game-canvas").getBoundingClientRect();'
                      'return [Math.round(r.right + 40), Math.round(r.top + 10)];')
    actions = pointer(page, 'mouse')
    actions.pointer_action.move_to_location(*start).pointer_down().pause(1.5) \
        .move_to_location(*outside).pause(0.1).pointer_up()
    actions.perform()
    check(page.beeps() >= before + 2, 'LEFT held by the mouse did not repeat')
    beeps_stop(page, 'the key still counts after the mouse was released beside the canvas')


# A stand-in for the browser's gamepads: navigator.getGamepads() hands out
# window.testPads, which the test changes as a player's hands would.
PADS = r"""
window.testPads = [];
window.testPad = function(mapping) {
  var buttons = [];
  for (var i = 0; i < 17; ++i) buttons.push({pressed: false, touched: false, value: 0});
  return {id: 'test pad', index: 0, connected: true, mapping: mapping, timestamp: 0,
          axes: [0, 0, 0, 0], buttons: buttons};
};
Object.defineProperty(navigator, 'getGamepads', {configurable: true, value: function() {
  return window.testPads.slice();
}});"""

# Standard buttons.
A, START, DPAD_LEFT, DPAD_RIGHT = 0, 9, 14, 15


def set_button(page, button, down, pad=0):
    page.js('var b = window.testPads[arguments[0]].buttons[arguments[1]];'
            'b.pressed = arguments[2]; b.value = arguments[2] ? 1 : 0;', pad, button, down)


def set_axis(page, axis, value, pad=0):
    page.js('window.testPads[arguments[0]].axes[arguments[1]] = arguments[2];', pad, axis, value)


def held_for(set_down, set_up, seconds=0.04):
    def act():
        set_down()
        time.sleep(seconds)
        set_up()
    return act


def test_gamepad(ctx):
    """A standard pad connected to the page: A starts the stage, the D-pad
    turns, the left stick steps; a pad of another mapping is not read; a held
    button lets go when the page loses the focus and when the pad goes."""
    page = ctx.page(autoplay=True)
    page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': PADS})
    page.open(ctx.url + '?settings=0,1')
    page.wait_screen('no title on the canvas', bt.title_shows)
    page.js('window.testPads.push(window.testPad("standard"));'
            'window.dispatchEvent(new Event("gamepadconnected"));')

    start_stage_1(page, held_for(lambda: set_button(page, A, True),
                                 lambda: set_button(page, A, False), 0.15), 'the A button')
    page.tap(None, press=held_for(lambda: set_button(page, DPAD_RIGHT, True),
                                  lambda: set_button(page, DPAD_RIGHT, False)),
             what='the D-pad\'s right')
    page.wait_screen('the D-pad did not turn the view', TURNED_RIGHT)
    for value, shown in [(-1.0, STEPPED), (0.9, STEPPED_BACK)]:
        page.tap(None, press=held_for(lambda: set_axis(page, 1, value),
                                      lambda: set_axis(page, 1, 0)),
                 what='the stick at %s' % value)
        page.wait_screen('the stick at %s did not step' % value, shown, *STEP_DOTS)

    # A pad the browser cannot map is not read, even beside a standard one.
    page.js('window.testPads.push(window.testPad(""));')
    set_button(page, DPAD_RIGHT, True, pad=1)
    before = page.beeps()
    time.sleep(1.5)
    check(page.beeps() == before, 'a pad of no known mapping turned the player')
    page.js('window.testPads.pop();')

    # Held, then the page loses the focus: the pad counts as released, though
    # the button is still down.
    before = page.beeps()
    set_button(page, DPAD_LEFT, True)
    try:
        page.wait(lambda: page.beeps() >= before + 2, 'a held D-pad button did not repeat')
        page.js('document.hasFocus = function() { return false; };'
                'window.dispatchEvent(new Event("blur"));')
        beeps_stop(page, 'the pad still counts after the page lost the focus')
        # Focused again, the button still held turns again; then the pad is
        # taken away while held.
        page.js('delete document.hasFocus;')
        before = page.beeps()
        page.wait(lambda: page.beeps() >= before + 2, 'the held button did not count again')
        page.js('window.testPads = [];'
                'window.dispatchEvent(new Event("gamepaddisconnected"));')
        beeps_stop(page, 'the pad still counts after it was disconnected')
    finally:
        page.js('window.testPads = [];')


TESTS = [test_pointer_keys, test_gamepad]

if __name__ == '__main__':
    sys.exit(bt.main(TESTS))
