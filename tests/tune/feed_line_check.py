"""Carries the readings of a corpus back through feed lines with gamma_tune
(through feed_line_points) and with scikit-rf, and compares every value.

scikit-rf describes each line as a DefinedGammaZ0 medium: the propagation
constant alpha + j beta per metre from the line's figures (the matched
loss scaled with the square root of frequency, beta from the velocity
factor), the line's characteristic impedance embedded between 50 ohm
ports; a cable's own two-port is its .s2p file, interpolated to the
readings' frequencies in magnitude and unwrapped phase. The reading at
the far end is the inverse of the line cascaded with the reading
(line.inv ** reading), as scikit-rf's de-embedding does. The named
cables' figures are restated here from the manual's table.

usage: feed_line_check.py FEED_LINE_POINTS CORPUS_DIR
"""
import math
import os
import subprocess
import sys

import numpy

# scikit-rf 0.15.4 still uses the aliases that NumPy 1.24 removed.
numpy.complex = complex
numpy.float = float
numpy.int = int
import skrf  # noqa: E402
from skrf.media import DefinedGammaZ0  # noqa: E402

# name: impedance, velocity factor, dB per 100 ft, at MHz
CABLES = {
    "RG-58": (50.0, 0.66, 2.47, 30.0),
    "RG-59": (75.0, 0.66, 1.79, 30.0),
    "RG-174": (50.0, 0.66, 4.56, 30.0),
    "RG-213": (50.0, 0.66, 1.08, 30.0),
    "RG-8": (50.0, 0.66, 1.08, 30.0),
    "RG-8-foam": (50.0, 0.78, 1.08, 30.0),
    "RG-8X": (50.0, 0.78, 1.96, 30.0),
    "9913": (50.0, 0.84, 0.68, 30.0),
    "LMR-400": (50.0, 0.85, 0.7, 30.0),
}
C = 299792458.0
DB_PER_NEPER = 20.0 / math.log(10.0)


def readings_network(path):
    """The readings as a one-port against 50 ohms, read by scikit-rf."""
    if path.lower().endswith(".csv"):
        rows = [line.split(",") for line in open(path).read().split("\n")[1:] if line.strip()]
        hz = numpy.array([float(r[0]) * 1e6 for r in rows])
        z = numpy.array([complex(float(r[1]), float(r[2])) for r in rows])
        freq = skrf.Frequency.from_f(hz, unit="hz")
        return skrf.Network(frequency=freq, s=((z - 50) / (z + 50)).reshape(-1, 1, 1), z0=50)
    return skrf.Network(path)


def line_network(freq, z0, vf, length_m, db_per_100m, at_mhz):
    f_mhz = freq.f / 1e6
    alpha = db_per_100m / 100.0 * numpy.sqrt(f_mhz / at_mhz) / DB_PER_NEPER
    beta = 2 * math.pi * freq.f / (C * vf)
    medium = DefinedGammaZ0(freq, z0=50, Z0=z0, gamma=alpha + 1j * beta)
    return medium.line(length_m, "m", z0=z0, embed=True)


def theirs(folder, fields):
    meas = readings_network(os.path.join(folder, fields[0]))
    if fields[1] == "line":
        z0, vf, length, loss, at = (float(x) for x in fields[2:7])
        line = line_network(meas.frequency, z0, vf, length, loss, at)
    elif fields[1] == "cable":
        z0, vf, loss_ft, at = CABLES[fields[2]]
        line = line_network(meas.frequency, z0, vf, float(fields[3]), loss_ft * 100 / 30.48, at)
    else:
        line = skrf.Network(os.path.join(folder, fields[2])).interpolate(meas.frequency,
                                                                         coords="polar")
        meas.renormalize(line.z0[:, 0])
    far = line.inv ** meas
    return [(f / 1e6, z.real, z.imag) for f, z in zip(far.f, far.z[:, 0, 0])]


def main():
    program, folder = sys.argv[1], sys.argv[2]
    failures = cases = 0
    for text in open(os.path.join(folder, "cases.txt")):
        fields = text.split()
        if not fields or fields[0].startswith("#"):
            continue
        cases += 1
        args = [os.path.join(folder, fields[0])] + fields[1:]
        if fields[1] == "s2p":
            args[2] = os.path.join(folder, fields[2])
        run = subprocess.run([program] + args, capture_output=True, text=True)
        name = " ".join(fields)
        if run.returncode != 0 or run.stderr:
            print("%s: gamma_tune: %s" % (name, run.stderr.strip()))
            failures += 1
            continue
        ours = [tuple(float(x) for x in line.split()) for line in run.stdout.splitlines()]
        other = theirs(folder, fields)
        if len(ours) != len(other) or not ours:
            print("%s: %d points here, %d from scikit-rf" % (name, len(ours), len(other)))
            failures += 1
            continue
        for i, (a, b) in enumerate(zip(ours, other)):
            size = abs(complex(b[1], b[2]))
            if not (abs(a[0] - b[0]) <= 1e-9 * b[0] and abs(a[1] - b[1]) <= 1e-9 * size
                    and abs(a[2] - b[2]) <= 1e-9 * size):
                print("%s: point %d: %r here, %r from scikit-rf" % (name, i + 1, a, b))
                failures += 1
    if cases == 0:
        print("no cases in " + folder)
        return 1
    print("%d cases, %d values apart" % (cases, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
