#!/usr/bin/python3
"""The page's NEC-2 part in headless Chromium, opened from disk.

Gives the 20 m dipole's length and asks NEC-2 for the element's own
impedance, the check of the match as built and the refinement, each time
holding the page's NEC-2 text against gamma_tune's own NEC-2 section; checks
that the page answers a design change while a refinement runs and that the
progress line counts the runs; stops a refinement part way and asks again;
drops the base deck of a two-element Yagi, names its driven tag and refines
its driver; takes a shunt-fed tower's base impedance and the check of its
feed from NEC-2; refines an omega's two capacitors; writes screenshots at desktop and phone width. Everything the
page loads must come from its folder (the worker from a blob of it).

Runs under Debian's own Python 3, which has selenium.
"""

import argparse
import base64
import pathlib
import subprocess
import sys
import urllib.parse

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser_test
from browser_test import WAIT_SECONDS, browser, full_page_screenshot, wait_for

DIPOLE = [("f", "14.2"), ("r", "25"), ("x", "-10"), ("z", "50"), ("D", "1"), ("d", "0.375"),
          ("S", "6"), ("EL", "384.43")]
DIPOLE_OPTIONS = ["--frequency", "14.2", "--line", "50", "--element-diameter", "1",
                  "--rod-diameter", "0.375", "--spacing", "6", "--element-length", "384.43"]
YAGI = [("f", "28"), ("r", "25"), ("x", "-10"), ("z", "50"), ("D", "0.5"), ("d", "0.375"),
        ("S", "4"), ("tag", "2")]
YAGI_OPTIONS = ["--frequency", "28", "--line", "50", "--element-diameter", "0.5",
                "--rod-diameter", "0.375", "--spacing", "4", "--nec-base", "yagi28.nec",
                "--driven-tag", "2"]

# The 135 ft tower on 160 m over 60 radials, its base impedance left to
# NEC-2.
TOWER = [("f", "1.83"), ("r", ""), ("x", ""), ("z", "50"), ("D", "18"), ("d", "1"), ("S", "12"),
         ("match", "tower"), ("th", "1620"), ("rad", "60"), ("rlen", "1560")]
TOWER_OPTIONS = ["--frequency", "1.83", "--line", "50", "--element-diameter", "18",
                 "--rod-diameter", "1", "--spacing", "12", "--tower-height", "1620",
                 "--radials", "60", "--radial-length", "1560", "--nec-verify"]

# The failures wait_for records are among these.
failures = browser_test.failures


def tune_section(tune, fixtures, options):
    """gamma_tune's NEC-2 section for the options."""
    run = subprocess.run([tune] + options, capture_output=True, cwd=fixtures,
                         timeout=WAIT_SECONDS, check=True)
    text = run.stdout.decode("latin-1")
    return text[text.index("\nNEC-2 model: "):]


def nec_text(driver):
    return driver.execute_script("return document.getElementById('nec-report').textContent")


def progress(driver):
    return driver.find_element(By.ID, "nec-progress").text


def done(driver):
    return driver.find_element(By.TAG_NAME, "body").get_attribute("data-nec") == "done"


def ask(driver, button, what, expected):
    """Clicks the button and waits for NEC-2's answer; it must be gamma_tune's."""
    driver.find_element(By.ID, button).click()
    if not wait_for(driver, what, done):
        return
    if nec_text(driver) != expected:
        failures.append("%s:\n  page:\n%s\n  gamma_tune:\n%s\n  (%s)" %
                        (what, nec_text(driver), expected, progress(driver)))


def check_refinement_leaves_the_page_free(driver):
    """While NEC-2 refines, the progress line counts the runs and the page
    still designs: the worker, not the page, does the work. The feed line
    changes as the refinement starts; the page's report must follow it
    before the refinement ends."""
    driver.execute_script("""
        window.designedDuringNec = false;
        new MutationObserver(() => {
          if (document.body.dataset.nec === 'running') window.designedDuringNec = true;
        }).observe(document.getElementById('report'), { childList: true, characterData: true,
                                                         subtree: true });
        document.getElementById('nec-refine').click();
        document.getElementById('z').value = '75';
        document.getElementById('design').requestSubmit();""")
    wait_for(driver, "the progress line counting the runs",
             lambda d: "NEC-2 run" in progress(d) and " of at most " in progress(d) or done(d))
    wait_for(driver, "the refinement to end", done)
    if not driver.execute_script("return window.designedDuringNec"):
        failures.append("the page did not design while NEC-2 refined")
    field = driver.find_element(By.ID, "z")
    field.clear()
    field.send_keys("50", Keys.ENTER)


def check_stop(driver, expected, bare):
    """Stop ends the refinement part way; the answer before stays, and the
    next request runs in a new worker."""
    # Stop is pressed as the first run ends, as a builder would press it
    # part way.
    driver.execute_script("""
        const line = document.getElementById('nec-progress');
        const watch = new MutationObserver(() => {
          if (line.textContent.startsWith('NEC-2 run 1 of')) {
            watch.disconnect();
            document.getElementById('nec-stop').click();
          }
        });
        watch.observe(line, { childList: true, characterData: true, subtree: true });
        document.getElementById('nec-refine').click();""")
    wait_for(driver, "the stop", lambda d: progress(d).startswith("Stopped"))
    if not done(driver) or driver.find_element(By.ID, "nec-stop").is_enabled():
        failures.append("after Stop the page still shows NEC-2 running")
    if nec_text(driver) != expected:
        failures.append("Stop changed the answer before it")
    ask(driver, "nec-bare", "the bare element after a stop", bare)


def drop_deck(driver, deck_text):
    driver.execute_script("""
        const zone = document.getElementById('nec-drop-zone');
        const transfer = new DataTransfer();
        transfer.items.add(new File([arguments[0]], 'yagi28.nec', { type: 'text/plain' }));
        for (const type of ['dragover', 'drop']) {
          zone.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true,
                                                   cancelable: true }));
        }""", deck_text)
    wait_for(driver, "the dropped deck read",
             lambda d: d.find_element(By.ID, "nec-base-name").text == "Read: yagi28.nec")


def section_screenshot(driver, element_id, path):
    """A screenshot of the element's band of the page, whole, however far
    below the screen."""
    x, y, width, height = driver.execute_script(
        "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
        "return [0, r.top + scrollY, document.documentElement.scrollWidth, r.height];",
        element_id)
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "captureBeyondViewport": True,
        "clip": {"x": x, "y": y, "width": width, "height": height, "scale": 1}})
    path.write_bytes(base64.b64decode(shot["data"]))


def check_tower(driver, page_url, tune, fixtures):
    """A shunt-fed tower without R + jX: the page waits for NEC-2, and "The
    tower in NEC-2" shows gamma_tune's tower rows, NEC-2's base impedance
    and its check of the shunt feed."""
    driver.get(page_url + "#" + urllib.parse.urlencode(TOWER))
    if not wait_for(driver, "the tower waiting for NEC-2",
                    lambda d: "ask NEC-2 for the tower" in
                    d.find_element(By.ID, "analysis-summary").text):
        return
    driver.find_element(By.ID, "nec-tower").click()
    if not wait_for(driver, "the tower in NEC-2",
                    lambda d: done(d) and progress(d).startswith("NEC-2: Base impedance")):
        failures.append("  progress: %r" % progress(driver))
        return
    check_tower_rows(driver, tune, fixtures, TOWER_OPTIONS, 6)

    # Refined: NEC-2's strap and capacitor beside the model's, run by run.
    driver.find_element(By.ID, "nec-tower-refine").click()
    if not wait_for(driver, "the tower refined in NEC-2",
                    lambda d: done(d) and "NEC-2's input impedance, refined" in
                    d.find_element(By.ID, "match-section-table").text):
        failures.append("  progress: %r" % progress(driver))
        return
    check_tower_rows(driver, tune, fixtures, TOWER_OPTIONS + ["--nec-refine"], 17)


def check_tower_rows(driver, tune, fixtures, options, count):
    """The page's tower rows are gamma_tune's lines in gamma_tune's order:
    each row its label and the same figures, each heading its line."""
    run = subprocess.run([tune] + options, capture_output=True, cwd=fixtures,
                         timeout=WAIT_SECONDS, check=True)
    lines = run.stdout.decode("latin-1").split("\n")
    rows = driver.execute_script(
        "return [...document.querySelectorAll('#match-section-table tr')]"
        ".map((row) => [...row.cells].map((cell) => cell.textContent))")
    if len(rows) != count:
        failures.append("the tower in NEC-2 shows %r" % rows)
    at = 0
    for row in rows:
        if len(row) == 1:
            holds = lambda line, row=row: line == row[0]
        else:
            label, value = row
            holds = lambda line, label=label, value=value: (
                line.startswith("  " + label + " ") and
                line[len(label) + 2:].replace(",", "").split() == value.replace(",", "").split())
        found = next((i for i in range(at, len(lines)) if holds(lines[i])), None)
        if found is None:
            failures.append("the tower's row %r is not gamma_tune's after line %d: %r" %
                            (row, at, lines))
            return
        at = found + 1


def check_page(driver, page_url, tune, fixtures, screenshots):
    driver.set_window_size(1280, 900)
    driver.get(page_url + "#" + urllib.parse.urlencode(DIPOLE))
    if not wait_for(driver, "the page to start",
                    lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready")):
        return
    loaded = driver.execute_script("return typeof self.gammaNec")
    if loaded != "undefined":
        failures.append("the NEC-2 module was loaded before NEC-2 was asked for")

    bare = tune_section(tune, fixtures, DIPOLE_OPTIONS)
    ask(driver, "nec-bare", "the bare element", bare)
    ask(driver, "nec-verify", "the check of the match as designed",
        tune_section(tune, fixtures, DIPOLE_OPTIONS + ["--nec-verify"]))
    refined = tune_section(tune, fixtures, DIPOLE_OPTIONS + ["--nec-refine"])
    ask(driver, "nec-refine", "the refinement", refined)
    summary = progress(driver)
    if not summary.startswith("NEC-2: the bare element at 14.2 MHz is 65.10 -29.28j ohms."):
        failures.append("the summary does not give the bare element: " + summary)
    full_page_screenshot(driver, screenshots / "nec-desktop.png")
    check_refinement_leaves_the_page_free(driver)
    check_stop(driver, refined, bare)

    check_tower(driver, page_url, tune, fixtures)

    # The omega on the same dipole: its two capacitors refined, the strap
    # fixed.
    driver.get(page_url + "#" + urllib.parse.urlencode(DIPOLE + [("match", "omega"), ("L", "40")]))
    wait_for(driver, "the omega's NEC-2 asks",
             lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-match") == "omega"
             and d.find_element(By.ID, "nec-refine").is_displayed())
    ask(driver, "nec-refine", "the omega's refinement",
        tune_section(tune, fixtures, DIPOLE_OPTIONS + ["--omega", "--rod-length", "40",
                                                       "--nec-refine"]))

    # The Yagi's driver from its own deck, dropped on the page.
    driver.get(page_url + "#" + urllib.parse.urlencode(YAGI))
    wait_for(driver, "the page to start again",
             lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready"))
    drop_deck(driver, (fixtures / "yagi28.nec").read_text(encoding="latin-1"))
    ask(driver, "nec-refine", "the Yagi driver's refinement",
        tune_section(tune, fixtures, YAGI_OPTIONS + ["--nec-refine"]))
    driver.set_window_size(390, 844)
    overflow = driver.execute_script(
        "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
    if overflow > 0:
        failures.append("at phone width the page is %d pixels too wide" % overflow)
    # The NEC-2 part alone: the whole page at phone width is the other test's.
    section_screenshot(driver, "nec", screenshots / "nec-phone.png")

    browser_test.check_own_resources(driver, page_url, ("index.html", "gamma_web.js", "app.js",
                                                       "gamma_nec.js"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=pathlib.Path)
    parser.add_argument("--gamma-tune", required=True, type=pathlib.Path)
    parser.add_argument("--fixtures", required=True, type=pathlib.Path)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--chromedriver", required=True)
    parser.add_argument("--screenshots", required=True, type=pathlib.Path)
    args = parser.parse_args()

    args.screenshots.mkdir(parents=True, exist_ok=True)
    with browser(args.chromium, args.chromedriver, "gamma-web-nec-") as driver:
        check_page(driver, args.page.resolve().as_uri(), str(args.gamma_tune.resolve()),
                   args.fixtures.resolve(), args.screenshots)
    return browser_test.report(args.screenshots)


if __name__ == "__main__":
    sys.exit(main())
