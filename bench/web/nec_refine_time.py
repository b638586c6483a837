#!/usr/bin/python3
"""The NEC-2 refinement of the 20 m dipole in the page, in headless
Chromium, beside gamma_tune --nec-refine of the same design, in one run.

The page's time runs from the click on Refine to the answer on the page, as
the page's own clock measures it; gamma_tune's is the wall time of the
process. The first refinement in the page also loads and compiles the NEC-2
module and is given apart; the later ones are compared. Prints each median,
the ratio and the target (at most 1.3 times gamma_tune's wall time).

usage: nec_refine_time.py --page index.html --gamma-tune PATH --chromium PATH
                          --chromedriver PATH [--runs N]
Runs under Debian's own Python 3, which has selenium.
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "web"))
from browser_test import WAIT_SECONDS, browser, wait_for  # noqa: E402

DESIGN = [("f", "14.2"), ("r", "25"), ("x", "-10"), ("z", "50"), ("D", "1"), ("d", "0.375"),
          ("S", "6"), ("EL", "384.43")]
OPTIONS = ["--frequency", "14.2", "--line", "50", "--element-diameter", "1",
           "--rod-diameter", "0.375", "--spacing", "6", "--element-length", "384.43",
           "--nec-refine"]
TARGET = 1.3

# Clicks Refine and answers with the milliseconds until the page shows
# NEC-2's answer.
REFINE = """
const finished = arguments[arguments.length - 1];
const body = document.body;
const started = performance.now();
const watch = new MutationObserver(() => {
  if (body.dataset.nec === 'done') {
    watch.disconnect();
    finished([performance.now() - started,
              document.getElementById('nec-progress').textContent]);
  }
});
watch.observe(body, { attributes: true, attributeFilter: ['data-nec'] });
document.getElementById('nec-refine').click();
"""


def page_time(driver):
    elapsed, summary = driver.execute_async_script(REFINE)
    if "Refined in" not in summary:
        sys.exit("the page did not refine: " + summary)
    return elapsed


def native_time(tune):
    started = time.perf_counter()
    subprocess.run([tune] + OPTIONS, check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - started) * 1000.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=pathlib.Path)
    parser.add_argument("--gamma-tune", required=True)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--chromedriver", required=True)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    with browser(args.chromium, args.chromedriver, "gamma-web-nec-bench-") as driver:
        driver.set_script_timeout(WAIT_SECONDS)
        driver.get(args.page.resolve().as_uri() + "#" + urllib.parse.urlencode(DESIGN))
        wait_for(driver, "the page to start",
                 lambda d: d.find_element("tag name", "body").get_attribute("data-ready"))
        first = page_time(driver)
        page, native = [], []
        # Interleaved, so that both see the machine's same moments.
        for _ in range(args.runs):
            native.append(native_time(args.gamma_tune))
            page.append(page_time(driver))

    page_ms = statistics.median(page)
    native_ms = statistics.median(native)
    ratio = page_ms / native_ms
    print("cores: %d" % os.cpu_count())
    print("first refinement in the page, the NEC-2 module loaded: %.0f ms" % first)
    print("page refinement median of %d: %.0f ms (min %.0f, max %.0f)" %
          (args.runs, page_ms, min(page), max(page)))
    print("gamma_tune --nec-refine median of %d: %.0f ms (min %.0f, max %.0f)" %
          (args.runs, native_ms, min(native), max(native)))
    print("ratio page/gamma_tune wall: %.2f (target <= %.1f): %s" %
          (ratio, TARGET, "met" if ratio <= TARGET else "NOT met"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
