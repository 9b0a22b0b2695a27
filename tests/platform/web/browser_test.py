#!/usr/bin/python3
"""The game's page in a real headless chromium, driven by Selenium.

  browser_test.py --site SITE --canvas-text CANVAS_TEXT --serve SERVE_PY [--only NAME]

Runs from a native build folder (res/chr there, for canvas_text). Serves SITE
on 127.0.0.1 with the isolation headers (and once without them, for the
service worker), plays the page with real key events and reads the canvas
back dot by dot. Exits 77 when SITE has not been built. Waits are generous
and nothing asserts a time: a slow machine only makes the run longer.
"""
import argparse
import base64
import functools
import http.server
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import traceback

try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException, WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print('python3-selenium is not installed', file=sys.stderr)
    sys.exit(77)

WAIT = 60  # seconds for anything the game should do soon

# Virtual-key codes of the route keys, as Selenium types them.
DIGIT_KEYS = {48 + d: str(d) for d in range(10)}
PAD_KEYS = {8: Keys.NUMPAD8, 2: Keys.NUMPAD2, 4: Keys.NUMPAD4, 6: Keys.NUMPAD6}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Server:
    """serve.py on a free port (or `port`); `isolation` False serves without the
    isolation headers, `compression` False sends every file as it is."""

    def __init__(self, serve, site, isolation=True, compression=True, port=0):
        command = [sys.executable, serve, site, '--port', str(port)]
        if not isolation:
            command.append('--no-isolation-headers')
        if not compression:
            command.append('--no-compression')
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip()
        check(self.url.startswith('http://127.0.0.1:'), 'the page server did not start')

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Browser:
    """One headless chromium with a fresh profile; `arguments` are added to its
    command line."""

    def __init__(self, autoplay, arguments=()):
        self.profile = tempfile.TemporaryDirectory(prefix='glimtor-chromium-')
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for argument in ['--headless=new', '--no-sandbox', '--disable-dev-shm-usage',
                         '--disable-gpu', '--window-size=1600,1000', '--mute-audio',
                         '--no-first-run', '--disable-extensions',
                         '--user-data-dir=' + self.profile.name] + list(arguments):
            options.add_argument(argument)
        if autoplay:
            options.add_argument('--autoplay-policy=no-user-gesture-required')
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        self.driver.set_script_timeout(WAIT)
        self.driver.set_page_load_timeout(WAIT)

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self.profile.cleanup()


# The page-side half of Page.release_on_answer: once per page, it watches
# the beeps and presents of window.glimtor and the next key or pointer going
# down; armed, the first beep or present after such a press sends its release
# (a keyup with the same code, or a pointerup with the same pointer at the
# same place) straight away. The driver's own release then finds the key up.
RELEASE_ON_ANSWER = """
var g = window.glimtor, hook = g.releaseOnAnswer;
if (!hook) {
  hook = g.releaseOnAnswer = {armed: false, release: null};
  var answered = function() {
    var release = hook.release;
    if (!release) return;
    hook.armed = false;
    hook.release = null;
    release();
  };
  var push = g.beeps.push;
  g.beeps.push = function() {
    var n = push.apply(this, arguments);
    answered();
    return n;
  };
  var presents = g.presents;
  Object.defineProperty(g, 'presents', {
    configurable: true, enumerable: true,
    get: function() { return presents; },
    set: function(value) { presents = value; answered(); }
  });
  window.addEventListener('keydown', function(e) {
    if (!hook.armed) return;
    var code = e.code;
    hook.release = function() {
      document.dispatchEvent(new KeyboardEvent('keyup', {code: code, bubbles: true}));
    };
  }, true);
  window.addEventListener('pointerdown', function(e) {
    if (!hook.armed) return;
    var target = e.target;
    var up = {pointerId: e.pointerId, pointerType: e.pointerType, isPrimary: e.isPrimary,
              clientX: e.clientX, clientY: e.clientY, bubbles: true};
    hook.release = function() { target.dispatchEvent(new PointerEvent('pointerup', up)); };
  }, true);
}
hook.armed = arguments[0];
hook.release = null;
"""


class Page:
    def __init__(self, browser, canvas_text):
        self.driver = browser.driver
        self.canvas_text = canvas_text
        self.console = []

    def open(self, url):
        self.driver.get(url)
        self.wait(lambda: self.js('return !!(window.glimtor && window.glimtor.presents > 0)'),
                  'the page never presented anything')

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait(self, condition, message, timeout=WAIT):
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(
                lambda _: condition())
        except TimeoutException:
            raise Failure(message) from None

    def canvas_size(self):
        return tuple(self.js('var c = document.getElementById("game-canvas");'
                             'return [c.width, c.height];'))

    def canvas_rgb(self):
        """The canvas as it stands: its width, its height and its RGB bytes."""
        data = self.js("""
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
            return [c.width, c.height, btoa(s)];""")
        return data[0], data[1], base64.b64decode(data[2])

    def screen(self, *dots):
        """The pocket screen as canvas_text reads it: {'row0': ..., 'dot X,Y': ...}."""
        return self.read_picture(*self.canvas_rgb(), *dots)

    def read_picture(self, width, height, rgb, *dots):
        """The pocket screen of a client picture given as RGB bytes, as screen() reads it."""
        with tempfile.NamedTemporaryFile(suffix='.ppm', delete=False) as shot:
            shot.write(b'P6\n%d %d\n255\n' % (width, height))
            shot.write(rgb)
            name = shot.name
        try:
            out = subprocess.run([self.canvas_text, name] + ['%d,%d' % d for d in dots],
                                 capture_output=True, timeout=60, check=True).stdout.decode('latin-1')
        finally:
            os.unlink(name)
        result = {}
        for line in out.splitlines():
            if line.startswith('dot '):
                key, value = line.split(' = ')
                result[key] = int(value)
            else:
                key, value = line.split(':', 1)
                result[key] = value[1:] if key.startswith('row') else value.strip()
        return result

    def wait_screen(self, message, test, *dots):
        last = {}

        def shows():
            nonlocal last
            last = self.screen(*dots)
            return test(last)
        try:
            WebDriverWait(self.driver, WAIT, poll_frequency=0.2).until(lambda _: shows())
            return last
        except TimeoutException:
            raise Failure('%s; the screen shows %r' % (message, last)) from None

    def beeps(self):
        return self.js('return window.glimtor.beeps.length')

    def settled(self, quiet=0.15):
        """Waits until the last beep has ended and nothing was presented for `quiet` s."""
        self.wait(lambda: self.js("""
            var g = window.glimtor, now = performance.now();
            var b = g.beeps[g.beeps.length - 1];
            var over = !b || (b.heard ? b.end !== null : now >= b.start + b.ms);
            return over && now - (g.lastPresent || 0) >= arguments[0] * 1000;""", quiet),
            'the game never came to rest')

    def hold(self, key, seconds=0.15):
        """Holds `key` down for a moment, as a finger does: the game polls the keys."""
        ActionChains(self.driver).key_down(key).pause(seconds).key_up(key).perform()

    def synthetic(self, code, seconds):
        """A key press made by the page's own script (KeyboardEvent.code `code`): the
        browser does not count it as the player's gesture, so it starts no sound."""
        self.js("""
            var code = arguments[0];
            document.dispatchEvent(new KeyboardEvent('keydown', {code: code, bubbles: true}));
            setTimeout(function() {
              document.dispatchEvent(new KeyboardEvent('keyup', {code: code, bubbles: true}));
            }, arguments[1] * 1000);""", code, seconds)

    def release_on_answer(self, on=True):
        """Makes the next key or pointer press let go the moment the game
        answers it (its beep starts, or the screen changes), whenever the
        driver's own release comes. The game polls whether a key is down, so a
        press it sees held past its next poll moves the player twice; on a
        busy machine the driver's release can reach the page late enough for
        that. The beep's start and the present are calls the game waits on,
        so a key let go there is up before the game reads the keys again.
        With `on` false, a press from now on is the driver's alone again."""
        self.js(RELEASE_ON_ANSWER, bool(on))

    def press_taken(self, press, answered, what):
        """Calls `press` (a press and its release) until `answered()` says
        that the game took it; each press lets go when the game answers it. A
        press the game did not poll is pressed again."""
        try:
            for _ in range(5):
                self.release_on_answer()
                press()
                try:
                    WebDriverWait(self.driver, 4, poll_frequency=0.02).until(
                        lambda _: answered())
                    return
                except TimeoutException:
                    continue
        finally:
            self.release_on_answer(False)
        raise Failure('the game never took %s' % what)

    def tap(self, key, synthetic=False, press=None, what=None, goal=None):
        """Presses and releases `key` (a Selenium key, or with `synthetic` a
        KeyboardEvent.code; or calls `press`) and returns once the game has
        taken it (its beep started) and come to rest. `goal` (a test of the
        screen) is for the press that reaches the stage's goal: the game then
        shows it and plays its fanfare, and reads no key until the next
        stage, so beeps after the move's own are the fanfare's."""
        if press is None and synthetic:
            press = lambda: self.synthetic(key, 0.03)
        elif press is None:
            press = lambda: self.hold(key, 0.03)
        what = what or 'the key %r' % key
        before = self.beeps()
        self.press_taken(press, lambda: self.beeps() > before, what)
        if goal is not None and self.beeps() > before + 1:
            self.wait_screen('%s: beeps after the move, and no goal' % what, goal)
        else:
            check(self.beeps() == before + 1, '%s moved the player twice' % what)
        self.settled()

    def screen_text(self):
        """What the page offers screen readers of the pocket screen."""
        return self.js('return document.getElementById("game-screen-text").textContent')

    def console_errors(self):
        entries = self.driver.get_log('browser')
        self.console.extend(entries)
        return [e for e in entries if e.get('level') == 'SEVERE']


# ---------------------------------------------------------------------------
# The tests. Each gets a fresh page; `url` serves with the isolation headers.

TITLE_ROW = '     GLIMTOR        '


def title_shows(s):
    return s.get('row1') == TITLE_ROW and 'PUSH [Enter] KEY' in s.get('row3', '')


def goal_shows(s):
    return s['row0'][9:14] == 'GOAL!' and s['row1'][9:14] == 'SCORE'


def wait_stage(page, number, message):
    """Waits for the banner of stage `number` (`message` if it never comes),
    then for the stage's first view, when the game reads the keys: during
    the banner it reads none, and a press then is lost."""
    banner = lambda s: s['row1'].strip() == 'STAGE %d' % number
    page.wait_screen(message, banner)
    page.wait_screen('the STAGE %d banner stays' % number, lambda s: not banner(s))
    page.settled(0.3)


class SlowHost:
    """A plain static host over a slow link: no isolation headers, nothing
    compressed, each answer `latency` s late and every byte through one link of
    `rate` bytes a second (by default a slow mobile link: 150 ms, 1.6 Mbit/s).
    Counts the bytes it sends."""

    def __init__(self, site, latency=0.15, rate=200000):
        host = self
        self.sent = 0
        self.lock = threading.Lock()
        self.free_at = 0.0

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              '.wasm': 'application/wasm', '.js': 'text/javascript'}

            def send_head(self):
                time.sleep(latency)
                return super().send_head()

            def copyfile(self, source, out):
                data = source.read()
                for at in range(0, len(data), 8192):
                    chunk = data[at:at + 8192]
                    with host.lock:
                        now = time.monotonic()
                        host.free_at = max(now, host.free_at) + len(chunk) / rate
                        wait = host.free_at - now
                        host.sent += len(chunk)
                    time.sleep(wait)
                    out.write(chunk)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(
            ('127.0.0.1', 0), functools.partial(Handler, directory=site))
        self.url = 'http://127.0.0.1:%d/' % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


# The progress bar's value and maximum each time they change, kept across the
# page's one reload on a host without the isolation headers.
PROGRESS_LOG = """
document.addEventListener('DOMContentLoaded', function() {
  var bar = document.getElementById('game-progress');
  if (!bar) return;
  new MutationObserver(function() {
    var log = JSON.parse(sessionStorage.getItem('progress-log') || '[]');
    log.push([bar.hasAttribute('value') ? bar.value : null, bar.max]);
    sessionStorage.setItem('progress-log', JSON.stringify(log));
  }).observe(bar, {attributes: true});
});"""

def slow_first_visit(page, host, wait_for_title=None):
    """A first visit to `host` on a 4x slower processor: the seconds from
    asking for the page to the title's last present, and the progress bar's
    (value, max) each time it changed. `wait_for_title(page)` waits for the
    title (by default: until the screen reads it)."""
    page.driver.execute_cdp_cmd('Emulation.setCPUThrottlingRate', {'rate': 4})
    page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': PROGRESS_LOG})
    started = time.time() * 1000
    page.driver.get(host.url)
    page.wait(lambda: page.js('return !!(window.glimtor && window.glimtor.presents > 0)'),
              'the page never presented anything', timeout=120)
    if wait_for_title:
        wait_for_title(page)
    else:
        page.wait_screen('no title', title_shows)
    title = page.js('return performance.timeOrigin + window.glimtor.lastPresent')
    log = page.js('return JSON.parse(sessionStorage.getItem("progress-log") || "[]")')
    return (title - started) / 1000, log


def test_title_enter_and_keys(ctx):
    """The title reaches the canvas; Enter starts stage 1; keys of the digit row,
    the numeric pad and the arrows move the view; a beep lasts its length."""
    page = ctx.page(autoplay=True)
    page.driver.set_window_size(1000, 500)  # the page can scroll: the keys must not scroll it
    page.open(ctx.url + '?settings=0,1')
    page.wait_screen('no title on the canvas', title_shows)
    check(page.js('return document.documentElement.scrollHeight > window.innerHeight'),
          'the page cannot scroll')
    check(page.canvas_size() == (880, 330), 'small window client is %r' % (page.canvas_size(),))
    check(page.js('return document.title') == 'MORVEX GLIMTOR', 'page title')
    check(page.js('return document.getElementById("game-caption").textContent') ==
          'MORVEX GLIMTOR', 'caption heading')
    check(page.js('return document.querySelector("link[rel=icon]").href.startsWith('
                  '"data:image/png")'), 'the small icon is not the favicon')
    check(page.js('return document.getElementById("game-canvas").style.imageRendering || '
                  'getComputedStyle(document.getElementById("game-canvas")).imageRendering')
          == 'pixelated', 'the canvas is smoothed')
    check(page.js('return window.scrollY') == 0, 'the page scrolled')

    # The screen's texts are offered to screen readers as they change.
    page.wait(lambda: page.screen_text() == 'GLIMTOR PUSH [Enter] KEY',
              'the title is not in the live region: %r' % page.screen_text())
    check(page.js('return document.getElementById("game-screen-text")'
                  '.getAttribute("aria-live")') == 'polite', 'the live region is not polite')

    page.hold(Keys.RETURN)
    page.wait_screen('no STAGE 1 banner after Enter', lambda s: s['row1'].strip() == 'STAGE 1')
    page.wait(lambda: 'STAGE 1 START' in page.js('return window.glimtor.screenTexts'),
              'the banner did not reach the live region: %r' % page.js(
                  'return window.glimtor.screenTexts'))
    page.settled(0.3)
    page.tap(Keys.ARROW_RIGHT)  # the turn's beep; the view slides
    page.wait_screen('no view after the right arrow',
                     lambda s: s['view0'] == '135 254 254 254 254 254 135 135')
    page.tap('8')  # digit row: one step along X
    page.wait_screen('the digit 8 did not step', lambda s: s['dot 70,30'] == 1 and
                     s['dot 69,30'] == 0, (70, 30), (69, 30))
    page.tap(Keys.NUMPAD2)  # numeric pad: one step back
    page.wait_screen('the pad 2 did not step back', lambda s: s['dot 69,30'] == 1 and
                     s['dot 70,30'] == 0, (70, 30), (69, 30))
    page.tap(Keys.ARROW_UP)  # arrow: one step ahead again
    page.wait_screen('the up arrow did not step', lambda s: s['dot 70,30'] == 1, (70, 30))
    page.tap(Keys.ARROW_DOWN)  # the arrow that would scroll the page: one step back
    page.wait_screen('the down arrow did not step back', lambda s: s['dot 69,30'] == 1 and
                     s['dot 70,30'] == 0, (70, 30), (69, 30))
    check(page.js('return window.scrollY') == 0, 'the keys scrolled the page')

    # With sound allowed every beep was heard to its end, and the game stood
    # still for at least its whole length.
    beeps = page.js('return window.glimtor.beeps')
    check(len(beeps) >= 4, 'beeps: %r' % beeps)
    for beep in beeps:
        check(beep['heard'] and beep['end'] is not None, 'a beep was not played: %r' % beep)
        check(beep['released'] is not None and beep['released'] >= beep['end'] and
              beep['released'] - beep['start'] >= beep['ms'] - 1,
              'the game went on before the beep ended: %r' % beep)

    # A key held down repeats; once the page loses the focus it counts as up,
    # though no key-up came.
    before = page.beeps()
    ActionChains(page.driver).key_down(Keys.ARROW_LEFT).perform()
    try:
        page.wait(lambda: page.beeps() >= before + 2, 'a held key did not repeat')
        page.js('window.dispatchEvent(new Event("blur"))')
        held = page.beeps()
        time.sleep(2)  # a key still down would turn the player again and again
        check(page.beeps() <= held + 1, 'the held key still counts after the focus went')
    finally:
        ActionChains(page.driver).key_up(Keys.ARROW_LEFT).perform()


def test_whole_stage_without_audio(ctx):
    """No sound allowed: a whole stage along its shortest route to its score, each
    beep a silent pause of its length, every key taken once, no hang. Then the
    player's first real key press starts the sound."""
    page = ctx.page(autoplay=False)
    page.open(ctx.url + '?settings=0,1')
    page.wait_screen('no title on the canvas', title_shows)
    # Keys made by the page's script are no gesture of the player's: the
    # browser keeps the sound off for the whole stage.
    page.synthetic('Enter', 0.15)
    wait_stage(page, 1, 'no STAGE 1 banner after Enter')
    route = subprocess.run([ctx.canvas_text, '--route', '1'], capture_output=True, text=True,
                           check=True).stdout.split()
    check(len(route) > 10, 'no route: %r' % route)
    for i, vk in enumerate(route):
        page.tap('Digit%d' % (int(vk) - 48), synthetic=True,
                 goal=goal_shows if i == len(route) - 1 else None)
    s = page.wait_screen('no score after the goal', goal_shows)
    score = s['row2'][11:].strip()
    check(re.fullmatch(r'\d+(\.\d+)?', score) and 0 <= float(score) <= 100,
          'score %r on %r' % (score, s))
    page.wait(lambda: page.screen_text() == 'GOAL! SCORE ' + score,
              'the score is not in the live region: %r' % page.screen_text())
    ctx.note('stage 1 scored %s along its %d keys (idle polls between the keys cost points)'
             % (score, len(route)))
    # The beeps of one reading, all ended: the goal's beeps go on meanwhile,
    # so a second reading may hold one that has only just started.
    def all_ended():
        beeps = page.js('return window.glimtor.beeps')
        return beeps if all(b['released'] is not None for b in beeps) else None
    beeps = page.wait(all_ended, 'a silent beep never ended')
    check(len(beeps) >= len(route), 'fewer beeps than keys: %d' % len(beeps))
    for beep in beeps:
        check(not beep['heard'] and beep['released'] - beep['start'] >= beep['ms'] - 1,
              'not a silent pause of the sound\'s length: %r' % beep)

    # The player's own key presses let the page start its sound (the first
    # one's beep may come before the browser has started it).
    wait_stage(page, 2, 'no STAGE 2 banner')
    page.tap('6')
    page.tap('6')
    check(page.js('var b = window.glimtor.beeps; return b[b.length - 1].heard'),
          'the sound did not start with the player\'s keys')


def test_settings_controls(ctx):
    """A control changes the settings file: the game restarts with it."""
    page = ctx.page(autoplay=True)
    page.open(ctx.url)
    page.wait_screen('no title on the canvas', title_shows)
    check(page.canvas_size() == (880, 330), 'default client %r' % (page.canvas_size(),))
    Select(page.driver.find_element(By.ID, 'setting-window')).select_by_value('1')
    page.wait(lambda: page.js('return document.readyState === "complete" && '
                              '!!window.glimtor && window.glimtor.presents > 0 && '
                              'document.getElementById("game-canvas").width === 1280'),
              'the large window did not come after the reload')
    page.wait_screen('no title in the large window', title_shows)
    check(page.canvas_size() == (1280, 560), 'large client %r' % (page.canvas_size(),))
    check(page.js('return localStorage.getItem("glimtor-settings")') == '1,0,1',
          'the settings were not kept')
    check(page.js('return document.getElementById("setting-window").value') == '1',
          'the control does not show the setting')
    # On a screen that holds it, the zoom control makes the client area twice
    # the large window's.
    page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': 1600, 'height': 1000, 'deviceScaleFactor': 1, 'mobile': False,
        'screenWidth': 3840, 'screenHeight': 2160})
    Select(page.driver.find_element(By.ID, 'setting-zoom')).select_by_value('2')
    page.wait(lambda: page.js('return document.readyState === "complete" && '
                              '!!window.glimtor && window.glimtor.presents > 0 && '
                              'document.getElementById("game-canvas").width === 2560'),
              'the zoom did not come after the reload')
    check(page.canvas_size() == (2560, 1120), 'zoomed client %r' % (page.canvas_size(),))
    # A window larger than the browser's is made smaller to fit it, never cut off.
    box = page.js('var r = document.getElementById("game-frame").getBoundingClientRect();'
                  'return [r.left, r.top, r.right, r.bottom, innerWidth, innerHeight];')
    check(box[0] >= 0 and box[1] >= 0 and box[2] <= box[4] and box[3] <= box[5],
          'the zoomed window does not fit the browser: %r' % box)
    check(page.js('return localStorage.getItem("glimtor-settings")') == '1,0,2',
          'the zoom was not kept')
    # A ?settings= link overrides what is kept.
    page.open(ctx.url + '?settings=0,0')
    page.wait_screen('no title', title_shows)
    check(page.canvas_size() == (880, 330), 'the link did not pick the small window')


BROKEN_G = r"""
Object.defineProperty(window, 'Module', {configurable: true, get: function() {}, set: function(m) {
  m.preRun.push(function() { m.FS.writeFile('/res/chr/c071.g_', new Uint8Array([66, 77, 9, 9])); });
  Object.defineProperty(window, 'Module', {value: m, writable: true, configurable: true});
}});"""


def test_broken_picture(ctx):
    """A broken glyph file leaves its place empty; the rest of the title shows."""
    page = ctx.page(autoplay=True)
    page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': BROKEN_G})
    page.open(ctx.url)
    page.wait_screen('the title does not show around the broken G',
                     lambda s: re.fullmatch(r' {5}[ ?]LIMTOR {8}', s['row1'] or '') and
                     'PUSH [Enter] KEY' in s['row3'])


REPLACE_G = r"""
Object.defineProperty(window, 'Module', {configurable: true, get: function() {}, set: function(m) {
  m.preRun.push(function() {
    m.FS.writeFile('/res/chr/c071.g_', Uint8Array.from(atob('%s'), function(c) {
      return c.charCodeAt(0);
    }));
  });
  Object.defineProperty(window, 'Module', {value: m, writable: true, configurable: true});
}});"""


def test_jpeg_picture(ctx):
    """A glyph given as a JPEG file is decoded in the page and drawn in its place."""
    white = subprocess.run(['convert', '-size', '32x32', 'xc:white', '-quality', '95', 'jpg:-'],
                           capture_output=True, check=True).stdout
    page = ctx.page(autoplay=True)
    page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {
        'source': REPLACE_G % base64.b64encode(white).decode()})
    page.open(ctx.url)
    page.wait_screen('no title around the JPEG G',
                     lambda s: re.fullmatch(r' {5}[ ?]LIMTOR {8}', s['row1'] or '') and
                     'PUSH [Enter] KEY' in s['row3'])
    # The G's cell, column 5 of row 1, is the JPEG's white.
    pixel = page.js('return Array.from(document.getElementById("game-canvas").getContext("2d")'
                    '.getImageData(123 + 5 * 32 + 16, 86 + 32 + 16, 1, 1).data)')
    check(pixel == [255, 255, 255, 255], 'the JPEG was not drawn: %r' % pixel)


BROKEN_SOUNDS = r"""
Object.defineProperty(window, 'Module', {configurable: true, get: function() {}, set: function(m) {
  m.preRun.push(function() {
    m.FS.writeFile('/res/sound/beep0.wav', new Uint8Array([82, 73, 70, 70, 255, 255, 255, 127]));
    m.FS.writeFile('/res/sound/beep1.wav', new Uint8Array(0));
  });
  Object.defineProperty(window, 'Module', {value: m, writable: true, configurable: true});
}});"""


def test_broken_sounds(ctx):
    """Broken sound files play the game's own short beep; the game goes on."""
    page = ctx.page(autoplay=True)
    page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': BROKEN_SOUNDS})
    page.open(ctx.url + '?settings=0,1')
    page.wait_screen('no title', title_shows)
    page.hold(Keys.RETURN)
    page.wait_screen('no STAGE 1 banner after Enter', lambda s: s['row1'].strip() == 'STAGE 1')
    page.settled(0.3)
    page.tap(Keys.ARROW_RIGHT)
    page.wait_screen('no view after the right arrow',
                     lambda s: s['view0'] == '135 254 254 254 254 254 135 135')
    beep = page.js('return window.glimtor.beeps[window.glimtor.beeps.length - 1]')
    check(beep['heard'] and beep['rate'] == 44100 and beep['frames'] == 4410,
          'not the default beep: %r' % beep)


NO_CANVAS = r"""
document.addEventListener('DOMContentLoaded', function() {
  var c = document.getElementById('game-canvas'); if (c) c.remove();
});"""


def test_error_box_and_end(ctx):
    """Without a canvas the game says so in the page's modal dialog and ends;
    the close button of the frame ends a running game."""
    page = ctx.page(autoplay=True)
    page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': NO_CANVAS})
    page.driver.get(ctx.url)
    page.wait(lambda: page.js('return document.getElementById("error-box").open'),
              'no error dialog')
    check('could not be created' in page.js(
        'return document.getElementById("error-text").textContent'), 'error text')
    check(page.js('return document.getElementById("error-caption").textContent') != '',
          'the error dialog has no caption')
    page.driver.find_element(By.ID, 'error-ok').click()
    page.wait(lambda: page.js('return window.glimtor.ended') == 1, 'the program did not end')
    check('ended' in page.js('return document.getElementById("game-status").textContent'),
          'the page does not say that the game ended')

    page2 = ctx.page(autoplay=True)
    page2.open(ctx.url)
    page2.wait_screen('no title', title_shows)
    page2.driver.find_element(By.ID, 'game-close').click()
    page2.wait(lambda: page2.js('return window.glimtor.ended') == 0, 'closing did not end')
    check(page2.js('return document.getElementById("game-status").textContent')
          .startswith('The game has ended.'), 'the page does not say that the game ended')
    page2.driver.find_element(By.ID, 'game-again').click()
    page2.wait_screen('no title after playing again', title_shows)


def test_service_worker(ctx):
    """Served without the headers, the page isolates itself with its service
    worker, reloads once and plays."""
    server = Server(ctx.serve, ctx.site, isolation=False)
    try:
        page = ctx.page(autoplay=True)
        page.open(server.url)
        check(page.js('return window.crossOriginIsolated'), 'not isolated')
        check(page.js('return !!navigator.serviceWorker.controller'), 'no service worker')
        page.wait_screen('no title through the service worker', title_shows)
        page.hold(Keys.RETURN)
        page.wait_screen('no STAGE 1 banner', lambda s: s['row1'].strip() == 'STAGE 1')
    finally:
        server.stop()


TESTS = [test_title_enter_and_keys, test_whole_stage_without_audio, test_settings_controls,
         test_broken_picture, test_broken_sounds, test_jpeg_picture, test_error_box_and_end, test_service_worker]


class Context:
    def __init__(self, options, url):
        self.site = options.site
        self.serve = options.serve
        self.canvas_text = options.canvas_text
        self.url = url
        self.browsers = []
        self.pages = []
        self.notes = []
        self.console_errors_expected = False
        self.cleanups = []

    def page(self, autoplay, arguments=()):
        browser = Browser(autoplay, arguments)
        self.browsers.append(browser)
        page = Page(browser, self.canvas_text)
        self.pages.append(page)
        return page

    def note(self, text):
        self.notes.append(text)

    def allow_console_errors(self):
        """The test makes the page fail on purpose: its console says so."""
        self.console_errors_expected = True

    def close(self):
        errors = []
        for page in self.pages:
            try:
                errors += page.console_errors()
                # The page's own word that the game could not run.
                failure = page.js('return window.glimtorFailure || null')
                if failure:
                    errors.append({'level': 'SEVERE', 'message': 'the page says: ' + failure})
            except WebDriverException:
                pass
        for browser in self.browsers:
            try:
                browser.quit()
            except WebDriverException:
                pass
        self.browsers, self.pages = [], []
        for cleanup in self.cleanups:
            cleanup()
        return errors


def main(tests=None):
    # The tests of the calling script: its own list, or the TESTS it set here.
    tests = TESTS if tests is None else tests
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--canvas-text', required=True)
    parser.add_argument('--serve', required=True)
    parser.add_argument('--only', default='')
    options = parser.parse_args()
    if not os.path.exists(os.path.join(options.site, 'morvex-glimtor.wasm')):
        print('the browser build is missing (%s): run scripts/web.sh' % options.site)
        return 77
    for tool in ['/usr/bin/chromium', '/usr/bin/chromedriver']:
        if not os.path.exists(tool):
            print('%s is missing' % tool)
            return 77

    server = Server(options.serve, options.site)
    passed = failed = 0
    try:
        for test in tests:
            if options.only and options.only not in test.__name__:
                continue
            ctx = Context(options, server.url)
            started = time.monotonic()
            error = None
            try:
                test(ctx)
            except Exception:  # a failed check or a browser that went away
                error = traceback.format_exc()
            console = ctx.close()
            if error is None and console and not ctx.console_errors_expected:
                error = 'console errors: %r' % console
            took = time.monotonic() - started
            if error is None:
                passed += 1
                print('PASS %s (%.1f s)' % (test.__name__, took))
            else:
                failed += 1
                print('FAIL %s (%.1f s)\n%s' % (test.__name__, took, error))
            for text in ctx.notes:
                print('  note: ' + text)
            sys.stdout.flush()
    finally:
        server.stop()
    print('%d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
