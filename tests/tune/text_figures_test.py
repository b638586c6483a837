"""Every figure of gamma_tune's text report is in its JSON document.

Runs gamma_tune twice on each command line, as text and with --json, and
looks for every number of the text among the numbers of the document (its
values, and the numbers in its texts) at the text's precision: a figure
the text shows and the JSON lacks is one a renderer computed on its own.
The cases are a gamma on an antenna file with a sweep, a band match and a
tuning chart; a gamma corrected from a file of readings; a gamma in
centimetres from one reading with a coaxial capacitor; the gamma, the
omega and the T match of an element in NEC-2, checked and refined; and a
shunt-fed tower in NEC-2, checked and refined.

The JSON gives every length in inches (its names end in _in, a figure
per length in _per_in); the text gives them in the report's unit, so each
such number counts in that unit too.

Words that hold a number of their own are not figures: a ratio such as
"2:1", the return loss "above 60 dB". A spread written "+/-0.16" is the
figure 0.16.

Usage: text_figures_test.py GAMMA_TUNE FIXTURES

The NEC-2 runs need nec2c on the PATH, as the NEC-2 tests do.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

GEOMETRY = ["--frequency", "14.2", "--line", "50", "--element-diameter", "0.5",
            "--rod-diameter", "0.25", "--spacing", "3"]
WORKED = GEOMETRY + ["--resistance", "25", "--reactance", "-10"]
DIPOLE = ["--frequency", "14.2", "--line", "50", "--element-diameter", "1",
          "--rod-diameter", "0.375", "--spacing", "6", "--element-length", "384.43"]
TOWER = ["--frequency", "3.8", "--line", "50", "--element-diameter", "12",
         "--rod-diameter", "0.5", "--spacing", "12", "--tower-height", "720",
         "--radials", "4", "--radial-length", "600"]
NEC = ["--nec-verify", "--nec-refine"]

NUMBER = re.compile(r"(?<![\w.])[-+]?\d+(?:\.\d+)?(?![\w.])")
NOT_FIGURES = [re.compile(r"\d+(?:\.\d+)?:1\b"), re.compile(r"above 60 dB")]


def cases(fixtures, scratch):
    antenna = os.path.join(fixtures, "antenna.csv")
    chart = os.path.join(scratch, "chart.svg")
    return {
        "gamma on a file, swept, for a band, charted":
            GEOMETRY + ["--antenna", antenna, "--sweep", "14.0:14.4:0.1",
                        "--band", "14.0:14.35", "--tuning-chart", chart],
        "gamma from a file of readings":
            GEOMETRY + ["--rod-length", "30", "--capacitance", "150",
                        "--measured-file", antenna, "--sweep", "14.0:14.4:0.1"],
        "gamma in cm from a reading, coaxial capacitor":
            WORKED + ["--unit", "cm", "--rod-length", "80", "--capacitance", "150",
                      "--measured", "40,5", "--capacitor-tube", "2.5",
                      "--permittivity", "2.1"],
        "gamma in NEC-2": DIPOLE + NEC + ["--sweep", "14.0:14.4:0.2"],
        "omega in NEC-2": DIPOLE + NEC + ["--omega", "--rod-length", "40"],
        "T match in NEC-2": DIPOLE + NEC + ["--t-match"],
        "shunt-fed tower in NEC-2": TOWER + NEC,
    }


# Inches in each unit of --unit.
PER_INCH = {"in": 1.0, "ft": 1.0 / 12.0, "cm": 2.54, "mm": 25.4, "m": 0.0254}


def json_numbers(value, into, inch=1.0, key=""):
    """Every number of the document, a length also in the unit of which
    one inch is `inch`."""
    if isinstance(value, dict):
        for name, item in value.items():
            json_numbers(item, into, inch, name)
    elif isinstance(value, list):
        for item in value:
            json_numbers(item, into, inch, key)
    elif isinstance(value, bool) or value is None:
        pass
    elif isinstance(value, (int, float)):
        into.append(float(value))
        if key.endswith("_per_in"):
            into.append(float(value) / inch)
        elif key.endswith("_in"):
            into.append(float(value) * inch)
    elif isinstance(value, str):
        into.extend(float(m.group()) for m in NUMBER.finditer(value))


def text_figures(text):
    """(line number, figure as written, its decimals, its value)."""
    for number, line in enumerate(text.splitlines(), 1):
        for pattern in NOT_FIGURES:
            line = pattern.sub(" ", line)
        line = line.replace("+/-", " ")
        for m in NUMBER.finditer(line):
            written = m.group()
            decimals = len(written.split(".")[1]) if "." in written else 0
            yield number, written, decimals, float(written)


def run(program, args):
    done = subprocess.run([program] + args, capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        raise RuntimeError("%s exited %d: %s" % (" ".join(args), done.returncode, done.stderr))
    return done.stdout


def main():
    program, fixtures = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name, args in cases(fixtures, scratch).items():
            text = run(program, args)
            document = json.loads(run(program, args + ["--json"]))
            numbers = []
            json_numbers(document, numbers, PER_INCH[document["inputs"]["length_unit"]])
            missing = []
            for line, written, decimals, value in text_figures(text):
                half = 0.5 * 10.0 ** -decimals * (1.0 + 1e-9)
                if not any(abs(n - value) <= half for n in numbers):
                    missing.append("  line %d: %s in %r" % (line, written,
                                                           text.splitlines()[line - 1]))
            if missing:
                failures += 1
                print("%s: figures of the text that the JSON lacks\n%s" % (name, "\n".join(missing)))
    if failures:
        print("%d of the cases show figures the JSON lacks" % failures)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
