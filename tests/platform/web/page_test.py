#!/usr/bin/python3
"""The page around the game on phones, tablets, slow networks and offline, in
a real headless chromium driven by Selenium.

  page_test.py --site SITE --canvas-text CANVAS_TEXT --serve SERVE_PY [--only NAME]

The same harness as browser_test.py (which see): the window fits each screen,
the touch keys play a stage, a first visit over a slow link from a plain
static host, the offline copy and a new build replacing it, installability,
what the page says when it cannot run, and the keys of a focused control.
Nothing asserts a time; the slow visit prints its time as a note.
"""
import functools
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import browser_test as bt
from browser_test import ActionChains, By, Keys, check, title_shows

HERE = os.path.dirname(os.path.abspath(__file__))
PACK_SITE = os.path.join(HERE, '..', '..', '..', 'platform', 'web', 'pack_site.py')
WORKER_SOURCE = os.path.join(HERE, '..', '..', '..', 'platform', 'web', 'service-worker.js')

# name, CSS width and height, pixel ratio, touch screen
SCREENS = [
    ('phone portrait', 390, 844, 3, True),
    ('phone landscape', 844, 390, 3, True),
    ('tablet', 820, 1180, 2, True),
    ('desktop', 1600, 1000, 1, False),
    ('small desktop window', 700, 420, 1, False),
]


def emulate(page, width, height, ratio, touch):
    page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': touch,
        'screenOrientation': {'type': 'landscapePrimary' if width > height else 'portraitPrimary',
                              'angle': 90 if width > height else 0}})
    page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {
        'enabled': touch, 'maxTouchPoints': 5 if touch else 1})


LAYOUT = """
function box(element) {
  var r = element.getBoundingClientRect();
  return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
          height: r.height, shown: r.width > 0 && r.height > 0};
}
var canvas = document.getElementById('game-canvas');
var style = getComputedStyle(canvas);
return {
  viewport: [document.documentElement.clientWidth, innerHeight],
  canvas: box(canvas), size: [canvas.width, canvas.height], frame: box(document.getElementById('game-frame')),
  arrows: box(document.getElementById('pad-arrows')), enter: box(document.getElementById('pad-enter')),
  keys: Array.from(document.querySelectorAll('.pad [data-key]')).map(function(b) {
    var s = box(b); s.key = b.getAttribute('data-key'); return s; }),
  rendering: style.imageRendering, canvasTouch: style.touchAction,
  padTouch: getComputedStyle(document.getElementById('pad-arrows')).touchAction,
  padSelect: getComputedStyle(document.getElementById('pad-arrows')).userSelect,
};"""


def inside(b, viewport):
    return b['left'] >= 0 and b['top'] >= 0 and b['right'] <= viewport[0] + 0.5 and \
        b['bottom'] <= viewport[1] + 0.5


def check_layout(name, touch, layout):
    viewport = layout['viewport']
    canvas, frame = layout['canvas'], layout['frame']
    width, height = layout['size']
    where = '%s: %r' % (name, layout)
    check(inside(frame, viewport), 'the window is cut off on the %s' % where)
    check(layout['rendering'] == 'pixelated', 'the canvas is smoothed on the %s' % name)
    check(abs(canvas['width'] / canvas['height'] - width / height) < 0.02,
          'the canvas is stretched on the %s' % where)
    scale = canvas['width'] / width
    parts = [frame] + ([layout['arrows'], layout['enter']] if touch else [])
    used = [max(p['right'] for p in parts) - min(p['left'] for p in parts),
            max(p['bottom'] for p in parts) - min(p['top'] for p in parts)]
    if scale < 0.999:
        # Only a fraction fits: the window takes all the room in one direction.
        check(viewport[0] - used[0] <= 30 or viewport[1] - used[1] <= 30,
              'the window could be larger on the %s' % where)
    else:
        check(abs(scale - round(scale)) < 0.01, 'not a whole factor on the %s' % where)
        if not touch:
            check(round(scale) == 1, 'a mouse screen changed the game\'s own size: %s' % where)
    if not touch:
        check(not layout['arrows']['shown'] and not layout['enter']['shown'],
              'touch keys on the %s' % where)
        return
    keys = layout['keys']
    check(sorted(k['key'] for k in keys) ==
          ['ArrowDown', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'Enter'], 'keys %r' % keys)
    for key in keys:
        check(key['width'] >= 48 and key['height'] >= 48, 'a touch key is too small: %r' % key)
        check(inside(key, viewport), 'a touch key is off the %s' % where)
    arrows, enter = layout['arrows'], layout['enter']
    if viewport[0] > viewport[1]:
        check(arrows['right'] <= frame['left'] and enter['left'] >= frame['right'],
              'the keys are not beside the window on the %s' % where)
    else:
        check(arrows['top'] >= frame['bottom'] and enter['top'] >= frame['bottom'],
              'the keys are not below the window on the %s' % where)
    check(layout['canvasTouch'] == 'manipulation' and layout['padTouch'] == 'manipulation' and
          layout['padSelect'] == 'none', 'a touch may zoom or select on the %s' % where)


def test_fits_every_screen(ctx):
    """On phones in both orientations, a tablet and desktop windows the window is
    whole on the screen at the largest size that fits, the touch keys beside it
    on touch screens; turning the phone fits it again."""
    page = ctx.page(autoplay=True)
    emulate(page, *SCREENS[0][1:])
    page.open(ctx.url)
    page.wait_screen('no title', title_shows)
    for name, width, height, ratio, touch in SCREENS:
        emulate(page, width, height, ratio, touch)
        last = {}

        def fitted():
            nonlocal last
            last = page.js(LAYOUT)
            try:
                check_layout(name, touch, last)
                return True
            except bt.Failure:
                return False
        page.wait(fitted, 'never fitted: %r' % last, timeout=10)
        check_layout(name, touch, last)
    # The large window on a phone: still whole, smaller.
    emulate(page, *SCREENS[0][1:])
    page.open(ctx.url + '?settings=1,0')
    page.wait_screen('no title in the large window', title_shows)
    page.wait(lambda: page.canvas_size() == (1280, 560), 'no large window')
    page.wait(lambda: page.js(LAYOUT)['canvas']['width'] < 390, 'the large window was not fitted')
    check_layout('phone with the large window', True, page.js(LAYOUT))


def touch_key(page, key, seconds=0.03):
    """A finger on the touch key for `key` (its data-key) for `seconds`."""
    touch(page, '.pad [data-key="%s"]' % key, seconds)


def touch(page, selector, seconds=0.03):
    """A finger on the middle of the element `selector` for `seconds`."""
    b = page.js('var r = document.querySelector(arguments[0]).getBoundingClientRect();'
                'return [r.left + r.width / 2, r.top + r.height / 2];', selector)
    point = [{'x': b[0], 'y': b[1], 'id': 1}]
    page.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart',
                                                            'touchPoints': point})
    time.sleep(seconds)
    page.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})


PAD_KEYS = {56: 'ArrowUp', 50: 'ArrowDown', 52: 'ArrowLeft', 54: 'ArrowRight'}


def test_touch_keys_play_a_stage(ctx):
    """On a phone the touch keys alone play stage 1 along its shortest route to
    its score; a key held down repeats; a long press selects nothing."""
    page = ctx.page(autoplay=True)
    emulate(page, *SCREENS[0][1:])
    page.open(ctx.url + '?settings=0,1')
    page.wait_screen('no title', title_shows)
    touch_key(page, 'Enter', 0.15)
    bt.wait_stage(page, 1, 'no STAGE 1 banner after a touch on Enter')
    route = subprocess.run([ctx.canvas_text, '--route', '1'], capture_output=True, text=True,
                           check=True).stdout.split()
    for i, vk in enumerate(route):
        page.tap(None, press=functools.partial(touch_key, page, PAD_KEYS[int(vk)]),
                 what='the touch key %s' % PAD_KEYS[int(vk)],
                 goal=bt.goal_shows if i == len(route) - 1 else None)
    s = page.wait_screen('no score after the goal', bt.goal_shows)
    ctx.note('stage 1 by touch scored %s' % s['row2'][11:].strip())
    check(page.js('var b = window.glimtor.beeps; return b[b.length - 1].heard'),
          'the touches did not start the sound')

    bt.wait_stage(page, 2, 'no STAGE 2 banner')
    before = page.beeps()
    touch_key(page, 'ArrowLeft', 1.5)  # held: the game turns again and again
    check(page.beeps() >= before + 2, 'a held touch key did not repeat')
    page.settled()
    held = page.beeps()
    time.sleep(1)
    check(page.beeps() == held, 'a touch key still counts after the finger left it')
    check(page.js('return String(getSelection())') == '', 'the long press selected text')


def test_slow_first_visit(ctx):
    """A first visit from a plain static host over a slow mobile link (150 ms,
    1.6 Mbit/s) on a 4x slower processor: the files come compressed, the
    progress bar shows the download's real progress, and the title comes."""
    host = bt.SlowHost(ctx.site)
    try:
        page = ctx.page(autoplay=True)
        seconds, log = bt.slow_first_visit(page, host)
        total = sum(os.path.getsize(os.path.join(ctx.site, name)) for name in os.listdir(ctx.site)
                    if not name.endswith('.gz'))
        ctx.note('first visit on the slow link: the title after %.1f s, %d of the site\'s %d '
                 'bytes sent' % (seconds, host.sent, total))
        check(host.sent < total / 4, 'the files were not sent compressed: %d bytes' % host.sent)
        # The download (by the service worker, before the page's one reload)
        # fills the bar step by step as the bytes come.
        first = [m for v, m in log if v is not None and m > 1][:1]
        steps = [v / m for v, m in log if v is not None and [m] == first]
        check(len(steps) >= 3 and steps == sorted(steps) and steps[-1] == 1 and steps[0] < 0.5,
              'no real progress: %r' % log)
    finally:
        host.stop()


def free_port():
    """A free port for a server that stops and starts again on it. It lies
    below the range the system hands out for port 0, so that no server,
    driver or browser of a test running beside this one is given it while
    the server is down."""
    try:
        with open('/proc/sys/net/ipv4/ip_local_port_range') as f:
            handed_out = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        handed_out = 32768
    first = max(1024, handed_out - 10000)
    for port in random.sample(range(first, handed_out), min(100, max(0, handed_out - first))):
        with socket.socket() as s:
            try:
                s.bind(('127.0.0.1', port))
            except OSError:
                continue
            return port
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def copy_site(ctx):
    folder = tempfile.mkdtemp(prefix='glimtor-site-')
    ctx.cleanups.append(lambda: shutil.rmtree(folder, ignore_errors=True))
    site = os.path.join(folder, 'site')
    shutil.copytree(ctx.site, site)
    return site


def build_of(site):
    with open(os.path.join(site, 'build.js')) as f:
        text = f.read()
    return text.split('"version": "')[1].split('"')[0]


def cache_keys(page):
    return page.driver.execute_async_script(
        'var done = arguments[0]; caches.keys().then(done, function() { done(null); });')


def test_server_compresses(ctx):
    """serve.py (./play.sh --web) sends a file that has a gzip copy compressed
    to a browser that takes gzip, and as it is to one that does not."""
    import gzip
    import urllib.request
    with open(os.path.join(ctx.site, 'morvex-glimtor.data'), 'rb') as f:
        data = f.read()
    for encoding in ['gzip, deflate, br', '']:
        request = urllib.request.Request(ctx.url + 'morvex-glimtor.data',
                                         headers={'Accept-Encoding': encoding})
        with urllib.request.urlopen(request, timeout=30) as answer:
            body = answer.read()
            sent = answer.headers.get('Content-Encoding')
            check(answer.headers.get('Content-Type') == 'application/octet-stream' and
                  answer.headers.get('Cross-Origin-Embedder-Policy') == 'require-corp',
                  'headers %r' % dict(answer.headers))
        if encoding:
            check(sent == 'gzip' and len(body) < len(data) / 10 and gzip.decompress(body) == data,
                  'not sent compressed: %r, %d bytes' % (sent, len(body)))
        else:
            check(sent is None and body == data, 'a browser without gzip got %r' % sent)


def worker_state(page):
    return page.driver.execute_async_script("""
        var done = arguments[0];
        navigator.serviceWorker.getRegistration().then(function(r) {
          done({active: !!(r && r.active), waiting: !!(r && r.waiting),
                installing: !!(r && r.installing)});
        });""")


def reload(page):
    """Reloads the page as its reload button does (chromedriver's own refresh
    finds an older page after the isolated page replaced the first one)."""
    page.js('window.oldPage = true; setTimeout(function() { location.reload(); }, 0);')
    page.wait(lambda: page.js('return !window.oldPage && document.readyState === "complete"'),
              'the page did not reload')


def test_offline_and_new_build(ctx):
    """After a first visit the game starts with its server gone; a new build on
    the server replaces the kept copy on the next starts."""
    site = copy_site(ctx)
    port = free_port()
    server = bt.Server(ctx.serve, site, isolation=False, port=port)
    page = ctx.page(autoplay=True)
    try:
        page.open(server.url)
        page.wait_screen('no title', title_shows)
        first = build_of(site)
        check(cache_keys(page) == ['morvex-glimtor-' + first], 'kept: %r' % cache_keys(page))
        server.stop()
        reload(page)
        page.wait(lambda: page.js('return !!(window.glimtor && window.glimtor.presents > 0)'),
                  'offline, the page never presented anything')
        page.wait_screen('no title offline', title_shows)
        page.hold(Keys.RETURN)
        page.wait_screen('no STAGE 1 offline', lambda s: s['row1'].strip() == 'STAGE 1')

        # A new build: another page.css, packed again.
        with open(os.path.join(site, 'page.css'), 'a') as f:
            f.write('\n/* new build */\n')
        subprocess.run([sys.executable, PACK_SITE, site, WORKER_SOURCE], check=True,
                       capture_output=True)
        second = build_of(site)
        check(second != first, 'the build kept its version')
        server = bt.Server(ctx.serve, site, isolation=False, port=port)
        reload(page)  # the browser finds the new worker, which downloads the build
        page.wait(lambda: cache_keys(page) == ['morvex-glimtor-' + second],
                  'the new build did not replace the old: %r, worker %r' % (
                      cache_keys(page), worker_state(page)))
        # The game that was running goes on; the next start is the new build's.
        page.wait_screen('the running game stopped', title_shows)
        reload(page)
        page.wait_screen('no title after the new build', title_shows)
        css = page.driver.execute_async_script(
            'var done = arguments[0]; fetch("page.css").then(function(r) { return r.text(); })'
            '.then(done);')
        check('new build' in css, 'the page still uses the old build\'s files')
    finally:
        server.stop()


def test_installable(ctx):
    """Chromium finds the page installable as an app: manifest, icons, worker."""
    page = ctx.page(autoplay=True)
    page.open(ctx.url)
    page.wait_screen('no title', title_shows)
    page.wait(lambda: page.js('return !!navigator.serviceWorker.controller'), 'no service worker')
    errors = []

    def installable():
        nonlocal errors
        errors = page.driver.execute_cdp_cmd('Page.getInstallabilityErrors', {})
        return errors.get('installabilityErrors') == []
    page.wait(installable, 'not installable: %r' % errors, timeout=20)
    manifest = page.driver.execute_cdp_cmd('Page.getAppManifest', {})
    check(manifest.get('errors') == [], 'manifest errors: %r' % manifest.get('errors'))


NOT_ISOLATED = "Object.defineProperty(window, 'crossOriginIsolated', {get: function() { return false; }});"
NO_SHARED_MEMORY = 'delete window.SharedArrayBuffer;'
REFUSED = """WebAssembly.instantiate = function() {
  return Promise.reject(new WebAssembly.LinkError('refused by the test'));
};"""
# The browser lets the program start no more threads than its first ones.
NO_MORE_THREADS = """(function() {
  var Real = window.Worker, made = 0;
  window.Worker = function(url, options) {
    if (++made > 5) throw new Error('no more threads, by the test');
    return new Real(url, options);
  };
})();"""


def remove(*names):
    def change(site):
        for name in names:
            os.remove(os.path.join(site, name))
    return change


def damage(name):
    def change(site):
        path = os.path.join(site, name)
        with open(path, 'r+b') as f:
            f.seek(os.path.getsize(path) // 2)
            byte = f.read(1)
            f.seek(-1, 1)
            f.write(bytes([byte[0] ^ 0xff]))
        os.remove(path + '.gz')  # the server sends the damaged file itself
    return change


# what fails, how (a change to a copy of the site, a script in the page), the
# server's isolation headers, and what the page must say
FAILURES = [
    ('not isolated after the reload', None, NOT_ISOLATED, False, 'did not isolate the page'),
    ('no shared memory', None, NO_SHARED_MEMORY, True, 'SharedArrayBuffer'),
    ('data missing', remove('morvex-glimtor.data', 'morvex-glimtor.data.gz'), None, True,
     'missing on the server (morvex-glimtor.data)'),
    ('wasm missing, plain host', remove('morvex-glimtor.wasm', 'morvex-glimtor.wasm.gz'), None,
     False, 'missing on the server (morvex-glimtor.wasm)'),
    ('data damaged', damage('morvex-glimtor.data'), None, True,
     'arrived damaged (morvex-glimtor.data)'),
    ('program refused', None, REFUSED, True, 'could not start the game\'s program'),
    ('program stops', None, NO_MORE_THREADS, True, 'stopped on an internal fault'),
]


def test_failures_say_so(ctx):
    """Each way the page cannot run ends in a short message in the frame that
    says what is wrong and what to do, with a button to reload; never an
    endless "Loading" nor the runtime's own text."""
    ctx.allow_console_errors()
    for name, change, script, isolation, expected in FAILURES:
        site = ctx.site
        if change:
            site = copy_site(ctx)
            change(site)
        server = bt.Server(ctx.serve, site, isolation=isolation)
        try:
            page = ctx.page(autoplay=True)
            if script:
                page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                            {'source': script})
            page.driver.get(server.url)
            page.wait(lambda: page.js('return !!window.glimtorFailure'),
                      '%s: no message; the frame says %r' % (name, page.js(
                          'return document.getElementById("game-frame").innerText')))
            error = page.driver.find_element(By.ID, 'game-error')
            text = error.text
            check(error.is_displayed() and expected in text, '%s: the page says %r' % (name, text))
            check('Reload' in text and 'Aborted' not in text and 'RuntimeError' not in text,
                  '%s: %r' % (name, text))
            frame = page.js('var f = document.getElementById("game-frame").getBoundingClientRect(),'
                            ' e = document.getElementById("game-error").getBoundingClientRect();'
                            'return e.top >= f.top && e.bottom <= f.bottom;')
            check(frame, '%s: the message is not in the frame' % name)
            check('Loading' not in page.js('return document.getElementById("game-status")'
                                           '.textContent'), '%s: still loading' % name)
        finally:
            server.stop()


def test_focused_control_keys(ctx):
    """A focused control of the page gets its own keys, not the game; the touch
    keys can be shown anywhere and work with a mouse; the canvas is labelled."""
    page = ctx.page(autoplay=True)
    page.open(ctx.url + '?settings=0,1')
    page.wait_screen('no title', title_shows)
    check(page.js('var c = document.getElementById("game-canvas");'
                  'return c.getAttribute("role") === "img" && !!c.getAttribute("aria-label");'),
          'the canvas has no role or label')
    check(page.js('return document.documentElement.lang') == 'en', 'the page\'s language')
    page.js('window.notReloaded = true; document.getElementById("setting-pad").focus();')
    ActionChains(page.driver).send_keys(Keys.ARROW_DOWN).perform()
    page.wait(lambda: page.js('return document.getElementById("setting-pad").value') == 'on',
              'the arrow did not reach the focused control')
    check(page.js('return document.documentElement.classList.contains("pad-on")'),
          'choosing the touch keys did not show them')
    page.hold(Keys.RETURN)
    time.sleep(1)
    check(title_shows(page.screen()), 'Enter on the focused control started the game')
    check(page.js('return window.notReloaded === true'), 'the touch keys\' choice restarted the game')
    check(page.js('return localStorage.getItem("glimtor-pad")') == 'on', 'the choice was not kept')

    # The touch keys with a mouse; then, the control left, the keys are the game's.
    ActionChains(page.driver).click(page.driver.find_element(
        By.CSS_SELECTOR, '.pad [data-key="Enter"]')).perform()
    page.wait_screen('no STAGE 1 after a click on the Enter key',
                     lambda s: s['row1'].strip() == 'STAGE 1')
    page.settled(0.3)
    page.tap(Keys.ARROW_RIGHT)
    page.wait_screen('the arrow did not reach the game',
                     lambda s: s['view0'] == '135 254 254 254 254 254 135 135')


TESTS = [test_server_compresses, test_fits_every_screen, test_touch_keys_play_a_stage, test_focused_control_keys,
         test_failures_say_so, test_installable, test_offline_and_new_build, test_slow_first_visit]

if __name__ == '__main__':
    sys.exit(bt.main(TESTS))
