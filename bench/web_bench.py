#!/usr/bin/python3
"""The game's page in headless chromium: start-up, draw to present, file sizes.

Prints DETAIL| and RESULT| lines as bench.sh's other figures do, then a table.
- start: navigation to the title's first frame (the last present of the
  start-up, once the page has stood still for a second), against the least
  program of the same build (bench/web_baseline.cpp: main() on a worker, the
  same pool and memory, one ImageData of the large window's size put on the
  canvas), loads alternating in the same browser after one visit of each (a
  returning player's start: the game's files are kept); with the file calls
  that went to the page's thread and the workers made, per load;
- draw -> present: from a draw's return on the game thread to the end of the
  present that shows it, with the traced program (bench/present_trace.cpp),
  over Enter and eight quarter turns (each a slide of eight frames);
- present cost: the page's own time for one present (copy and putImageData),
  full window and the rest;
- a first visit from a plain static host over a slow mobile link (150 ms,
  1.6 Mbit/s) with a 4x slower processor: from asking for the page to the
  title (target 5 s);
- sizes of what the page loads, plain and gzip -9.
"""
import argparse
import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'platform', 'web'))
import browser_test as bt  # noqa: E402  the test's server, browser and page helpers

from selenium.webdriver.common.by import By  # noqa: E402



def percentile(values, p):
    values = sorted(values)
    if not values:
        return float('nan')
    k = (len(values) - 1) * p / 100
    low = int(k)
    high = min(low + 1, len(values) - 1)
    return values[low] + (values[high] - values[low]) * (k - low)


def result(figure, value, baseline='-', ratio='-', target='-', verdict='INFO'):
    print('RESULT|%s|%s|%s|%s|%s|%s' % (figure, value, baseline, ratio, target, verdict))


def quiet_title(page, quiet=1.0):
    """Waits for the start-up to stand still and returns its last present's time."""
    page.wait(lambda: page.js('var g = window.glimtor; return !!g && g.presents > 0 && '
                              'performance.now() - g.lastPresent > arguments[0] * 1000', quiet),
              'the title never stood still')
    return page.js('return window.glimtor.lastPresent')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--bench-site', required=True)
    parser.add_argument('--serve', required=True)
    parser.add_argument('--runs', type=int, default=7)
    options = parser.parse_args()

    for name in ['morvex-glimtor.wasm', 'morvex-glimtor.js', 'morvex-glimtor.worker.js',
                 'morvex-glimtor.data']:
        with open(os.path.join(options.site, name), 'rb') as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        print('DETAIL|%s|%d bytes|gzip -9 %d bytes' % (name, len(data), packed))
        result('size of ' + name.split('.', 1)[1] + ' (KiB, gzip)',
               '%.1f (%.1f)' % (len(data) / 1024, packed / 1024))

    server = bt.Server(options.serve, options.bench_site)
    browser = bt.Browser(autoplay=True)
    page = bt.Page(browser, None)
    try:
        game, baseline, crossings, workers, shared = [], [], [], [], []
        game_own, baseline_own = [], []  # from the program's script being asked for
        script_start = ('var name = arguments[0];'
                        'var r = performance.getEntriesByType("resource").filter(function(e) {'
                        '  return e.name.endsWith(name); })[0]; return r ? r.startTime : 0;')
        # One visit of each first: the game's installs its service worker
        # and keeps its files, which a returning player's start finds.
        for run in range(options.runs + 1):
            page.driver.get(server.url + 'baseline.html')
            page.wait(lambda: page.js('return window.baselineFrame !== undefined'), 'no baseline')
            frame = page.js('return window.baselineFrame')
            frame_own = frame - page.js(script_start, '/baseline.js')
            page.driver.get(server.url + '?settings=1,0')
            title = quiet_title(page)
            if run == 0:
                continue
            baseline.append(frame)
            baseline_own.append(frame_own)
            game.append(title)
            # The page reads its program from the offline copy: counted from
            # the loader asking for the files.
            game_own.append(title - page.js(
                'return performance.getEntriesByName("glimtor-load")[0].startTime'))
            crossings.append(page.js('return (window.glimtorFileCalls || []).length'))
            workers.append(page.js('return window.glimtor.workers ? window.glimtor.workers() : null'))
            shared.append(page.js('return window.glimtorFilesShared || null'))
        g, b = statistics.median(game), statistics.median(baseline)
        print('DETAIL|title first frame (ms)|%s' % ' '.join('%.0f' % t for t in game))
        print('DETAIL|baseline frame (ms)|%s' % ' '.join('%.0f' % t for t in baseline))
        print('DETAIL|file calls on the page\'s thread to the title|%s'
              % ' '.join(str(n) for n in crossings))
        print('DETAIL|workers after the title (made, of a pool of)|%s' % ' '.join(
            '%s/%s' % (w['made'], w['pool']) if w else '?' for w in workers))
        print('DETAIL|files shared with the program before main (ms)|%s' % ' '.join(
            '%.1f' % f['ms'] if f else '?' for f in shared))
        print('DETAIL|from the program asked for: title, baseline frame (ms)|%s ; %s' % (
            ' '.join('%.0f' % t for t in game_own), ' '.join('%.0f' % t for t in baseline_own)))
        result('web: navigation to the title\'s first frame (ms, median)', '%.0f' % g,
               '%.0f' % b, '%.1fx' % (g / b))
        result('web: the title after the least program (ms, median)', '+%.0f' % (g - b),
               '%.0f' % b, '-', '<= +100', 'PASS' if g - b <= 100 else 'MISS')
        go, bo = statistics.median(game_own), statistics.median(baseline_own)
        result('web: the same from each one\'s program asked for (ms, median)',
               '%.0f (+%.0f)' % (go, go - bo), '%.0f' % bo, '%.1fx' % (go / bo))

        # A first visit from a plain static host on a slow mobile link with a
        # 4x slower processor, each in a browser of its own (nothing kept).
        visits = []
        for _ in range(3):
            fresh = bt.Browser(autoplay=True)
            host = bt.SlowHost(options.site)
            try:
                seconds, _ = bt.slow_first_visit(bt.Page(fresh, None), host, quiet_title)
                visits.append(seconds)
            finally:
                host.stop()
                fresh.quit()
        print('DETAIL|first visit, slow link, 4x slower processor (s)|%s'
              % ' '.join('%.2f' % v for v in visits))
        visit = statistics.median(visits)
        result('web: first visit to the title, slow link, 4x slower CPU (s, median)',
               '%.2f' % visit, '-', '-', '<= 5', 'PASS' if visit <= 5 else 'MISS')

        # The traced program: Enter, then eight quarter turns.
        page.driver.get(server.url + '?settings=1,0')
        quiet_title(page)
        title_presents = page.js('return window.glimtor.presents')
        page.hold(bt.Keys.RETURN)
        time.sleep(2.5)  # the banner, its pause and the first view
        for key in '66664444':
            page.hold(key, 0.03)
            page.wait(lambda: page.js('return performance.now() - window.glimtor.lastPresent '
                                      '> 400'), 'the view never stood still')
        log = page.js('return window.glimtor.presentLog')
        page.driver.find_element(By.ID, 'game-close').click()
        page.wait(lambda: page.js('return window.glimtor.ended') == 0, 'the game did not end')
        trace = page.js('try { return Module.FS.readFile("/trace.txt", {encoding: "utf8"}); }'
                        'catch (e) { return null; }')
    finally:
        browser.quit()
        server.stop()

    full = [ms for _, pixels, ms in log if pixels >= 1280 * 560]
    part = [ms for _, pixels, ms in log if pixels < 1280 * 560]
    print('DETAIL|presents|%d full window, %d smaller' % (len(full), len(part)))
    if full:
        result('web: present of the whole large window (ms, p50)', '%.2f' % percentile(full, 50))
    if part:
        result('web: present of a dirty rectangle (ms, p50/p99)',
               '%.2f / %.2f' % (percentile(part, 50), percentile(part, 99)))

    if not trace:
        print('no present trace was written', file=sys.stderr)
        return 1
    returned, presents = {}, []
    for line in trace.splitlines():
        fields = line.split()
        if fields[0] == 'draw':
            returned[int(fields[1])] = int(fields[2])
        elif fields[0] == 'present':
            presents.append((int(fields[1]), int(fields[2])))
    # The keys' draws are those that the presents after the title's show.
    before_keys = min(title_presents, len(presents))
    first_key_draw = (presents[before_keys - 1][0] if before_keys else 0) + 1
    startup, keys, shown = [], [], 0
    for covered, finished in presents:
        for draw in range(shown + 1, covered + 1):
            if draw in returned:
                latency = max(0, finished - returned[draw]) / 1e6
                (keys if draw >= first_key_draw else startup).append(latency)
        shown = max(shown, covered)
    print('DETAIL|draws traced|%d at start-up, %d after keys, in %d presents'
          % (len(startup), len(keys), len(presents)))
    print('DETAIL|start-up draw -> present (ms)|p50 %.2f, p99 %.2f'
          % (percentile(startup, 50), percentile(startup, 99)))

    # A turn's slide draws a frame, sleeps 40 ms and draws the next: on the
    # game thread's own clock its draws come the sleep plus a draw apart.
    stamps = [returned[d] for d in sorted(returned) if d >= first_key_draw]
    gaps = [(b - a) / 1e6 for a, b in zip(stamps, stamps[1:]) if 35e6 <= b - a <= 60e6]
    if gaps:
        result('web: slide frames on the game thread (ms apart, p50/p99)',
               '%.2f / %.2f' % (percentile(gaps, 50), percentile(gaps, 99)), '40', '-',
               'p50 40-41', 'PASS' if 40 <= percentile(gaps, 50) <= 41 else 'MISS')
    p50, p99 = percentile(keys, 50), percentile(keys, 99)
    result('web: a key\'s draw -> present (ms, p50/p99)', '%.2f / %.2f' % (p50, p99), '-', '-',
           'p99 < 16.7', 'PASS' if p99 < 16.7 else 'MISS')
    return 0


if __name__ == '__main__':
    sys.exit(main())
