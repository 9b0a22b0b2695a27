#!/usr/bin/python3
"""The page's start-up in headless chromium, by what it does rather than how
long it takes: the game's threads read their files without the page's thread,
find a worker waiting for each of them, and make no AudioContext until the
game plays a sound with the player at the page; with the sound off, never.

  startup_test.py --site SITE --canvas-text CANVAS_TEXT --serve SERVE_PY [--only NAME]

Runs from a native build folder, as browser_test.py, whose runner it shares.
"""
import sys

import browser_test as bt
from browser_test import check

from selenium.webdriver.common.keys import Keys


def file_calls(page):
    """The file calls that went to the page's thread: [time, call, path]."""
    return page.js('return window.glimtorFileCalls || []')


def check_workers(page, when):
    workers = page.js('return window.glimtor.workers()')
    check(workers['made'] <= workers['pool'],
          '%s a thread waited for a new worker: %r' % (when, workers))


def test_files_and_workers(ctx):
    """With a settings file, no file call of the start-up goes to the page's
    thread; without one, only the look for it does. No thread needs a worker
    beyond the pool, at the title nor once a stage runs."""
    page = ctx.page(autoplay=True)
    page.open(ctx.url + '?settings=1,1')
    page.wait_screen('no title', bt.title_shows)
    check(file_calls(page) == [], 'file calls went to the page\'s thread: %r' % file_calls(page))
    check_workers(page, 'at the title')
    page.hold(Keys.RETURN)
    page.wait_screen('no STAGE 1 banner', lambda s: s['row1'].strip() == 'STAGE 1')
    page.settled(0.3)
    page.tap(Keys.ARROW_RIGHT)
    check(file_calls(page) == [], 'file calls went to the page\'s thread: %r' % file_calls(page))
    check_workers(page, 'in stage 1')

    # No settings file: the program looks for it (on the page's thread, where
    # a file the page writes later would be); nothing of res/ goes there.
    page = ctx.page(autoplay=True)
    page.open(ctx.url)
    page.wait_screen('no title', bt.title_shows)
    calls = file_calls(page)
    check(calls and all('res/' not in path for _, _, path in calls) and
          all('MORVEX_GLIMTOR_ini.txt' in path for _, _, path in calls if path),
          'file calls other than the settings file\'s went to the page\'s thread: %r' % calls)


def test_audio_context(ctx):
    """Sound off: no AudioContext, through the title and a stage's keys. Sound
    on: none at the title; one once the game beeps after the player's key."""
    page = ctx.page(autoplay=True)
    page.open(ctx.url + '?settings=1,0')
    page.wait_screen('no title', bt.title_shows)
    page.hold(Keys.RETURN)
    bt.wait_stage(page, 1, 'no STAGE 1 banner')
    # No beep tells when the game has taken the key: press until the view turns.
    page.press_taken(lambda: page.hold(Keys.ARROW_RIGHT, 0.05),
                     lambda: page.screen()['view0'] == '135 254 254 254 254 254 135 135',
                     'the right arrow (the view did not turn)')
    check(not page.js('return window.glimtor.audioContexts'),
          'an AudioContext was made with the sound off')

    page = ctx.page(autoplay=True)
    page.open(ctx.url + '?settings=1,1')
    page.wait_screen('no title', bt.title_shows)
    check(not page.js('return window.glimtor.audioContexts'), 'an AudioContext before any sound')
    page.hold(Keys.RETURN)
    page.wait_screen('no STAGE 1 banner', lambda s: s['row1'].strip() == 'STAGE 1')
    page.settled(0.3)
    page.tap(Keys.ARROW_RIGHT)
    check(page.js('return window.glimtor.audioContexts') == 1, 'no AudioContext for the beep')
    check(page.js('var b = window.glimtor.beeps; return b[b.length - 1].heard'),
          'the beep after the player\'s key was not heard')


TESTS = [test_files_and_workers, test_audio_context]

if __name__ == '__main__':
    sys.exit(bt.main(TESTS))
