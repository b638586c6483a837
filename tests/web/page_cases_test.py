#!/usr/bin/python3
"""What a builder meets on the page, case by case, in headless Chromium
opened from disk: each case a row of CASES, run on a desktop of 1366 pixels
and on a phone of 390 pixels at device scale 3, and its figures held
against gamma_tune's own text for the same request.

Runs under Debian's own Python 3, which has selenium.
"""

import argparse
import pathlib
import subprocess
import sys
import tempfile
import urllib.parse

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser_test
from browser_test import WAIT_SECONDS, browser, shown, text_of, wait_for

failures = browser_test.failures

FIELDS = browser_test.FIELDS
WORKED = browser_test.WORKED
GEOMETRY = ["--line", "50", "--element-diameter", "0.5", "--rod-diameter", "0.25",
            "--spacing", "3"]
WORKED_OPTIONS = ["--frequency", "14.2", "--resistance", "25", "--reactance", "-10"] + GEOMETRY
# Readings at the gamma's input of the worked design built at 31.67 in and
# 158.22 pF, the antenna behind them varying across the band.
READINGS = "MHz,R,X\n14.0,41.2,-25.3\n14.2,55.94,-3.24\n14.4,70.1,19.8\n"

# (name, width, height, device scale, mobile)
SCREENS = [("desktop", 1366, 900, 1, False), ("phone", 390, 844, 3, True)]


class Case:
    """The page's driver, gamma_tune and a folder for its files."""

    def __init__(self, driver, page_url, tune, folder, fixtures, screen):
        self.driver, self.page_url, self.tune = driver, page_url, tune
        self.folder, self.fixtures, self.screen = folder, fixtures, screen

    def fail(self, text):
        failures.append("%s: %s" % (self.screen, text))

    def open(self, pairs, fresh=True):
        """The page at the address of the pairs: a page of its own (no file
        kept from the case before), or the same page given a new address."""
        if fresh:
            self.driver.get("about:blank")
        self.driver.get(self.page_url + "#" + urllib.parse.urlencode(pairs))

    def wait(self, what, condition):
        if wait_for(self.driver, "%s (%s)" % (what, self.screen), condition):
            return True
        self.fail("gave up waiting for " + what)
        return False

    def gamma_tune(self, options, cwd=None):
        """gamma_tune's report lines for the options."""
        run = subprocess.run([self.tune] + options, capture_output=True, timeout=WAIT_SECONDS,
                             cwd=cwd or self.folder)
        if run.returncode != 0:
            self.fail("gamma_tune %s: status %d, %s" % (options, run.returncode,
                                                        run.stderr.decode("latin-1")))
        return run.stdout.decode("latin-1").split("\n")

    def cells(self, table_id, part="tbody"):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#' + arguments[0] + ' ' + arguments[1] +"
            " ' tr')].map((row) => [...row.cells].map((cell) => cell.textContent))",
            table_id, part)

    def rows(self, table_id):
        return dict((row[0], row[1]) for row in self.cells(table_id) if len(row) >= 2)

    def drop(self, zone, name, text):
        self.driver.execute_script("""
            const transfer = new DataTransfer();
            transfer.items.add(new File([arguments[1]], arguments[0]));
            document.getElementById(arguments[2]).dispatchEvent(
                new DragEvent('drop', { dataTransfer: transfer, bubbles: true,
                                        cancelable: true }));""", name, text, zone)


def block(lines, heading):
    """The lines from the one starting with heading to the next empty one."""
    start = next((i for i, line in enumerate(lines) if line.startswith(heading)), None)
    if start is None:
        return []
    end = next((i for i in range(start, len(lines)) if lines[i] == ""), len(lines))
    return lines[start:end]


def tokens(cells):
    return " ".join(cells).split()


def t_match_through_its_balun(case):
    """The T on a 50-ohm line through its 4:1 balun: the top says the input
    the line sees, and the Result is the T's own design, gamma_tune's
    design block, each side's rod and capacitor."""
    answers = ["14.2", "70", "0", "50", "0.5", "0.25", "3"]
    case.open(list(zip(FIELDS, answers)) + [("match", "t")])
    lines = case.gamma_tune(["--frequency", "14.2", "--resistance", "70", "--reactance", "0"] +
                            GEOMETRY + ["--t-match"])
    balun = next((l for l in lines if l.startswith("  Through the 4:1 balun (ohms)")), "")
    through = " ".join(balun.split()[-2:])
    if not case.wait("the T's input through its balun",
                     lambda d: text_of(d, "analysis-summary").startswith(
                         "As built: input impedance %s ohms, SWR 1.00." % through)):
        case.fail("T summary %r, gamma_tune %r" % (text_of(case.driver, "analysis-summary"),
                                                    balun))
    design = "\n".join(block(lines, "Design"))
    if not case.wait("the T's design block", lambda d: browser_test.report_text(d) == design):
        case.fail("T design:\n  page %r\n  gamma_tune %r" %
                  (browser_test.report_text(case.driver), design))
    rod = next((l.split()[-1] for l in lines if l.startswith("  Gamma length (inches)")), "?")
    pf = next((l.split()[-1] for l in lines if l.startswith("  Gamma capacitor (pF)")), "?")
    summary = text_of(case.driver, "result-summary")
    if "each side a rod of %s in and a capacitor of %s pF" % (rod, pf) not in summary:
        case.fail("T result %r, gamma_tune's side %s in, %s pF" % (summary, rod, pf))


def readings_sweep(case):
    """A sweep of a file of readings: the antenna behind the readings at
    each point, the corrected build swept and the correction at each
    reading, all as gamma_tune gives them."""
    case.open(list(zip(FIELDS, WORKED)) +
              [("L", "31.67"), ("C", "158.22"), ("holds", "readings"), ("from", "14"),
               ("to", "14.4"), ("step", "0.1")])
    if not case.wait("the page to start", lambda d: d.find_element(
            By.TAG_NAME, "body").get_attribute("data-ready")):
        return
    (case.folder / "readings.csv").write_text(READINGS)
    case.drop("drop-zone", "readings.csv", READINGS)
    if not case.wait("the readings' sweep",
                     lambda d: len(case.cells("sweep-points-table")) == 5 and
                     shown(d, "correction-each")):
        return
    lines = case.gamma_tune(WORKED_OPTIONS + ["--rod-length", "31.67", "--capacitance", "158.22",
                                              "--measured-file", "readings.csv",
                                              "--sweep", "14:14.4:0.1"])
    rows = case.rows("sweep-table")
    sweep = block(lines, "Band sweep")
    corrected = next((l for l in sweep if l.startswith("Corrected build: ")), "")
    if rows.get("Corrected build") != corrected[len("Corrected build: "):] or not corrected:
        case.fail("corrected build: page %r, gamma_tune %r" % (rows.get("Corrected build"),
                                                               corrected))
    source = "Antenna impedance behind the readings in readings.csv"
    if source not in sweep or rows.get("Antenna impedance") != source[len("Antenna impedance "):]:
        case.fail("the sweep's antenna: page %r" % rows.get("Antenna impedance"))
    points = [tokens(row) for row in case.cells("sweep-points-table")]
    header = next(i for i, l in enumerate(sweep) if l.split()[:1] == ["MHz"])
    expected = [l.split() for l in sweep[header + 1:header + 6]]
    if points != expected:
        case.fail("sweep points: page %r, gamma_tune %r" % (points, expected))
    each = block(lines, "Correction at each reading")[2:]
    shown_each = [tokens(row) for row in case.cells("correction-each-table")]
    if shown_each != [l.split() for l in each] or not each:
        case.fail("correction at each reading: page %r, gamma_tune %r" % (shown_each, each))


def band_match_and_chart(case):
    """The match for a band with both 2:1 bands, and the tuning chart's
    grid of seven rods by seven capacitors, as gamma_tune prints them."""
    case.open(list(zip(FIELDS, WORKED)) + [("L", "32"), ("C", "140"), ("bfrom", "14"),
                                           ("bto", "14.35"), ("chart", "yes")])
    if not case.wait("the page to start", lambda d: d.find_element(
            By.TAG_NAME, "body").get_attribute("data-ready")):
        return
    element = case.fixtures / "element_20m.s1p"
    case.driver.find_element(By.ID, "file").send_keys(str(element))
    if not case.wait("the tuning chart's grid",
                     lambda d: len(case.cells("tuning-chart-grid")) == 7):
        return
    lines = case.gamma_tune(WORKED_OPTIONS + [
        "--rod-length", "32", "--capacitance", "140", "--band", "14:14.35", "--tuning-chart",
        str(case.folder / "chart.svg"), "--antenna", "element_20m.s1p"], cwd=case.fixtures)
    bands = [l.split(": ", 1)[1].strip() for l in lines if l.startswith("  SWR 2:1 band, ")]
    edges = case.rows("band-match-table")
    shown_bands = [edges.get("SWR 2:1 band, single frequency"), edges.get("SWR 2:1 band, band")]
    if shown_bands != bands or len(bands) != 2:
        case.fail("the band's 2:1 bands: page %r, gamma_tune %r" % (shown_bands, bands))
    chart = block(lines, "Tuning chart: ")
    head = tokens(case.cells("tuning-chart-grid", "thead")[0])
    grid = [tokens(row) for row in case.cells("tuning-chart-grid")]
    if [head] + grid != [l.split() for l in chart[1:9]]:
        case.fail("the tuning chart's grid: page %r, gamma_tune %r" % ([head] + grid, chart))
    caption = case.driver.find_element(By.CSS_SELECTOR, "#tuning-chart-grid caption").text
    if not chart or chart[0] != caption:
        case.fail("the chart's caption %r, gamma_tune %r" % (caption, chart[:1]))


def second_address(case):
    """A second address opened in the same tab names its own design: R and
    X it leaves out are empty, not the first address's."""
    case.open(list(zip(FIELDS, WORKED)))
    if not case.wait("the first address's design",
                     lambda d: browser_test.report_text(d) != ""):
        return
    without = [(key, value) for key, value in zip(FIELDS, WORKED) if key not in ("r", "x")]
    case.open(without, fresh=False)
    if not case.wait("the second address's design",
                     lambda d: text_of(d, "result-summary").startswith("Enter all seven")):
        case.fail("second address: %r" % text_of(case.driver, "result-summary"))
    values = [case.driver.find_element(By.ID, key).get_attribute("value") for key in "rx"]
    fragment = urllib.parse.parse_qs(urllib.parse.urlsplit(case.driver.current_url).fragment)
    if values != ["", ""] or "r" in fragment or "x" in fragment:
        case.fail("the second address kept R and X: %r, %s" % (values, case.driver.current_url))


def refused_field(case):
    """A field refused gives no analysis from its default."""
    case.open(list(zip(FIELDS, WORKED)) + [("P", "0")])
    if not case.wait("the power refused",
                     lambda d: text_of(d, "P-error") == "Must be above 0."):
        return
    if not case.wait("no analysis",
                     lambda d: text_of(d, "analysis-summary").startswith(
                         "Not analysed: correct the marked fields")):
        case.fail("refused power: %r" % text_of(case.driver, "analysis-summary"))
    for section in ["as-built", "sensitivity"]:
        if shown(case.driver, section):
            case.fail("a refused power still shows %s" % section)


def refusal_names_the_fields(case):
    """A refusal names the page's fields, not gamma_tune's options, and
    marks the fields it names."""
    case.open(list(zip(FIELDS, WORKED)) + [("L", "32"), ("C", "140"), ("bfrom", "14"),
                                           ("bto", "14.35")])
    if not case.wait("the band refused",
                     lambda d: text_of(d, "analysis-summary").startswith(
                         "Not analysed: the band (band from and to) needs the antenna")):
        case.fail("the band's refusal: %r" % text_of(case.driver, "analysis-summary"))
        return
    if "--" in text_of(case.driver, "analysis-summary"):
        case.fail("the refusal names an option: %r" % text_of(case.driver, "analysis-summary"))
    marked = case.driver.execute_script(
        "return ['bfrom', 'bto', 'L'].map((id) => "
        "document.getElementById(id).getAttribute('aria-invalid'))")
    if marked != ["true", "true", "false"]:
        case.fail("the fields the refusal names are marked %r" % marked)


def r_and_x_from_a_file(case):
    """R and X left to an analyzer file: the top says where they came from
    and shows gamma_tune's design block on them."""
    case.open([(key, value) for key, value in zip(FIELDS, WORKED) if key not in ("r", "x")])
    if not case.wait("the page to start", lambda d: d.find_element(
            By.TAG_NAME, "body").get_attribute("data-ready")):
        return
    case.driver.find_element(By.ID, "file").send_keys(str(case.fixtures / "element_20m.s1p"))
    lines = case.gamma_tune(["--frequency", "14.2"] + GEOMETRY + ["--antenna", "element_20m.s1p"],
                            cwd=case.fixtures)
    design = "\n".join(block(lines, "Design"))
    if not case.wait("the design on the file's R and X",
                     lambda d: browser_test.report_text(d) == design):
        case.fail("the Result:\n  page %r\n  gamma_tune %r" %
                  (browser_test.report_text(case.driver), design))
    antenna = lines[0].split("antenna ", 1)[1].split(" ohms")[0] if lines else "?"
    summary = text_of(case.driver, "result-summary")
    if not summary.startswith("R and X from the antenna's impedance from element_20m.s1p at "
                              "14.2 MHz, "):
        case.fail("the top does not say where R and X came from: %r (gamma_tune %r)" %
                  (summary, antenna))


# The contrast of a colour pair, WCAG's relative luminance, and the
# background an element's text is drawn on: its own and its ancestors'
# backgrounds over the canvas.
CONTRAST = """
const parse = (text) => {
  const m = text.match(/rgba?\\(([^)]+)\\)/);
  if (!m) return null;
  const p = m[1].split(/[ ,\\/]+/).filter(Boolean).map(Number);
  return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
};
const blend = (c, under) => [0, 1, 2].map((i) => c[i] * c[3] + under[i] * (1 - c[3]));
const luminance = (c) => {
  const f = (v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]);
};
const ratio = (a, b) => {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};
const probe = document.createElement('div');
probe.style.background = 'Canvas';
document.body.append(probe);
const canvas = parse(getComputedStyle(probe).backgroundColor);
probe.remove();
const background = (element) => {
  const layers = [];
  for (let e = element; e; e = e.parentElement) {
    const c = parse(getComputedStyle(e).backgroundColor);
    if (c && c[3] > 0) {
      layers.push(c);
      if (c[3] >= 1) break;
    }
  }
  return layers.reverse().reduce((under, c) => blend(c, under), canvas);
};
"""


def contrast_light_and_dark(case):
    """Every text shown and the focus ring meet WCAG AA in light and in
    dark mode, measured from the computed styles: 4.5:1 for text (3:1 when
    large), 3:1 for the ring."""
    for scheme in ["light", "dark"]:
        case.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": scheme}]})
        for pairs in [list(zip(FIELDS, WORKED)) + [("P", "0"), ("th", "x")],
                      list(zip(FIELDS, WORKED)) + browser_test.ANALYSIS +
                      [("from", "14"), ("to", "14.35"), ("step", "0.05")]]:
            case.open(pairs)
            if not case.wait("the page to answer", lambda d: d.find_element(
                    By.TAG_NAME, "body").get_attribute("data-ready") and
                    text_of(d, "analysis-summary") != "Waiting for the module to load."):
                continue
            poor = case.driver.execute_script(CONTRAST + """
                const poor = [];
                for (const e of document.querySelectorAll('body *')) {
                  const own = [...e.childNodes].some((n) => n.nodeType === 3 &&
                                                            n.textContent.trim() !== '');
                  if (!own && !e.matches('input, select')) continue;
                  const style = getComputedStyle(e);
                  if (e.getClientRects().length === 0 || style.visibility === 'hidden' ||
                      e.closest(':disabled') || e.closest('[hidden]')) continue;
                  const under = background(e);
                  const color = blend(parse(style.color), under);
                  const size = parseFloat(style.fontSize);
                  const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
                  const r = ratio(color, under);
                  if (r < (large ? 3 : 4.5)) {
                    poor.push((e.id || e.tagName) + ' ' + style.color + ' on ' +
                              under.map(Math.round) + ': ' + r.toFixed(2));
                  }
                }
                return poor;""")
            if poor:
                case.fail("%s mode: text below its contrast: %s" % (scheme, poor[:8]))
        field = case.driver.find_element(By.ID, "f")
        case.driver.execute_script("document.activeElement.blur()")
        ActionChains(case.driver).move_to_element(field).click().perform()
        ring = case.driver.execute_script(CONTRAST + """
            const e = document.activeElement;
            const style = getComputedStyle(e);
            return [e.id, style.outlineStyle,
                    ratio(blend(parse(style.outlineColor), background(e.parentElement)),
                          background(e.parentElement))];""")
        if ring[1] == "none" or ring[2] < 3:
            case.fail("%s mode: the focus ring of %s is %s at %.2f:1" % (scheme, ring[0], ring[1],
                                                                         ring[2]))
    case.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def scroll_regions_focusable(case):
    """Every box that scrolls can be reached by the keyboard."""
    case.open(list(zip(FIELDS, WORKED)) + [("from", "13.9"), ("to", "14.5"), ("step", "0.003"),
                                           ("L", "32"), ("C", "140")])
    if not case.wait("the sweep", lambda d: len(case.cells("sweep-points-table")) > 100):
        return
    case.driver.execute_script("document.getElementById('sweep-points').open = true")
    unreachable = case.driver.execute_script("""
        return [...document.querySelectorAll('body *')].filter((e) => {
          const style = getComputedStyle(e);
          const scrolls = (/(auto|scroll)/.test(style.overflowX) &&
                           e.scrollWidth > e.clientWidth + 1) ||
                          (/(auto|scroll)/.test(style.overflowY) &&
                           e.scrollHeight > e.clientHeight + 1);
          return scrolls && e.getClientRects().length > 0 && e.tabIndex < 0 &&
                 !e.querySelector('a[href], button, input, select, textarea, [tabindex]');
        }).map((e) => e.id || e.className || e.tagName);""")
    if unreachable:
        case.fail("boxes that scroll and cannot be focused: %s" % unreachable)


def words(case):
    """The pictures' descriptions read as sentences, and the note on what
    follows a number says what the reader does."""
    case.open(list(zip(FIELDS, WORKED)) + [("from", "14"), ("to", "14.35"), ("step", "0.05"),
                                           ("chart", "yes"), ("bfrom", "14"), ("bto", "14.35")])
    if not case.wait("the page to start", lambda d: d.find_element(
            By.TAG_NAME, "body").get_attribute("data-ready")):
        return
    case.driver.find_element(By.ID, "file").send_keys(str(case.fixtures / "element_20m.s1p"))
    if not case.wait("the pictures", lambda d: all(
            browser_test.picture_drawn(d, i) for i in ["swr-plot", "smith-chart", "chart-plot"])):
        return
    for image in ["swr-plot", "smith-chart", "rx-plot", "chart-plot"]:
        alt = case.driver.find_element(By.ID, image).get_attribute("alt")
        if not alt[:1].isupper() or not alt.endswith(".") or " MHz." in alt.replace(
                "at 14.2000 MHz.", "") or "band MHz" in alt:
            case.fail("the description of %s is not a sentence: %r" % (image, alt))
    note = text_of(case.driver, "answers-note")
    if "ignored" in note or "refused" not in note:
        case.fail("the note on what follows a number: %r" % note)
    field = case.driver.find_element(By.ID, "f")
    field.clear()
    field.send_keys("14.2abc", Keys.ENTER)
    case.wait("14.2abc refused", lambda d: text_of(d, "f-error") != "")


# Whether a text report reads at 12 px at least and, wider than its box,
# says that it scrolls.
REPORT_READS = """
const box = document.getElementById(arguments[0]);
const hint = box.previousElementSibling;
const size = parseFloat(getComputedStyle(box).fontSize);
const wide = box.scrollWidth > box.clientWidth + 1;
return [size, wide, hint.classList.contains('scroll-hint') && hint.hidden === !wide];"""


def report_reads(case, report_id):
    size, wide, hinted = case.driver.execute_script(REPORT_READS, report_id)
    if size < 12 or not hinted:
        case.fail("%s: %.2f px text, %s, its hint %s" % (
            report_id, size, "wider than its box" if wide else "within its box",
            "right" if hinted else "wrong"))


def phone_in_one_hand(case):
    """The build, its SWR and the next move stay in view while a phone's
    fields are filled in; the report reads at 12 px and says it scrolls;
    no figure is broken across lines."""
    case.open(list(zip(FIELDS, ["14.2", "47", "-8", "50", "0.5", "0.25", "3"])) +
              [("L", "32"), ("C", "140"), ("mr", "35"), ("mx", "12")])
    if not case.wait("the build's analysis",
                     lambda d: "Next: Move the strap" in text_of(d, "build-summary") or
                     (case.screen.startswith("desktop") and shown(d, "as-built"))):
        case.fail("the summary kept in view: %r" % text_of(case.driver, "build-summary"))
        return
    report_reads(case, "report")
    broken = case.driver.execute_script(
        "return [...document.querySelectorAll('.figure')].filter((f) => f.offsetParent !== null"
        " && (f.getClientRects().length > 1 || (f.nextSibling !== null"
        " && /^ ?%/.test(f.nextSibling.textContent)))).map((f) => f.textContent)")
    if broken:
        case.fail("figures broken across lines: %s" % broken)
    impedances = case.driver.execute_script(
        "return [...document.querySelectorAll('#as-built-table .figure')]"
        ".map((f) => f.textContent).filter((t) => / [-+][0-9.]+j$/.test(t))")
    if len(impedances) < 3:
        case.fail("the impedances as built are not figures of their own: %s" % impedances)
    if not case.screen.startswith("phone"):
        return
    for field in ["L", "mr", "step"]:
        in_view = case.driver.execute_script("""
            document.getElementById(arguments[0]).scrollIntoView({ block: 'center' });
            const r = document.getElementById('build-summary').getBoundingClientRect();
            return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight;""", field)
        if not in_view:
            case.fail("the build's summary is out of view at the field %s" % field)


# The 28.5 MHz dipole, from its length alone.
DIPOLE = [("f", "28.5"), ("z", "50"), ("D", "0.75"), ("d", "0.375"), ("S", "4"),
          ("EL", "190.61")]
DIPOLE_OPTIONS = ["--frequency", "28.5", "--line", "50", "--element-diameter", "0.75",
                  "--rod-diameter", "0.375", "--spacing", "4", "--element-length", "190.61"]


def nec_done(driver):
    return driver.find_element(By.TAG_NAME, "body").get_attribute("data-nec") == "done"


def nec_text(driver):
    return driver.execute_script("return document.getElementById('nec-report').textContent")


def element_alone(case):
    """NEC-2 from the element's length alone, R and X left empty: the
    refinement is gamma_tune's, the Result is the design on NEC-2's element
    said as such, and the focus stays on the button pressed, by keyboard,
    through the run and after it."""
    case.open(DIPOLE)
    if not case.wait("the page to start", lambda d: d.find_element(
            By.TAG_NAME, "body").get_attribute("data-ready")):
        return
    refine = case.driver.find_element(By.ID, "nec-refine")
    case.driver.execute_script("arguments[0].focus()", refine)
    case.driver.execute_script("""
        window.focusDuringNec = [];
        new MutationObserver(() => {
          window.focusDuringNec.push(document.activeElement.id);
        }).observe(document.getElementById('nec-progress'), { childList: true, subtree: true,
                                                              characterData: true });""")
    refine.send_keys(Keys.ENTER)
    if not case.wait("the refinement of the element alone",
                     lambda d: nec_done(d) and nec_text(d) != ""):
        case.fail("NEC-2 said: %r" % text_of(case.driver, "nec-progress"))
        return
    lines = case.gamma_tune(DIPOLE_OPTIONS + ["--nec-refine"])
    text = "\n".join(lines)
    expected = text[text.index("\nNEC-2 model: "):]
    report_reads(case, "nec-report")
    if nec_text(case.driver) != expected:
        case.fail("the refinement:\n  page %r\n  gamma_tune %r" % (nec_text(case.driver), expected))
    raw = next((l for l in lines if l.startswith("  NEC-2 raw (R = 50) ")), "")
    if raw.split()[5:7] != ["24.40", "41.66"]:
        case.fail("gamma_tune's raw refinement is %r, not 24.40 in, 41.66 pF" % raw)
    design = "\n".join(block(lines, "Design"))
    if not case.wait("the design on NEC-2's element",
                     lambda d: browser_test.report_text(d) == design):
        case.fail("the Result:\n  page %r\n  gamma_tune %r" %
                  (browser_test.report_text(case.driver), design))
    if not text_of(case.driver, "result-summary").startswith(
            "R and X from NEC-2's bare element at 28.5 MHz, 64.98 -27.11j ohms."):
        case.fail("the Result does not say where R and X came from: %r" %
                  text_of(case.driver, "result-summary"))
    focus = case.driver.execute_script("return [document.activeElement.id, window.focusDuringNec]")
    if focus[0] != "nec-refine" or any(f != "nec-refine" for f in focus[1]):
        case.fail("the focus left the refine button: after %r, during %r" % tuple(focus))


def nec_answer_out_of_date(case):
    """A NEC-2 answer stays while its inputs are the page's, is marked out
    of date when one changes, and runs again from its button; an input it
    does not use leaves it as it is."""
    case.open(DIPOLE + [("r", "70"), ("x", "0")])
    if not case.wait("the page to start", lambda d: d.find_element(
            By.TAG_NAME, "body").get_attribute("data-ready")):
        return
    case.driver.find_element(By.ID, "nec-verify").click()
    if not case.wait("the check", lambda d: nec_done(d) and nec_text(d) != ""):
        return
    checked = nec_text(case.driver)
    notes = text_of(case.driver, "nec-design")
    if "NEC-2 checks the build designed on it: rod 25.21 in, capacitor 42.20 pF" not in notes or \
            "not NEC-2's element" not in notes:
        case.fail("NEC-2 does not say which build it checks: %r" % notes)
    stale = lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-nec-stale")
    for field, value, out_of_date in [("mr", "40", "false"), ("P", "400", "true")]:
        element = case.driver.find_element(By.ID, field)
        element.clear()
        element.send_keys(value, Keys.ENTER)
        if not case.wait("the answer %s after %s" % ("out of date" if out_of_date == "true"
                                                     else "kept", field),
                         lambda d: stale(d) == out_of_date):
            case.fail("after %s: stale %r" % (field, stale(case.driver)))
    if not shown(case.driver, "nec-stale") or nec_text(case.driver) != checked:
        case.fail("the out-of-date answer is not marked, or not kept")
    case.driver.find_element(By.ID, "nec-again").click()
    case.wait("the check run again",
              lambda d: nec_done(d) and stale(d) == "false" and not shown(d, "nec-stale"))


def tower_answer_kept(case):
    """The tower's analysis from NEC-2 stands after its check, is marked out
    of date when the power changes, and runs again from its button."""
    case.open([("f", "1.83"), ("z", "50"), ("D", "18"), ("d", "1"), ("S", "12"),
               ("match", "tower"), ("th", "1620")])
    if not case.wait("the tower waiting for NEC-2",
                     lambda d: "ask NEC-2" in text_of(d, "analysis-summary")):
        return
    case.driver.find_element(By.ID, "nec-tower").click()
    if not case.wait("the tower in NEC-2", lambda d: nec_done(d) and shown(d, "as-built")):
        return
    stale = lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-nec-stale")
    if stale(case.driver) != "false" or not text_of(case.driver, "result-summary").startswith(
            "R and X from NEC-2's base impedance of the tower"):
        case.fail("the tower's answer: %r" % text_of(case.driver, "result-summary"))
    power = case.driver.find_element(By.ID, "P")
    power.send_keys("400", Keys.ENTER)
    case.wait("the tower's answer out of date",
              lambda d: stale(d) == "true" and shown(d, "nec-stale"))
    case.driver.find_element(By.ID, "nec-again").click()
    case.wait("the tower checked again at 400 W",
              lambda d: nec_done(d) and stale(d) == "false" and
              "At 400 W" in text_of(d, "as-built-table"))


CASES = [t_match_through_its_balun, readings_sweep, band_match_and_chart, second_address,
         refused_field, refusal_names_the_fields, r_and_x_from_a_file, contrast_light_and_dark, scroll_regions_focusable,
         words, phone_in_one_hand]
NEC_CASES = [element_alone, nec_answer_out_of_date, tower_answer_kept]


def set_screen(driver, width, height, scale, mobile):
    driver.set_window_size(width, height)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=pathlib.Path)
    parser.add_argument("--gamma-tune", required=True, type=pathlib.Path)
    parser.add_argument("--fixtures", required=True, type=pathlib.Path)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--chromedriver", required=True)
    parser.add_argument("--screenshots", required=True, type=pathlib.Path)
    parser.add_argument("--nec", action="store_true", help="the page has its NEC-2 module")
    args = parser.parse_args()

    args.screenshots.mkdir(parents=True, exist_ok=True)
    with browser(args.chromium, args.chromedriver, "gamma-web-cases-") as driver, \
            tempfile.TemporaryDirectory(prefix="gamma-web-cases-") as folder:
        for name, width, height, scale, mobile in SCREENS:
            set_screen(driver, width, height, scale, mobile)
            for run in CASES + (NEC_CASES if args.nec else []):
                run(Case(driver, args.page.resolve().as_uri(), str(args.gamma_tune.resolve()),
                         pathlib.Path(folder), args.fixtures.resolve(), name + ", " +
                         run.__name__))
        browser_test.check_own_resources(driver, args.page.resolve().as_uri())
    return browser_test.report(args.screenshots)


if __name__ == "__main__":
    sys.exit(main())
