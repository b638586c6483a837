#!/usr/bin/python3
"""The page in headless Chromium, opened from disk.

Types the worked design, reads the report and compares it with the console
program's own report lines; changes one answer through the address and
checks that the report follows; answers a refused spacing; gives the
analysis a build, a capacitor tube and a reading through the address and
an analyzer file through the file field, and checks the analysis and its
pictures; picks each match (gamma, omega, T, shunt-fed tower) and checks
its fields, section and refusals; writes screenshots at desktop and phone width into the
screenshots folder; then refuses a file far too large and takes a file
dropped on the page.
Everything the page and its workers ask for must come from its folder, as
Chromium's own network log records it; a script, a style sheet and an image
from another folder, written into the page's markup, must be refused by its
Content Security Policy.

Runs under Debian's own Python 3, which has selenium.
"""

import argparse
import base64
import contextlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

# A loaded machine can be slow to start a browser; the waits end as soon
# as the page shows what they wait for.
WAIT_SECONDS = 120

FIELDS = ["f", "r", "x", "z", "D", "d", "S"]
WORKED = ["14.2", "25", "-10", "50", "0.5", "0.25", "3"]
# The worked design with a feed line the rod cannot reach.
HIGH_LINE = ["14.2", "25", "-10", "500", "0.5", "0.25", "3"]
# The analysis of the worked design as built a little off, with a PTFE
# capacitor and a reading at the gamma's input.
ANALYSIS = [("L", "32"), ("C", "140"), ("P", "1500"), ("tube", "0.5"), ("diel", "ptfe"),
            ("mr", "35"), ("mx", "12")]

failures = []


def console_report(console, answers):
    """The report lines that the console program writes for the answers."""
    run = subprocess.run([console], input=("\n".join(answers + ["N"]) + "\n").encode(),
                         capture_output=True, timeout=WAIT_SECONDS, check=True)
    lines = run.stdout.decode("latin-1").split("\r\n")
    spacing = max(i for i, line in enumerate(lines) if "Gamma rod spacing ( > " in line)
    # After the report comes one empty line; the repeat prompt of a piped
    # run is never written.
    assert lines[-2:] == [" ", ""], lines[-3:]
    return "\n".join(lines[spacing + 1:-2])


@contextlib.contextmanager
def browser(chromium, chromedriver, prefix):
    """Headless Chromium on a profile of its own, quit and removed after."""
    profile = tempfile.mkdtemp(prefix=prefix)
    try:
        driver = start_browser(chromium, chromedriver, profile)
        try:
            yield driver
        finally:
            driver.quit()
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def report(screenshots):
    """The failures on standard error and status 1, or status 0."""
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print("screenshots in", screenshots)
    return 0


def start_browser(chromium, chromedriver, profile):
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ["--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + profile]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    # The performance log is Chromium's own record of every request the
    # page and its workers made (DevTools' Network events), which
    # check_own_resources reads.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    options.add_experimental_option("perfLoggingPrefs",
                                    {"enableNetwork": True, "enablePage": False})
    return webdriver.Chrome(service=Service(chromedriver), options=options)


def wait_for(driver, what, condition):
    """Waits until condition(driver) is true; records a failure otherwise."""
    try:
        WebDriverWait(driver, WAIT_SECONDS).until(condition)
        return True
    except TimeoutException:
        failures.append("timed out waiting for " + what)
        return False


def report_text(driver):
    return driver.execute_script("return document.getElementById('report').textContent")


def wait_for_report(driver, what, expected):
    if not wait_for(driver, what, lambda d: report_text(d) == expected):
        failures.append("  page:    %r\n  console: %r" % (report_text(driver), expected))


def type_answers(driver, answers):
    for field, answer in zip(FIELDS, answers):
        element = driver.find_element(By.ID, field)
        element.clear()
        element.send_keys(answer)
    driver.find_element(By.ID, FIELDS[-1]).send_keys(Keys.ENTER)


def full_page_screenshot(driver, path):
    width, height = driver.execute_script(
        "return [document.documentElement.scrollWidth, document.documentElement.scrollHeight]")
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": 1}})
    path.write_bytes(base64.b64decode(shot["data"]))


def shown(driver, element_id):
    return driver.execute_script(
        "const e = document.getElementById(arguments[0]); return e !== null && !e.hidden;",
        element_id)


def picture_drawn(driver, image_id):
    """True once the image has loaded and has a size: the SVG was drawn."""
    return driver.execute_script(
        "const i = document.getElementById(arguments[0]);"
        "return i.complete && i.naturalWidth > 0 && !i.closest('figure').hidden;", image_id)


def check_analysis(driver, page_url, analyzer_file):
    """The analysis of the worked design, settings from the address, the
    sweep from an analyzer file chosen in the file field."""
    driver.get(page_url + "#" + urllib.parse.urlencode(list(zip(FIELDS, WORKED)) + ANALYSIS))
    # The match as built on the antenna behind the reading: the reading's SWR.
    if not wait_for(driver, "the analysis of the build",
                    lambda d: "SWR 1.58" in d.find_element(By.ID, "analysis-summary").text):
        failures.append("  summary: %r" % driver.find_element(By.ID, "analysis-summary").text)
        return
    summary = driver.find_element(By.ID, "analysis-summary").text
    if "Move the strap" not in summary:
        failures.append("the reading's correction is not in the summary: " + summary)
    if driver.find_element(By.ID, "diel").get_attribute("value") != "ptfe":
        failures.append("the dielectric field does not show the address's choice")
    # The lists are the analysis's own: its units and its dielectrics.
    options = driver.execute_script(
        "return ['unit', 'diel'].map((id) => [...document.getElementById(id).options]"
        ".map((o) => o.value + '=' + o.text))")
    if options != [["in=inches", "cm=centimetres", "mm=millimetres", "m=metres"],
                   ["air=air (er 1.00058986)", "ptfe=ptfe (er 2.1)",
                    "polyethylene=polyethylene (er 2.25)", "custom=another, by its permittivity"]]:
        failures.append("the unit and dielectric lists are not the analysis's: %r" % options)
    for section in ["as-built", "sensitivity", "coax", "correction"]:
        if not shown(driver, section):
            failures.append("the %s section is not shown" % section)
    if "Rod inside the tube" not in driver.find_element(By.ID, "coax-table").text:
        failures.append("the coaxial capacitor's length is missing")

    # A reading gives the antenna, so the sweep from a file is of the build
    # without one.
    without_reading = [(key, value) for key, value in ANALYSIS if key not in ("mr", "mx")]
    driver.get(page_url + "#" + urllib.parse.urlencode(list(zip(FIELDS, WORKED)) + without_reading))
    wait_for(driver, "the analysis of the build without the reading",
             lambda d: "SWR 1.19" in d.find_element(By.ID, "analysis-summary").text)
    driver.find_element(By.ID, "file").send_keys(str(analyzer_file.resolve()))
    if not wait_for(driver, "the SWR plot and the Smith chart",
                    lambda d: picture_drawn(d, "swr-plot") and picture_drawn(d, "smith-chart")):
        return
    sweep = driver.find_element(By.ID, "sweep-table").text
    if "from " + analyzer_file.name not in sweep or "2:1 bandwidth" not in sweep:
        failures.append("the sweep does not name the file or its bandwidth: %r" % sweep)
    for image, description in [("swr-plot", "The SWR across the sweep: its lowest is "),
                               ("smith-chart", "on a Smith chart: its lowest SWR is ")]:
        if description not in driver.find_element(By.ID, image).get_attribute("alt"):
            failures.append("the picture %s has no description" % image)
    if "file" in urllib.parse.urlsplit(driver.current_url).fragment:
        failures.append("the address holds the file: " + driver.current_url)


def check_pictures(driver, width, narrow):
    """Each picture drawn at the width the screen asks for: on a phone the
    narrow one, shown at least at its own size so that its text is at least
    the body's; and a table wider than its box says that it scrolls."""
    if not wait_for(driver, "the pictures at %d pixels" % width,
                    lambda d: all(picture_drawn(d, i)
                                  for i in ["swr-plot", "smith-chart", "rx-plot"])):
        return
    for image in ["swr-plot", "smith-chart", "rx-plot"]:
        natural, shown_width, classes = driver.execute_script(
            "const i = document.getElementById(arguments[0]);"
            "return [i.naturalWidth, i.getBoundingClientRect().width, i.className];", image)
        if narrow and (natural != 320 or shown_width < natural or "narrow" not in classes):
            failures.append("at %d pixels %s is %s wide, drawn %s wide (class %r): not the "
                            "narrow picture at its own size" % (width, image, natural,
                                                                shown_width, classes))
        if not narrow and natural < 600:
            failures.append("at %d pixels %s is the narrow picture (%s wide)" %
                            (width, image, natural))
    wrong = driver.execute_script(
        "return [...document.querySelectorAll('.scroll')].filter((box) => {"
        "  const hint = box.previousElementSibling;"
        "  if (!hint || !hint.classList.contains('scroll-hint') || box.offsetParent === null)"
        "    return false;"
        "  return hint.hidden === (box.scrollWidth > box.clientWidth + 1);"
        "}).map((box) => box.firstElementChild.id)")
    if wrong:
        failures.append("at %d pixels these tables do not say whether they scroll: %s" %
                        (width, wrong))
    if narrow and not driver.execute_script(
            "return !document.getElementById('sensitivity-table').closest('.scroll')"
            ".previousElementSibling.hidden"):
        failures.append("at %d pixels the sensitivity table does not say that it scrolls" % width)


def check_keyboard_and_labels(driver):
    """Every control has a label; the analysis is reached and answered by
    the keyboard alone, tabbing from the top of the page."""
    unlabelled = driver.execute_script(
        "return [...document.querySelectorAll('input, select')]"
        ".filter((c) => c.labels.length === 0).map((c) => c.id)")
    if unlabelled:
        failures.append("controls without a label: %s" % unlabelled)
    for live in ["result-live", "analysis-summary"]:
        if driver.find_element(By.ID, live).get_attribute("role") != "status":
            failures.append("%s is not a live status region" % live)

    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
    reached = []
    for _ in range(60):
        ActionChains(driver).send_keys(Keys.TAB).perform()
        focused = driver.execute_script("return document.activeElement.id")
        reached.append(focused)
        if focused == "L":
            break
    if reached[-1] != "L":
        failures.append("tabbing never reached the rod length: %s" % reached)
        return
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL) \
        .send_keys("33", Keys.TAB).perform()
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL) \
        .send_keys("145", Keys.ENTER).perform()
    wait_for(driver, "the analysis of the build typed by keyboard",
             lambda d: "rod length 33.00 in (given), capacitor 145.00 pF (given)" in
             d.find_element(By.ID, "as-built").text)


def check_large_file(driver, analyzer_file):
    """A file far larger than any analyzer writes is refused unread, and the
    sweep keeps the file before it."""
    with tempfile.TemporaryDirectory(prefix="gamma-web-large-") as folder:
        large = pathlib.Path(folder) / "large.s1p"
        with open(large, "wb") as handle:
            handle.truncate(17 * 1024 * 1024)
        driver.find_element(By.ID, "file").send_keys(str(large))
        wait_for(driver, "the large file's refusal",
                 lambda d: "larger than 16 MB" in d.find_element(By.ID, "file-error").text)
    if "from " + analyzer_file.name not in driver.find_element(By.ID, "sweep-table").text:
        failures.append("a refused file replaced the sweep's file")


def check_dropped_file(driver):
    """A file dropped on the file field's box takes the place of the one
    chosen before."""
    driver.execute_script("""
        const zone = document.getElementById('drop-zone');
        const transfer = new DataTransfer();
        transfer.items.add(new File(['MHz,R,X\\n14.0,20,-15\\n14.2,25,-10\\n14.4,31,-4\\n'],
                                    'dropped.csv', { type: 'text/csv' }));
        for (const type of ['dragover', 'drop']) {
          zone.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true,
                                                   cancelable: true }));
        }""")
    wait_for(driver, "the dropped file's sweep",
             lambda d: "from dropped.csv" in d.find_element(By.ID, "sweep-table").text and
             picture_drawn(d, "swr-plot"))


def longest_task_ms(driver):
    return driver.execute_script("return window.gammaLongestTask || 0")


def watch_long_tasks(driver):
    """Starts recording the longest task the page's main thread runs."""
    driver.execute_script("""
        window.gammaLongestTask = 0;
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) {
            window.gammaLongestTask = Math.max(window.gammaLongestTask, entry.duration);
          }
        }).observe({ type: 'longtask' });""")


def check_large_sweep(driver, page_url):
    """A file of 200,000 points and a sweep of 100,001 frequencies are read
    and swept in the module's worker; the page's own longest task is
    printed (the main thread only shows the answers)."""
    driver.get(page_url + "#" + urllib.parse.urlencode(list(zip(FIELDS, WORKED))))
    wait_for(driver, "the module to start",
             lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready"))
    watch_long_tasks(driver)
    with tempfile.TemporaryDirectory(prefix="gamma-web-points-") as folder:
        path = pathlib.Path(folder) / "points_200k.s1p"
        lines = ["# MHz Z RI R 50"]
        for i in range(200000):
            f = 13.9 + 1.2 * i / 199999
            lines.append("%.7f %.4f %.4f" % (f, 25 + 20 * (f - 14.2), -10 + 150 * (f - 14.2)))
        path.write_text("\n".join(lines) + "\n")
        driver.find_element(By.ID, "file").send_keys(str(path))
        wait_for(driver, "the 200,000-point file's sweep",
                 lambda d: "from points_200k.s1p" in d.find_element(By.ID, "sweep-table").text)
    for field, value in [("from", "14"), ("to", "15"), ("step", "0.00001")]:
        element = driver.find_element(By.ID, field)
        element.clear()
        element.send_keys(value)
    driver.find_element(By.ID, "step").send_keys(Keys.ENTER)
    wait_for(driver, "the 100,001-point sweep",
             lambda d: "Every frequency of the sweep (100001)" in
             d.find_element(By.ID, "sweep-points-summary").text)
    # Chromium reports the tasks longer than 50 ms.
    longest = longest_task_ms(driver)
    print("main thread with a 200,000-point file and a 100,001-point sweep: " +
          ("longest task %.0f ms" % longest if longest > 0 else "no task longer than 50 ms"))


def check_file_warnings(driver):
    """The reader's warnings about a file's lines are shown beside it, as
    gamma_tune writes them; a UTF-16 file is refused as gamma_tune refuses
    it."""
    driver.execute_script("""
        const transfer = new DataTransfer();
        transfer.items.add(new File(['# MHz S MA R 50\\n14.0 1.2 10\\n14.2 0.1 20\\n14.4 0.3 30\\n'],
                                    'loud.s1p'));
        const zone = document.getElementById('drop-zone');
        zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true,
                                                   cancelable: true }));""")
    wait_for(driver, "the file's warning",
             lambda d: "Warning: line 2" in d.find_element(By.ID, "file-warnings").text)
    driver.execute_script("""
        const text = 'MHz,R,X\\n14.0,20,-15\\n14.2,25,-10\\n14.4,31,-4\\n';
        const bytes = new Uint8Array(2 + 2 * text.length);
        bytes[0] = 0xff;
        bytes[1] = 0xfe;
        for (let i = 0; i < text.length; ++i) bytes[2 + 2 * i] = text.charCodeAt(i);
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], 'wide.csv'));
        const zone = document.getElementById('drop-zone');
        zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true,
                                                   cancelable: true }));""")
    wait_for(driver, "the UTF-16 file's refusal",
             lambda d: "wide.csv" in d.find_element(By.ID, "analysis-summary").text)


def check_band_and_chart(driver, page_url, screenshots):
    """The match for a band and the tuning chart, from the address."""
    driver.get(page_url + "#" + urllib.parse.urlencode(
        list(zip(FIELDS, WORKED)) + [("L", "32"), ("C", "140"), ("bfrom", "14"), ("bto", "14.35"),
                                     ("chart", "yes")]))
    if wait_for(driver, "the tuning chart", lambda d: picture_drawn(d, "chart-plot")):
        if "For the band:" not in driver.find_element(By.ID, "band-match-notes").text:
            failures.append("the band's instruction is missing")
        driver.find_element(By.ID, "tuning-chart").screenshot(str(screenshots / "tuning_chart.png"))


def text_of(driver, element_id):
    return driver.find_element(By.ID, element_id).text


def check_matches(driver, page_url, screenshots):
    """Each match picked from the one choice: its own fields alone shown,
    its section, its build and its refusals as the analysis gives them."""
    tower = ["1.83", "20", "5", "50", "18", "1", "12"]
    own_fields = {"gamma": None, "omega": "omega-fields", "t": "t-fields",
                  "tower": "tower-fields"}
    rod_labels = {"omega": "Omega rod length as built (needed)",
                  "t": "Rod length as built, each side", "tower": "Strap height as built"}
    # [match, answers, fields typed, section title, a row of the build, summary]
    cases = [
        ("omega", WORKED, [("L", "24")], "Omega match: rod length 24.00 in (given, the strap fixed)",
         "Shunt capacitor voltage (V RMS)", "SWR 1.00."),
        ("t", WORKED, [("balun", "1")], "T match, fed from a balanced line of 50 ohms",
         "Voltage across each capacitor (V RMS)", "SWR 1.00."),
        ("tower", tower, [("th", "1620")],
         "Tower: 1620.00 in high (0.251 wavelengths), equivalent diameter 18 in",
         "Capacitor voltage (V RMS)", "SWR 1.00."),
    ]
    for match, answers, typed, title, row, summary in cases:
        driver.get(page_url + "#" + urllib.parse.urlencode(list(zip(FIELDS, answers))))
        if not wait_for(driver, "the gamma before the " + match,
                        lambda d: shown(d, "as-built") and not shown(d, "match-section")):
            continue
        Select(driver.find_element(By.ID, "match")).select_by_value(match)
        for field, value in typed:
            driver.find_element(By.ID, field).send_keys(value, Keys.ENTER)
        if not wait_for(driver, "the %s's section" % match,
                        lambda d: text_of(d, "match-section-title") == title and
                        summary in text_of(d, "analysis-summary")):
            failures.append("  %s: %r, %r" % (match, text_of(driver, "match-section-title"),
                                               text_of(driver, "analysis-summary")))
            continue
        for other, box in own_fields.items():
            if box is not None and shown(driver, box) != (other == match):
                failures.append("picking the %s, the %s's fields are %s" %
                                (match, other, "shown" if shown(driver, box) else "hidden"))
        rod_label = driver.execute_script(
            "return document.querySelector('label[for=\"L\"]').textContent")
        if rod_label != rod_labels[match]:
            failures.append("picking the %s, the rod length is labelled %r" % (match, rod_label))
        if row not in text_of(driver, "as-built-table"):
            failures.append("the %s as built has no row %r" % (match, row))
        if ("match=" + match) not in urllib.parse.urlsplit(driver.current_url).fragment:
            failures.append("the address does not keep the match: " + driver.current_url)
        if (shown(driver, "nec-tower") != (match == "tower") or
                shown(driver, "nec-verify") != (match != "tower")):
            failures.append("the NEC-2 asks for the %s are not its own" % match)
    full_page_screenshot(driver, screenshots / "tower_desktop.png")

    # The omega's sensitivity is of its two capacitors.
    driver.get(page_url + "#" + urllib.parse.urlencode(list(zip(FIELDS, WORKED)) +
                                                       [("match", "omega"), ("L", "24")]))
    wait_for(driver, "the omega's sensitivity",
             lambda d: "shunt" in text_of(d, "sensitivity-table"))
    driver.set_window_size(390, 844)
    overflow = driver.execute_script(
        "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
    if overflow > 0:
        failures.append("the omega at phone width is %d pixels too wide" % overflow)
    full_page_screenshot(driver, screenshots / "omega_phone.png")
    driver.set_window_size(1366, 900)

    # Refusals as the analysis words them; the tower without R + jX waits
    # for NEC-2 and says so.
    for match, answers, pairs, expected in [
            ("t", WORKED, [], "Not analysed: no T match is possible with these parameters: the "
             "two sections reach a balanced input of at most 150.3615 ohms, below the 200 ohms "
             "of the 4:1 balun; use a balun of a ratio of at most 3.00, or give the rod length as "
             "built and the series capacitor as built."),
            ("omega", WORKED, [], "Not analysed: an omega match needs its rod length as built."),
            ("tower", ["1.83", "", "", "50", "18", "1", "12"], [("th", "1620")],
             "The tower's base impedance: give R + jX, or leave them empty and ask NEC-2 for the "
             "tower (below), which models it over its ground.")]:
        driver.get(page_url + "#" + urllib.parse.urlencode(
            list(zip(FIELDS, answers)) + [("match", match)] + pairs))
        if not wait_for(driver, "the %s refused" % match,
                        lambda d: text_of(d, "analysis-summary") == expected):
            failures.append("  summary: %r" % text_of(driver, "analysis-summary"))


def check_long_field(driver, page_url):
    """An address holding a field far longer than any answer fills the field
    with its first 64 characters, and the address is written back cut."""
    long_answer = "1" * 100000
    driver.get(page_url + "#" + urllib.parse.urlencode(list(zip(FIELDS, WORKED))) +
               "&P=" + long_answer)
    wait_for(driver, "the long field cut to 64 characters",
             lambda d: d.find_element(By.ID, "P").get_attribute("value") == "1" * 64)
    wait_for(driver, "the address written back cut",
             lambda d: len(urllib.parse.urlsplit(d.current_url).fragment) < 300)


def check_page(driver, page_url, console, screenshots, analyzer_file):
    driver.set_window_size(1366, 900)
    driver.get(page_url)
    if not wait_for(driver, "the module to start",
                    lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready")):
        return

    # The worked design, typed: exactly the console's report lines.
    type_answers(driver, WORKED)
    wait_for_report(driver, "the worked design's report", console_report(console, WORKED))
    fragment = urllib.parse.parse_qs(urllib.parse.urlsplit(driver.current_url).fragment)
    if {key: value[0] for key, value in fragment.items()} != dict(zip(FIELDS, WORKED)):
        failures.append("the address does not hold the answers: " + driver.current_url)

    # One answer changed through the address: the report follows, and the
    # field shows the new answer.
    driver.get(page_url + "#" + urllib.parse.urlencode(list(zip(FIELDS, HIGH_LINE))))
    wait_for_report(driver, "the report of the address's design", console_report(console, HIGH_LINE))
    if driver.find_element(By.ID, "z").get_attribute("value") != "500":
        failures.append("the feed line field does not show the address's answer")
    summary = driver.find_element(By.ID, "result-summary").text
    if "150.3615 ohms" not in summary:
        failures.append("the largest matchable feed line is not named: " + summary)

    # A spacing not above D/2 + d/2 is refused and explained beside S.
    spacing = driver.find_element(By.ID, "S")
    spacing.clear()
    spacing.send_keys("0.375", Keys.ENTER)
    wait_for(driver, "the refused spacing's message",
             lambda d: "S must be greater than D/2 + d/2" in d.find_element(By.ID, "S-error").text)
    if report_text(driver) != "" or spacing.get_attribute("aria-invalid") != "true":
        failures.append("a refused spacing still shows a report or is not marked")
    bound = driver.find_element(By.ID, "S-bound").text
    if "Gamma rod spacing ( >   0.4)" not in bound:
        failures.append("the spacing bound is not shown as the dialog shows it: %r" % bound)

    # The analysis by keyboard, then with its pictures, then at phone width
    # nothing wider than the screen.
    driver.get(page_url + "#" + urllib.parse.urlencode(list(zip(FIELDS, WORKED))))
    wait_for_report(driver, "the worked design from the address", console_report(console, WORKED))
    check_keyboard_and_labels(driver)
    check_analysis(driver, page_url, analyzer_file)
    check_band_and_chart(driver, page_url, screenshots)
    check_matches(driver, page_url, screenshots)
    driver.get(page_url + "#" + urllib.parse.urlencode(list(zip(FIELDS, WORKED))))
    wait_for_report(driver, "the worked design from the address", console_report(console, WORKED))
    check_pictures(driver, 1366, narrow=False)
    full_page_screenshot(driver, screenshots / "desktop.png")
    driver.set_window_size(390, 844)
    overflow = driver.execute_script(
        "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
    if overflow > 0:
        failures.append("at phone width the page is %d pixels too wide" % overflow)
    check_pictures(driver, 390, narrow=True)
    full_page_screenshot(driver, screenshots / "phone.png")
    check_large_file(driver, analyzer_file)
    check_dropped_file(driver)
    check_file_warnings(driver)
    check_long_field(driver, page_url)
    check_large_sweep(driver, page_url)

    check_own_resources(driver, page_url)
    check_policy_refuses_other_files(driver, page_url)


# The schemes of what the page makes itself: its pictures and workers as
# blob: addresses, its module's WebAssembly read back from a data: address.
OWN_SCHEMES = ("blob:", "data:")


def page_requests(driver, page_url):
    """The addresses the page and its workers asked for since the log was
    last read, from Chromium's own network log (not the page's own view of
    its loads, which is empty for file: addresses)."""
    folder = page_url.split("#")[0].rsplit("/", 1)[0] + "/"
    asked = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] != "Network.requestWillBeSent":
            continue
        params = message["params"]
        # The browser's own pages (a new tab's) are not the page's.
        if not params.get("documentURL", "").startswith((folder,) + OWN_SCHEMES):
            continue
        asked.append(params["request"]["url"])
    return folder, asked


def check_own_resources(driver, page_url, needed=("index.html", "gamma_web.js", "app.js")):
    """Every request of the page and its workers since the log was last
    read went to the page's folder (or to what the page made itself), the
    page's own files among them, and the browser's console reports no
    error (a load its Content Security Policy refused is one)."""
    folder, asked = page_requests(driver, page_url)
    outside = sorted({url for url in asked if not url.startswith((folder,) + OWN_SCHEMES)})
    if outside:
        failures.append("requests outside the page's folder %s: %s" % (folder, outside))
    files = {url[len(folder):].split("#")[0] for url in asked if url.startswith(folder)}
    missing = [name for name in needed if name not in files]
    if missing:
        failures.append("the browser's network log holds no request for %s (it holds %s)"
                        % (missing, sorted(files)))
    for entry in driver.get_log("browser"):
        if entry["level"] == "SEVERE":
            failures.append("browser console: " + entry["message"])


def check_policy_refuses_other_files(driver, page_url):
    """What the page's policy refuses: a script, a style sheet and an image
    from another folder of the disk, written into a copy of the page's
    markup as an injection would put them, while the page's own files still
    run (the copy is the site's, beside its scripts)."""
    site = pathlib.Path(urllib.parse.unquote(urllib.parse.urlparse(page_url).path)).parent
    work = pathlib.Path(tempfile.mkdtemp(prefix="gamma-web-policy-"))
    try:
        other = work / "other"
        copy = work / "site"
        other.mkdir()
        copy.mkdir()
        (other / "injected.js").write_text("document.body.dataset.injected = 'yes';\n")
        (other / "injected.css").write_text("body { outline: 9px solid red; }\n")
        (other / "injected.svg").write_text(
            '<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>')
        for name in ("app.js", "gamma_web.js"):
            shutil.copy(site / name, copy / name)
        injected = other.as_uri() + "/"
        markup = ('<script src="%sinjected.js"></script><link rel="stylesheet" '
                  'href="%sinjected.css"><img src="%sinjected.svg" alt="">'
                  % (injected, injected, injected))
        html = (site / "index.html").read_text(encoding="utf-8")
        (copy / "index.html").write_text(html.replace("<main>", markup + "<main>", 1),
                                         encoding="utf-8")
        driver.get_log("browser")
        driver.get((copy / "index.html").as_uri())
        wait_for(driver, "the page to start beside the injected markup",
                 lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready"))
        refused = set()

        def all_refused(d):
            for entry in d.get_log("browser"):
                if "Content Security Policy" in entry["message"]:
                    refused.update(name for name in ("injected.js", "injected.css",
                                                     "injected.svg")
                                   if name in entry["message"])
            return len(refused) == 3
        if not wait_for(driver, "the policy's refusal of each injected file", all_refused):
            failures.append("refused only %s" % sorted(refused))
        state = driver.execute_script(
            "return [document.body.dataset.injected || '', getComputedStyle(document.body)"
            ".outlineStyle]")
        if state != ["", "none"]:
            failures.append("the page's policy let in a file from another folder: %r" % state)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=pathlib.Path)
    parser.add_argument("--console", required=True)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--chromedriver", required=True)
    parser.add_argument("--screenshots", required=True, type=pathlib.Path)
    parser.add_argument("--analyzer-file", required=True, type=pathlib.Path)
    args = parser.parse_args()

    args.screenshots.mkdir(parents=True, exist_ok=True)
    with browser(args.chromium, args.chromedriver, "gamma-web-browser-") as driver:
        check_page(driver, args.page.resolve().as_uri(), args.console, args.screenshots,
                   args.analyzer_file)
    return report(args.screenshots)


if __name__ == "__main__":
    sys.exit(main())
