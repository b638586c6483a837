#!/usr/bin/python3
"""The page reading an analyzer in headless Chromium, opened from disk.

gamma_tune --watch reads the simulated analyzer on a pseudo-terminal and
keeps each sweep; the page then reads the same sweeps through a stand-in
serial port, an object of the Web Serial API written from the analyzers'
public text shell (each byte echoed, CR LF line ends, the prompt "ch> ",
"NAME?" for an unknown command), and must show the same block after each
sweep as gamma_tune, its pictures redrawn with the sweeps before faded
behind. Then a sweep of garbage is a message and the next sweep, the port
unplugged ends the reading with the port closed, and a browser without
Web Serial says so and keeps the file field.

Runs under Debian's own Python 3, which has selenium.
"""

import argparse
import json
import pathlib
import re
import subprocess
import sys
import tempfile

from selenium.webdriver.common.by import By

import browser_test
from browser_test import WAIT_SECONDS, browser, wait_for

failures = browser_test.failures

GEOMETRY = ["--frequency", "14.2", "--line", "50", "--element-diameter", "0.5",
            "--rod-diameter", "0.25", "--spacing", "3"]
BUILD = ["--rod-length", "28", "--capacitance", "120"]
SWEEP = ["--sweep", "14:14.3:0.05"]
# The same request in the page's address: R and X left to the readings.
ADDRESS = "f=14.2&z=50&D=0.5&d=0.25&S=3&L=28&C=120&holds=readings&from=14&to=14.3&step=0.05"
SWEEPS = 3
STAND_IN_DEVICE = "USB 0483:5740"

# The stand-in port: navigator.serial gives it to requestPort. It answers
# the text shell from the sweeps gamma_tune recorded, the k-th scan with
# the k-th sweep (the last again after them), and keeps what the page did.
STAND_IN = r"""
(() => {
  const SWEEPS = %s;
  const encoder = new TextEncoder();
  const seen = { blocks: [], opened: 0, closed: 0, scans: 0, garbageAt: -1 };
  window.standIn = seen;
  function answer(command) {
    const words = command.split(/\s+/);
    if (command === '') return '';
    if (command === 'version') return '1.2.27-stand-in\r\n';
    if (words[0] === 'scan' && words.length === 5 && words[4] === '3') {
      const k = seen.scans++;
      if (k === seen.garbageAt) return '\u0007garbage \u00ff\u00fe\r\n';
      const lines = SWEEPS[Math.min(k, SWEEPS.length - 1)];
      return lines.slice(0, Number(words[3])).map((line) => line + '\r\n').join('');
    }
    return words[0] + '?\r\n';
  }
  class StandInPort {
    getInfo() { return { usbVendorId: 0x0483, usbProductId: 0x5740 }; }
    async open(options) {
      if (!(Number.isInteger(options?.baudRate) && options.baudRate > 0)) {
        throw new TypeError('baudRate must be a whole number above 0');
      }
      if (this.readable) throw new DOMException('The port is already open.', 'InvalidStateError');
      let device;
      this.readable = new ReadableStream({ start(controller) { device = controller; } });
      const say = (text) => device.enqueue(encoder.encode(text));
      let line = '';
      this.writable = new WritableStream({
        write(chunk) {
          for (const byte of chunk) {
            const c = String.fromCharCode(byte);
            if (c !== '\r') {
              line += c;
              say(c);
              continue;
            }
            say('\r\n' + answer(line.trim()) + 'ch> ');
            line = '';
          }
        },
      });
      seen.unplug = () => device.error(new DOMException('The device has been lost.',
                                                        'NetworkError'));
      ++seen.opened;
    }
    async close() {
      ++seen.closed;
      this.readable = null;
      this.writable = null;
    }
  }
  // The blobs the page shows its pictures from, to read them back (the
  // page's policy lets nothing fetch them).
  const blobs = new Map();
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const url = createObjectURL(blob);
    blobs.set(url, blob);
    return url;
  };
  seen.picture = (id) => blobs.get(document.getElementById(id).src)?.text() ?? '';
  const port = new StandInPort();
  Object.defineProperty(Navigator.prototype, 'serial', {
    configurable: true,
    get: () => ({ requestPort: async () => port, getPorts: async () => [port] }),
  });
  document.addEventListener('DOMContentLoaded', () => {
    const block = document.getElementById('analyzer-block');
    new MutationObserver(() => {
      if (block.textContent !== '' && block.textContent !== seen.blocks.at(-1)) {
        seen.blocks.push(block.textContent);
      }
    }).observe(block, { childList: true, characterData: true, subtree: true });
  });
})();
"""

NO_WEB_SERIAL = "delete Navigator.prototype.serial;"


def watched_sweeps(tune, simulator, folder):
    """gamma_tune's blocks of SWEEPS sweeps of the simulated analyzer, its
    device, and the data lines of each sweep it recorded."""
    control = folder / "control"
    control.write_text("rod 28\ncap 120\n")
    records = folder / "records"
    records.mkdir()
    device = subprocess.Popen([simulator, str(control)], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE)
    try:
        path = device.stdout.readline().decode().strip()
        run = subprocess.run([tune] + GEOMETRY + BUILD + SWEEP +
                             ["--measured-analyzer", path, "--watch", "--watch-count",
                              str(SWEEPS), "--record", str(records)],
                             capture_output=True, timeout=WAIT_SECONDS)
    finally:
        device.stdin.close()
        device.wait(timeout=WAIT_SECONDS)
    if run.returncode != 0:
        failures.append("gamma_tune --watch: status %d: %s" % (run.returncode, run.stderr))
    blocks = [block for block in run.stdout.decode().split("\n\n") if block != ""]
    sweeps = []
    for record in sorted(records.iterdir()):
        sweeps.append([line for line in record.read_text().splitlines()
                       if line and line[0] not in "!#"])
    return blocks, path, sweeps


def same_block(block, device):
    """The block without the time and the device it was read from."""
    block = block.strip("\n").replace(" from " + device + ": ", " from DEVICE: ")
    return re.sub(r" at \d\d:\d\d:\d\d UTC ", " at TIME ", block, count=1)


def seen(driver, key):
    return driver.execute_script("return window.standIn[arguments[0]]", key)


def picture_text(driver, image_id):
    """The SVG text of a picture shown from a blob."""
    return driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "Promise.resolve(window.standIn.picture(arguments[0])).then(done, () => done(''));",
        image_id)


def open_page(driver, page_url, script):
    added = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})
    # A fresh page each time: the address alone changing only changes its hash.
    driver.get("about:blank")
    driver.get(page_url + "#" + ADDRESS)
    wait_for(driver, "the page to load", lambda d: d.execute_script(
        "return document.body.dataset.ready === 'true'"))
    return added["identifier"]


def status_text(driver):
    return driver.find_element(By.ID, "analyzer-status").text


def check_loop(driver, page_url, expected, device, sweeps):
    added = open_page(driver, page_url, STAND_IN % json.dumps(sweeps))
    driver.find_element(By.ID, "analyzer-read").click()
    if not wait_for(driver, "%d sweeps of the stand-in" % SWEEPS,
                    lambda d: len(seen(d, "blocks")) >= SWEEPS):
        failures.append("  status: %r" % status_text(driver))
    blocks = seen(driver, "blocks")[:SWEEPS]
    for i, (page, tune) in enumerate(zip(blocks, expected)):
        if same_block(page, STAND_IN_DEVICE) != same_block(tune, device):
            failures.append("sweep %d: the page's block is not gamma_tune's:\n%s\n---\n%s" %
                            (i + 1, page, tune))
    # The pictures are of the latest sweep, the sweeps before faded behind.
    wait_for(driver, "the pictures of the sweeps",
             lambda d: "stroke-opacity" in picture_text(d, "swr-plot") and
             "stroke-opacity" in picture_text(d, "smith-chart"))
    file_name = driver.find_element(By.ID, "file-name").text
    if not file_name.startswith("Read from " + STAND_IN_DEVICE + ": sweep "):
        failures.append("the file's name after the sweeps: %r" % file_name)
    driver.find_element(By.ID, "analyzer-stop").click()
    wait_for(driver, "the port closed after Stop", lambda d: seen(d, "closed") == 1)
    if not driver.find_element(By.ID, "analyzer-read").is_displayed():
        failures.append("Read from the analyzer is not offered again after Stop")
    driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added})


def check_faults(driver, page_url, sweeps):
    added = open_page(driver, page_url, STAND_IN % json.dumps(sweeps))
    driver.execute_script("window.standIn.garbageAt = 1")
    driver.find_element(By.ID, "analyzer-read").click()
    garbage = 'USB 0483:5740 answered "scan 14000000 14300000 7 3" with "'
    wait_for(driver, "the message of the sweep of garbage",
             lambda d: status_text(d).startswith(garbage))
    if "not a frequency in Hz" not in status_text(driver):
        failures.append("the sweep of garbage: %r" % status_text(driver))
    # The next sweep after the message, the device made sure of again.
    wait_for(driver, "the sweep after the garbage",
             lambda d: any(b.startswith("Sweep 2 at ") for b in seen(d, "blocks")))
    driver.execute_script("window.standIn.unplug()")
    wait_for(driver, "the port unplugged",
             lambda d: "went away" in status_text(d) and seen(d, "closed") == 1)
    if not status_text(driver).startswith(STAND_IN_DEVICE):
        failures.append("the port unplugged: %r" % status_text(driver))
    if not driver.find_element(By.ID, "analyzer-read").is_displayed():
        failures.append("Read from the analyzer is not offered again after the port went away")
    driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added})


def check_without_web_serial(driver, page_url):
    added = open_page(driver, page_url, NO_WEB_SERIAL)
    text = status_text(driver)
    if "no Web Serial" not in text:
        failures.append("a browser without Web Serial: %r" % text)
    if not driver.find_element(By.ID, "file").is_enabled():
        failures.append("a browser without Web Serial: the file field is not offered")
    driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=pathlib.Path)
    parser.add_argument("--gamma-tune", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--chromedriver", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="gamma-web-analyzer-") as folder:
        expected, device, sweeps = watched_sweeps(args.gamma_tune, args.simulator,
                                                  pathlib.Path(folder))
    if len(expected) != SWEEPS or len(sweeps) != SWEEPS:
        failures.append("gamma_tune gave %d blocks and %d records" % (len(expected), len(sweeps)))
    else:
        page_url = args.page.resolve().as_uri()
        with browser(args.chromium, args.chromedriver, "gamma-web-analyzer-") as driver:
            driver.set_script_timeout(WAIT_SECONDS)
            check_loop(driver, page_url, expected, device, sweeps)
            check_faults(driver, page_url, sweeps)
            check_without_web_serial(driver, page_url)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
