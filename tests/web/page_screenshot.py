#!/usr/bin/python3
"""Takes the README's picture of the page: the large window at stage 1.

  page_screenshot.py SITE SERVE_PY OUT.png
"""
import sys
import time

import browser_test as bt


def main():
    site, serve, out = sys.argv[1:4]
    server = bt.Server(serve, site)
    browser = bt.Browser(autoplay=True)
    try:
        page = bt.Page(browser, None)
        page.driver.set_window_size(1340, 920)
        page.open(server.url + '?settings=1,0')
        page.wait(lambda: page.js('return performance.now() - window.glimtor.lastPresent > 1000'),
                  'the title never stood still')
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
