"""Reads every antenna file of a corpus with gamma_tune's reader (through
antenna_points) and with an independent one, and compares every value.

Touchstone files are read by scikit-rf, CSV files by Python's csv module.
scikit-rf 0.15.4 reads the option line's fields only in their usual order
and misses a few things the Touchstone format allows, so each file is
handed to it restated: the first option line in the usual order (later
ones dropped, as the format ignores them), [Reference] with its value on
the next line, the default option line written out where the file has
none, the byte order mark and the [Begin Information] block and
[Matrix Format] left out. The numbers themselves reach it untouched.

usage: corpus_check.py ANTENNA_POINTS CORPUS_DIR
"""
import csv
import os
import re
import subprocess
import sys
import tempfile

import numpy

# scikit-rf 0.15.4 still uses the aliases that NumPy 1.24 removed.
numpy.complex = complex
numpy.float = float
numpy.int = int
import skrf  # noqa: E402

UNITS = {"hz": 1e-6, "khz": 1e-3, "mhz": 1.0, "ghz": 1e3}


def restated_option_line(fields):
    unit, parameter, form, reference = "ghz", "s", "ma", "50"
    i = 0
    while i < len(fields):
        f = fields[i].lower()
        if f in UNITS:
            unit = f
        elif f in ("s", "y", "z"):
            parameter = f
        elif f in ("ma", "db", "ri"):
            form = f
        elif f == "r":
            reference = fields[i + 1]
            i += 1
        i += 1
    return "# %s %s %s r %s" % (unit, parameter, form, reference)


def restated_touchstone(text):
    lines = re.split(r"\r\n|\r|\n", text.lstrip("\ufeff"))
    out, option_seen, information = [], False, False
    for line in lines:
        code = line.split("!", 1)[0].strip()
        key = code.lower()
        if information:
            information = not key.startswith("[end information]")
            continue
        if key.startswith("[begin information]"):
            information = True
        elif key.startswith("[matrix format]"):
            pass
        elif key.startswith("[reference]"):
            out.append("[Reference]")
            rest = code[len("[reference]"):].strip()
            if rest:
                out.append(rest)
        elif code.startswith("#"):
            if not option_seen:
                out.append(restated_option_line(code[1:].split()))
            option_seen = True
        else:
            out.append(line)
    if not option_seen:
        out.insert(0, restated_option_line([]))
    return "\n".join(out) + "\n"


def touchstone_points(path):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    suffix = ".ts" if path.lower().endswith(".ts") else ".s1p"
    with tempfile.NamedTemporaryFile("w", suffix=suffix, delete=False) as f:
        f.write(restated_touchstone(text))
        name = f.name
    try:
        t = skrf.Touchstone(name)
    finally:
        os.unlink(name)
    hz, values = t.get_sparameter_arrays()
    reference = float(t.reference[0])
    normalised = t.version != "2.0"
    points = []
    for f, v in zip(hz, values[:, 0, 0]):
        if t.parameter == "s":
            z = reference * (1 + v) / (1 - v)
        elif t.parameter == "z":
            z = v * reference if normalised else v
        else:
            z = (reference if normalised else 1.0) / v
        points.append((f / 1e6, z.real, z.imag))
    return points


def csv_points(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        rows = [r for r in csv.reader(f) if r and any(c.strip() for c in r)]
    words = [w.lower() for w in re.findall(r"[A-Za-z]+", rows[0][0])]
    scale = next((UNITS[w] for w in words if w in UNITS), 1.0)
    return [(float(r[0]) * scale, float(r[1]), float(r[2])) for r in rows[1:]]


def close(a, b, scale):
    return abs(a - b) <= 1e-9 * max(scale, 1e-300)


def main():
    program, folder = sys.argv[1], sys.argv[2]
    failures, files = 0, 0
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        files += 1
        run = subprocess.run([program, path], capture_output=True, text=True)
        if run.returncode != 0 or run.stderr:
            print("%s: gamma_tune's reader: %s" % (name, run.stderr.strip()))
            failures += 1
            continue
        ours = [tuple(float(x) for x in line.split()) for line in run.stdout.splitlines()]
        theirs = csv_points(path) if name.lower().endswith(".csv") else touchstone_points(path)
        if len(ours) != len(theirs) or not ours:
            print("%s: %d points here, %d in the other reader" % (name, len(ours), len(theirs)))
            failures += 1
            continue
        for i, (a, b) in enumerate(zip(ours, theirs)):
            size = abs(complex(b[1], b[2]))
            if not (close(a[0], b[0], abs(b[0])) and close(a[1], b[1], size)
                    and close(a[2], b[2], size)):
                print("%s: point %d: %r here, %r in the other reader" % (name, i + 1, a, b))
                failures += 1
    if files == 0:
        print("no files in " + folder)
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
