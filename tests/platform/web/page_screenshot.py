#!/usr/bin/python3
"""Takes the README's pictures of the page: the large window at stage 1, or
with --phone the small window on a phone held upright (390 x 844 CSS pixels
at 3 device pixels each) with its touch keys, a few steps into stage 1.

  page_screenshot.py SITE SERVE_PY OUT.png [--phone]
"""
import sys
import time

import browser_test as bt
import page_test


def main():
    site, serve, out = sys.argv[1:4]
    phone = '--phone' in sys.argv[4:]
    server = bt.Server(serve, site)
    browser = bt.Browser(autoplay=True)
    try:
        page = bt.Page(browser, None)
        if phone:
            page_test.emulate(page, 390, 844, 3, True)
            page.open(server.url + '?settings=0,0')
        else:
            page.driver.set_window_size(1340, 920)
            page.open(server.url + '?settings=1,0')
        page.wait(lambda: page.js('return performance.now() - window.glimtor.lastPresent > 1000'),
                  'the title never stood still')
        if phone:
            page_test.touch_key(page, 'Enter', 0.1)
            time.sleep(2.5)
            for key in ['ArrowUp', 'ArrowRight']:
                page_test.touch_key(page, key, 0.05)
                time.sleep(1)
        else:
            page.hold(bt.Keys.RETURN)
            time.sleep(2.5)
            for key in '86':
                page.hold(key, 0.05)
                time.sleep(1)
        page.driver.save_screenshot(out)
    finally:
        browser.quit()
        server.stop()
    return 0


if __name__ == '__main__':
    sys.exit(main())
