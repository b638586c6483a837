#!/usr/bin/python3
"""The page reading an analyzer in headless Chromium, opened from disk.

gamma_tune --watch reads the simulated analyzer on a pseudo-terminal and
keeps each sweep; the page then reads the same sweeps through a stand-in
serial port, an object of the Web Serial API written from the analyzers'
public protocols (the text shell: each byte echoed, CR LF line ends, the
prompt "ch> ", "NAME?" for an unknown command; the V2 family's registers:
INDICATE, the version registers, the sweep's registers and its FIFO of
32-byte values), and must show the same block after each sweep as
gamma_tune, on each protocol, its pictures redrawn with the sweeps before faded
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
from selenium.webdriver.support.ui import Select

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
  const SWEEPS = @SWEEPS@;
  const encoder = new TextEncoder();
  const seen = { blocks: [], opened: 0, closed: 0, scans: 0, garbageAt: -1, protocol: 'shell' };
  window.standIn = seen;
  // The V2 family's registers: each whole command run as it comes; the
  // FIFO emptied starts the next sweep, whose values it then gives, 32
  // bytes each (the reference 2^30, the reflected wave 2^30 S11, the
  // point's index).
  const v2 = { pending: [], fifo: 0, lines: [] };
  function registers(chunk, say) {
    v2.pending.push(...chunk);
    for (;;) {
      const op = v2.pending[0];
      const size = [0x10, 0x11, 0x12].includes(op) ? 2 : [0x18, 0x20].includes(op) ? 3
          : op === 0x21 ? 4 : op === 0x22 ? 6 : op === 0x23 ? 10 : 1;
      if (v2.pending.length === 0 || v2.pending.length < size) return;
      const c = v2.pending.splice(0, size);
      if (op === 0x0d) {
        say([0x32]);
      } else if (op === 0x10) {
        say([{ 0xf0: 2, 0xf1: 1, 0xf2: 2, 0xf3: 2, 0xf4: 2 }[c[1]] ?? 0]);
      } else if (op === 0x20 && c[1] === 0x30) {
        v2.fifo = 0;
        v2.lines = SWEEPS[Math.min(seen.scans++, SWEEPS.length - 1)];
      } else if (op === 0x18 && c[1] === 0x30) {
        const out = [];
        for (let k = 0; k < c[2]; ++k, ++v2.fifo) {
          const index = v2.fifo % v2.lines.length;
          const [, re, im] = v2.lines[index].split(' ').map(Number);
          const value = new DataView(new ArrayBuffer(32));
          value.setInt32(0, 2 ** 30, true);
          value.setInt32(8, Math.round(re * 2 ** 30), true);
          value.setInt32(12, Math.round(im * 2 ** 30), true);
          value.setUint16(24, index, true);
          out.push(...new Uint8Array(value.buffer));
        }
        say(out);
      }
    }
  }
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
          if (seen.protocol === 'v2') {
            registers(chunk, (bytes) => device.enqueue(new Uint8Array(bytes)));
            return;
          }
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


def watched_sweeps(tune, simulator, folder, protocol):
    """gamma_tune's blocks of SWEEPS sweeps of the simulated analyzer
    speaking the protocol, its device, and the data lines of each sweep it
    recorded."""
    folder = folder / protocol
    folder.mkdir()
    control = folder / "control"
    control.write_text("rod 28\ncap 120\nprotocol %s\n" % protocol)
    records = folder / "records"
    records.mkdir()
    device = subprocess.Popen([simulator, str(control)], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE)
    try:
        path = device.stdout.readline().decode().strip()
        run = subprocess.run([tune] + GEOMETRY + BUILD + SWEEP +
                             ["--measured-analyzer", path, "--analyzer-protocol", protocol,
                              "--watch", "--watch-count", str(SWEEPS), "--record", str(records)],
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


def check_loop(driver, page_url, protocol, expected, device, sweeps):
    added = open_page(driver, page_url, STAND_IN.replace("@SWEEPS@", json.dumps(sweeps)))
    driver.execute_script("window.standIn.protocol = arguments[0]", protocol)
    Select(driver.find_element(By.ID, "analyzer-protocol")).select_by_value(protocol)
    driver.find_element(By.ID, "analyzer-read").click()
    if not wait_for(driver, "%d sweeps of the stand-in" % SWEEPS,
                    lambda d: len(seen(d, "blocks")) >= SWEEPS):
        failures.append("  status: %r" % status_text(driver))
    blocks = seen(driver, "blocks")[:SWEEPS]
    for i, (page, tune) in enumerate(zip(blocks, expected)):
        if same_block(page, STAND_IN_DEVICE) != same_block(tune, device):
            failures.append("%s, sweep %d: the page's block is not gamma_tune's:\n%s\n---\n%s" %
                            (protocol, i + 1, page, tune))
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
    added = open_page(driver, page_url, STAND_IN.replace("@SWEEPS@", json.dumps(sweeps)))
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

    runs = {}
    with tempfile.TemporaryDirectory(prefix="gamma-web-analyzer-") as folder:
        for protocol in ["shell", "v2"]:
            runs[protocol] = watched_sweeps(args.gamma_tune, args.simulator,
                                            pathlib.Path(folder), protocol)
    for protocol, (expected, _, sweeps) in runs.items():
        if len(expected) != SWEEPS or len(sweeps) != SWEEPS:
            failures.append("gamma_tune on %s gave %d blocks and %d records" %
                            (protocol, len(expected), len(sweeps)))
    if not failures:
        page_url = args.page.resolve().as_uri()
        with browser(args.chromium, args.chromedriver, "gamma-web-analyzer-") as driver:
            driver.set_script_timeout(WAIT_SECONDS)
            for protocol, run in runs.items():
                check_loop(driver, page_url, protocol, *run)
            check_faults(driver, page_url, runs["shell"][2])
            check_without_web_serial(driver, page_url)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
