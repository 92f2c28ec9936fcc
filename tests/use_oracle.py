"""The oracle of sine_table_check --use, in numpy: the function a maker's
code makes of a table through a phase accumulator, evaluated at every
phase (or every stride-th), against numpy's sine, and the spectrum of a
tone read from it by numpy's FFT of the whole signal.

A quarter wave is read as its makers' code reads it: the phase's top two
bits pick the quadrant, the second and fourth mirror the phase within it
(Q - r), the second half negates. The other waves are read step by step:
step j goes from entry j to entry j + 1, the next half negated, the last
wrapping to the first where there is no closing entry.

Reads a JSON object on stdin: values (the entries in units of the sine),
steps, wave, closed, use, bits, arithmetic, stride, and tone and samples
(or 0); writes a JSON object of the figures.

Usage: python3 use_oracle.py < case.json   (with numpy)
"""

import json
import sys

import numpy as np


def quarter_linear(table, steps, bits, phases):
    """The makers' quarter-wave code, in exact arithmetic."""
    per = steps // 4
    quarter = 1 << (bits - 2)
    quadrant = phases >> (bits - 2)
    r = phases & (quarter - 1)
    r = np.where(quadrant % 2 == 1, quarter - r, r)
    index = (r * per) >> (bits - 2)
    fraction = ((r * per) & (quarter - 1)) / float(quarter)
    after = np.minimum(index + 1, per)
    value = table[index] + fraction * (table[after] - table[index])
    return np.where(quadrant >= 2, -value, value)


def step_ends(table, steps, wave, closed):
    """Each step's two entries, signed."""
    j = np.arange(steps)
    if wave == "quarter":
        per = steps // 4
        quadrant, r = j // per, j % per
        sign = np.where(quadrant >= 2, -1.0, 1.0)
        odd = quadrant % 2 == 1
        start = np.where(odd, table[np.minimum(per - r, per)], table[r])
        end = np.where(odd, table[np.maximum(per - r - 1, 0)], table[np.minimum(r + 1, per)])
        return sign * start, sign * end
    per = steps if wave == "full" else steps // 2
    half, r = j // per, j % per
    sign = np.where(half == 1, -1.0, 1.0)
    start = sign * table[r]
    held = len(table)
    last = r + 1 >= per
    wrapped = table[0] if wave == "full" else -table[0]
    end = sign * np.where(last & (not closed), wrapped, table[np.minimum(r + 1, held - 1)])
    return start, end


def function(case, phases):
    table = np.array(case["values"], dtype=np.float64)
    steps, bits = case["steps"], case["bits"]
    if case["use"] == "linear" and case["wave"] == "quarter" and case["arithmetic"] == "exact":
        return quarter_linear(table, steps, bits, phases)
    start, end = step_ends(table, steps, case["wave"], case["closed"])
    wide = phases * steps if bits + int(steps).bit_length() < 63 else phases.astype(object) * steps
    step = np.array(wide >> bits, dtype=np.int64)
    fraction = np.array(wide & ((1 << bits) - 1), dtype=np.float64) / 2.0 ** bits
    a, b = start[step], end[step]
    if case["use"] == "nearest":
        return a
    if case["arithmetic"] == "binary32":
        scale = case.get("scale", 1.0)
        a32 = (a * scale).astype(np.float32)
        b32 = (b * scale).astype(np.float32)
        f32 = fraction.astype(np.float32)
        return (a32 + f32 * (b32 - a32)).astype(np.float64) / scale
    return a + fraction * (b - a)


def error_figures(case):
    bits, stride = case["bits"], case["stride"]
    phases = np.arange(0, 1 << bits, stride, dtype=np.int64)
    error = function(case, phases) - np.sin(2 * np.pi * phases / 2.0 ** bits)
    worst = int(np.argmax(np.abs(error)))
    return {"max_error": float(np.abs(error[worst])), "phase": int(phases[worst]),
            "rms_error": float(np.sqrt(np.mean(error * error)))}


def tone_figures(case):
    cycles, samples, bits = case["tone"], case["samples"], case["bits"]
    phases = (np.arange(samples, dtype=np.int64) * cycles % samples) << (bits - samples.bit_length() + 1)
    power = np.abs(np.fft.rfft(function(case, phases))) ** 2
    power[1:-1] *= 2
    tone = power[cycles]
    rest = power.copy()
    rest[0] = rest[cycles] = 0
    harmonics = set()
    for h in range(2, 11):
        b = h * cycles % samples
        b = samples - b if b > samples // 2 else b
        if b not in (0, cycles):
            harmonics.add(b)
    return {"sfdr_dbc": float(10 * np.log10(tone / rest.max())), "spur_bin": int(np.argmax(rest)),
            "thd_db": float(10 * np.log10(sum(power[b] for b in harmonics) / tone)),
            "sinad_db": float(10 * np.log10(tone / rest.sum()))}


def main():
    case = json.load(sys.stdin)
    figures = error_figures(case) if case["stride"] else {}
    if case.get("tone"):
        figures["tone"] = tone_figures(case)
    json.dump(figures, sys.stdout)


if __name__ == "__main__":
    main()
