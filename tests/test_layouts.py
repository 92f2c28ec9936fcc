"""Tables of other layouts than sintab.bin's, through both tools that take
layout options: make_sintab must write the correctly rounded table of each,
byte for byte, and sine_table_check must measure each, as a maker makes it,
with the figures of an oracle computed here: mpmath's sines of the exact
angles (Python's fractions), rounded with integer arithmetic to the format
or to the nearest integer of scale * sine + offset, saturated, raising the
precision until the rounding is certain.

One table of cases spans the families of layouts: steps of a turn, of
degrees, waves with and without their end; binary32, binary64, binary16,
bfloat16; signed integers scaled (Q7, Q15, 2^24 - 1), offset binary,
24-bit words; big-endian; a header. Each case's maker is a few lines of Python as a
maker's C would be, in float or double arithmetic: their honest error is
what the checker measures.

Usage: test_layouts.py MAKE_SINTAB SINE_TABLE_CHECK [unittest arguments]
"""

import functools
import json
import math
import os
import random
import re
import struct
import subprocess
import sys
import unittest
from decimal import Decimal
from fractions import Fraction

from mpmath import libmp

import harness
from harness import to_binary32

MAKE = None
CHECK = None

# How each format stores its entries: struct's code, the significand's bits
# and the exponent of the least normal number for floating point, the range
# and the scale and offset unless given for integers.
FLOATS = {"binary32": ("f", 24, -126), "binary64": ("d", 53, -1022), "binary16": ("e", 11, -14),
          "bfloat16": ("H", 8, -126)}
INTEGERS = {"int8": ("b", -128, 127, 127, 0), "q7": ("b", -128, 127, 128, 0),
            "int16": ("h", -32768, 32767, 32767, 0), "q15": ("h", -32768, 32767, 32768, 0),
            "int32": ("i", -2 ** 31, 2 ** 31 - 1, 2 ** 31 - 1, 0),
            "uint8": ("B", 0, 255, 127, 128), "uint16": ("H", 0, 65535, 32767, 32768),
            # The 3-byte words of 24-bit audio, which struct has no code for.
            "int24": ("3", -2 ** 23, 2 ** 23 - 1, 2 ** 23 - 1, 0),
            "uint24": ("3", 0, 2 ** 24 - 1, 2 ** 23 - 1, 2 ** 23),
            "q31": ("i", -2 ** 31, 2 ** 31 - 1, 2 ** 31, 0), "uint32": ("I", 0, 2 ** 32 - 1, 2 ** 31 - 1, 2 ** 31)}


class Layout:
    """A layout as its options give it, and what the oracle needs of it."""

    def __init__(self, angles, format="binary32", wave="full", closed=False, scale=None, offset=None,
                 big_endian=False, header=0):
        self.angles, self.format, self.wave, self.closed = angles, format, wave, closed
        self.big_endian, self.header = big_endian, header
        if format in INTEGERS:
            _, self.least, self.most, default_scale, default_offset = INTEGERS[format]
            self.scale = Fraction(scale if scale is not None else default_scale)
            self.offset = Fraction(offset if offset is not None else default_offset)
        # In the order that the tools give them back.
        self.options = ["--angles=" + angles]
        if wave != "full":
            self.options.append("--wave=" + wave)
        if closed:
            self.options.append("--closed")
        self.options.append("--format=" + format)
        if scale is not None:
            self.options.append("--scale=%s" % scale)
        if offset is not None:
            self.options.append("--offset=%s" % offset)
        if big_endian:
            self.options.append("--big-endian")
        if header:
            self.options.append("--header=%d" % header)

    def turns(self):
        """Each entry's angle in turns, exactly: k D / 360 below the wave's
        end (or at it, closed), or k / N."""
        kind, value = self.angles.split("=")
        end = Fraction(1, {"full": 1, "half": 2, "quarter": 4}[self.wave])
        step = Fraction(value) / 360 if kind == "step" else Fraction(1, int(value))
        count = math.ceil(end / step)
        if self.closed and (end / step).denominator == 1:
            count += 1
        return [k * step for k in range(count)]

    def pack(self, values):
        """The table of these entries: the header of zeros, each entry in the
        format and byte order."""
        order = ">" if self.big_endian else "<"
        if self.format == "bfloat16":
            bits = [struct.unpack("<I", struct.pack("<f", value))[0] >> 16 for value in values]
            return bytes(self.header) + struct.pack(order + "%dH" % len(bits), *bits)
        code = FLOATS[self.format][0] if self.format in FLOATS else INTEGERS[self.format][0]
        if code == "3":
            return bytes(self.header) + b"".join(
                int(value).to_bytes(3, "big" if self.big_endian else "little", signed=self.format == "int24")
                for value in values)
        return bytes(self.header) + struct.pack(order + "%d%s" % (len(values), code), *values)


def sine_of_turn(t, precision):
    """sin(2 pi t) as a raw mpf within 2^-precision of its size, or exactly
    (Niven: 0, 1/2 and 1 are the only rational sines), as (mpf, exact)."""
    degrees = (t * 360) % 360
    exact = {0: 0, 30: 0.5, 90: 1, 150: 0.5, 180: 0, 210: -0.5, 270: -1, 330: -0.5}
    if degrees in exact:
        return libmp.from_float(exact[degrees]), True
    work = precision + 16
    half_turns = libmp.mpf_div(libmp.from_int(2 * t.numerator), libmp.from_int(t.denominator), work)
    return libmp.mpf_sin_pi(half_turns, work), False


def to_fraction(mpf):
    sign, man, exp, _ = mpf if mpf != libmp.fzero else (0, 0, 0, 0)
    return (-1 if sign else 1) * Fraction(man) * Fraction(2) ** exp


def round_half_even(x):
    whole = math.floor(x)
    rest = x - whole
    return whole + (1 if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2) else 0)


def float_ulp(layout, magnitude):
    """The format's ulp at an exact magnitude, and at 0 its least subnormal."""
    _, precision, least = FLOATS[layout.format]
    binade = least if magnitude == 0 else max(math.floor(math.log2(magnitude)), least)
    # log2 of a fraction a hair below a power of two can round up to it.
    if magnitude != 0 and binade > least and Fraction(2) ** binade > magnitude:
        binade -= 1
    return Fraction(2) ** (binade - precision + 1)


def round_value(layout, value):
    """An exact value rounded to the format: ties to even for floating
    point, away from zero (and saturated) for integers."""
    if layout.format in FLOATS:
        ulp = float_ulp(layout, abs(value))
        return round_half_even(value / ulp) * ulp
    target = layout.scale * value + layout.offset
    whole = math.floor(abs(target) + Fraction(1, 2)) * (1 if target >= 0 else -1)
    return min(max(whole, layout.least), layout.most)


def target(layout, sine):
    """What an entry holds where the sine is exact: the sine, or the
    saturated scale * sine + offset."""
    if layout.format in FLOATS:
        return sine
    return min(max(layout.scale * sine + layout.offset, layout.least), layout.most)


@functools.lru_cache(maxsize=None)
def oracle(layout_key):
    return oracle_of(LAYOUTS[layout_key])


def oracle_of(layout):
    """Each angle's (correctly rounded value, exact sine as a fraction)."""
    results = []
    for t in layout.turns():
        precision = 96
        while True:
            sine, exact = sine_of_turn(t, precision)
            value = to_fraction(sine)
            if exact:
                results.append((round_value(layout, value), value))
                break
            spread = abs(value) * Fraction(2) ** -(precision - 2)
            ends = {round_value(layout, value - spread), round_value(layout, value + spread)}
            if len(ends) == 1:
                results.append((ends.pop(), value))
                break
            precision *= 2
    return results


def error_of(layout, entry, sine):
    """An entry's error in ulps of the format, or in units of 1 against the
    saturated scale * sine + offset; inf where it is not finite."""
    if math.isnan(entry) or math.isinf(entry):
        return math.inf
    if layout.format in FLOATS:
        return abs(Fraction(entry) - sine) / float_ulp(layout, abs(sine))
    return abs(Fraction(entry) - target(layout, sine))


def maker_sin(t):
    """sin(2 pi t) in double, as a maker's C computes it."""
    return math.sin(2 * math.pi * float(t))


def maker_sinf(t):
    """sinf((float)(2 pi t)) in float."""
    return to_binary32(math.sin(to_binary32(2 * math.pi * float(t))))


def bfloat16_truncated(value):
    """The high half of a float, as a maker who truncates takes it."""
    bits = struct.unpack("<I", struct.pack("<f", value))[0] & 0xFFFF0000
    return struct.unpack("<f", struct.pack("<I", bits))[0]


# name: (layout, a maker's table of it, as the values of its entries).
LAYOUTS = {
    "q15-1024": Layout("turn=1024", "int16"),
    "binary32-1024": Layout("turn=1024"),
    "q7-256": Layout("turn=256", "q7"),
    # 32767 sin 30 degrees is 16383.5, a tie, which double arithmetic puts
    # a hair below it.
    "q15-degrees": Layout("step=1", "int16"),
    "q15-32768": Layout("turn=4096", "q15"),
    "q7": Layout("step=1", "q7"),
    "dac8": Layout("turn=256", "uint8"),
    "dac12": Layout("turn=4096", "uint16", scale=2047, offset=2048),
    # The negative sines saturate at 0, exactly.
    "uint8-without-offset": Layout("turn=256", "uint8", offset=0),
    "quarter-int32": Layout("turn=1024", "int32", wave="quarter", closed=True, scale=2 ** 24 - 1),
    "binary32-513": Layout("turn=512", closed=True),
    "centidegrees-quarter": Layout("step=0.01", wave="quarter"),
    "degrees-half-binary16": Layout("step=1", "binary16", wave="half", big_endian=True),
    "bfloat16-header": Layout("turn=2048", "bfloat16", header=16),
    "binary64": Layout("turn=1024", "binary64"),
    # numpy's sin(deg2rad(180)) is 1.2e-16, 2.5e307 ulps of 0.
    "binary64-tenths": Layout("step=0.1", "binary64"),
    "int24-audio": Layout("turn=1024", "int24", big_endian=True),
    "q23": Layout("turn=4096", "int24", scale=2 ** 23),
    "uint24-quarter": Layout("turn=2048", "uint24", wave="quarter", closed=True),
}
MAKERS = {
    "q15-1024": lambda t: round(32767 * maker_sin(t)),
    "binary32-1024": lambda t: maker_sinf(t),
    "q7-256": lambda t: max(-128, min(127, round(128 * maker_sin(t)))),
    "q15-degrees": lambda t: round(32767 * math.sin(math.radians(float(t * 360)))),
    "q15-32768": lambda t: max(-32768, min(32767, round(32768 * maker_sin(t)))),
    "q7": lambda t: max(-128, min(127, int(math.floor(128 * maker_sin(t) + 0.5)))),
    "dac8": lambda t: int(128 + 127 * maker_sin(t) + 0.5),
    "dac12": lambda t: int(2048 + 2047 * maker_sinf(t) + 0.5),
    "uint8-without-offset": lambda t: max(0, int(127 * maker_sin(t) + 0.5)),
    "quarter-int32": lambda t: round((2 ** 24 - 1) * maker_sin(t)),
    "binary32-513": lambda t: maker_sinf(t),
    "centidegrees-quarter": lambda t: to_binary32(math.sin(math.radians(float(t * 36000) * 0.01))),
    "degrees-half-binary16": lambda t: maker_sin(t),
    "bfloat16-header": lambda t: bfloat16_truncated(to_binary32(maker_sin(t))),
    "binary64": lambda t: maker_sin(t),
    "binary64-tenths": lambda t: math.sin(math.radians(int(t * 3600) * 0.1)),
    "int24-audio": lambda t: round((2 ** 23 - 1) * maker_sin(t)),
    "q23": lambda t: max(-2 ** 23, min(2 ** 23 - 1, round(2 ** 23 * maker_sin(t)))),
    "uint24-quarter": lambda t: int(2 ** 23 + (2 ** 23 - 1) * maker_sin(t) + 0.5),
}


def read_entry(format, big_endian, raw):
    """An entry's value from its bytes, as Python reads them."""
    order = ">" if big_endian else "<"
    if format == "bfloat16":
        bits = struct.unpack(order + "H", raw)[0] << 16
        return struct.unpack("<f", struct.pack("<I", bits))[0]
    if format in FLOATS:
        return struct.unpack(order + FLOATS[format][0], raw)[0]
    return int.from_bytes(raw, "big" if big_endian else "little", signed=INTEGERS[format][1] < 0)


def stored(layout, value):
    """A maker's value as the format stores it and reads back."""
    return struct.unpack("<f", struct.pack("<f", value))[0] if layout.format in ("binary32", "bfloat16") else \
        struct.unpack("<e", struct.pack("<e", value))[0] if layout.format == "binary16" else value


def parsed(layout, text):
    """A value as the reports print it, back as the format's value."""
    if layout.format in INTEGERS:
        return Fraction(int(text))
    value = float(text)
    return Fraction(value if layout.format == "binary64" else to_binary32(value))


class LayoutTest(harness.TemporaryDirectoryTest):
    def tool(self, exe, *args):
        return self.run_tool(exe, args)

    def test_make_sintab_writes_each_layout_correctly_rounded(self):
        for name, layout in LAYOUTS.items():
            with self.subTest(layout=name):
                run = self.tool(MAKE, *layout.options, "--force", "table.bin")
                self.assertEqual((run.status, run.stderr), (0, ""))
                with open(os.path.join(self.dir, "table.bin"), "rb") as f:
                    made = f.read()
                expected = layout.pack([int(value) if layout.format in INTEGERS else float(value)
                                        for value, _ in oracle(name)])
                self.assertEqual(len(made), len(expected))
                if made != expected:
                    size = (len(made) - layout.header) // len(oracle(name))
                    first = next(k for k in range(len(oracle(name)))
                                 if made[layout.header + k * size:layout.header + (k + 1) * size] !=
                                 expected[layout.header + k * size:layout.header + (k + 1) * size])
                    self.fail("entry %d differs from the oracle's %s" % (first, oracle(name)[first][0]))
                # And the checker passes it.
                run = self.tool(CHECK, *layout.options, "table.bin")
                self.assertEqual(run.status, 0, run.stdout.decode())
                self.assertIn("correctly rounded: %d of %d\n" % (len(oracle(name)), len(oracle(name))),
                              run.stdout.decode())

    def test_the_checker_measures_a_makers_table_of_each_layout(self):
        for name, layout in LAYOUTS.items():
            with self.subTest(layout=name):
                reference = oracle(name)
                values = [MAKERS[name](t) for t in layout.turns()]
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(layout.pack(values))
                entries = [stored(layout, value) for value in values]
                errors = [error_of(layout, entry, sine) for entry, (_, sine) in zip(entries, reference)]
                correct = [Fraction(entry) == value for entry, (value, _) in zip(entries, reference)]
                # At 0.5, an entry passes only if correctly rounded: an
                # integer 0.5 from a tie, on its other side, does not.
                is_beyond = [error > Fraction(1, 2) or (error == Fraction(1, 2) and not right)
                             for error, right in zip(errors, correct)]
                beyond = sum(is_beyond)
                correct = sum(correct)
                worst = max(range(len(errors)), key=lambda k: (errors[k], -k))
                unit = "ulp" if layout.format in FLOATS else "LSB"

                run = self.tool(CHECK, *layout.options, "table.bin")
                report = run.stdout.decode()
                self.assertEqual(run.status, 1 if beyond else 0, report)
                self.assertIn("table: table.bin, %d entries, against " % len(reference), report)
                self.assertIn("correctly rounded: %d of %d\n" % (correct, len(reference)), report)
                self.assertIn("beyond the tolerance of 0.5 %s: %d\n" % (unit, beyond), report)
                match = re.search(r"^max error: (\S+) %s at entry (\d+)," % unit, report, re.MULTILINE)
                self.assertIsNotNone(match, report)
                # Entries of equal exact errors (sines of opposite angles)
                # may be told apart by their double sines' last bits.
                self.assertLessEqual(abs(errors[int(match.group(2))] - errors[worst]),
                                     errors[worst] * Fraction(2) ** -80)
                # Three decimals, or four significant digits from 10^6 on.
                self.assertAlmostEqual(float(match.group(1)), float(errors[worst]),
                                       delta=max(1e-3, 1e-3 * float(errors[worst])))

                # The list names the same entries, with their oracle's values.
                run = self.tool(CHECK, *layout.options, "--list", "table.bin")
                lines = run.stdout.decode().splitlines()
                self.assertEqual([int(line.split("\t")[0]) for line in lines],
                                 [k for k, wrong in enumerate(is_beyond) if wrong])
                # And the worst, whose error may have hundreds of digits.
                for line in lines[:50] + [line for line in lines if line.startswith("%d\t" % worst)]:
                    k, _, _, correctly_rounded, error, _ = line.split("\t")
                    self.assertEqual(parsed(layout, correctly_rounded), reference[int(k)][0])
                    # The exact error, rounded to the digits printed.
                    half_digit = Fraction(Decimal(1).scaleb(Decimal(error).as_tuple().exponent)) / 2
                    self.assertLessEqual(abs(Fraction(Decimal(error)) - errors[int(k)]), half_digit, line)

    def test_a_deliberate_slip_is_beyond_the_tolerance(self):
        """Each family's table with one slip of its own: an angle a step off,
        a scale or offset off by one, saturation missed (a Q15 1 as 32768,
        which wraps to -32768), an offset left out of the options (the
        errors of the saturated entries are whole numbers, some of them
        exactly the histogram's bounds)."""
        cases = [
            ("q15-1024", lambda t: round(32767 * maker_sin(t + Fraction(1, 1024)))),
            ("dac8", lambda t: int(127 + 127 * maker_sin(t) + 0.5)),
            ("dac12", lambda t: int(2048 + 2046 * maker_sinf(t) + 0.5)),
            ("q15-32768", lambda t: round(32768 * maker_sin(t)) if round(32768 * maker_sin(t)) < 32768 else -32768),
            ("uint8-without-offset", MAKERS["dac8"]),
        ]
        for name, maker in cases:
            with self.subTest(layout=name):
                layout = LAYOUTS[name]
                values = [maker(t) for t in layout.turns()]
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(layout.pack(values))
                errors = [error_of(layout, value, sine) for value, (_, sine) in zip(values, oracle(name))]
                run = self.tool(CHECK, *layout.options, "table.bin")
                beyond = sum(1 for error in errors if error > Fraction(1, 2))
                self.assertGreater(beyond, 0)
                self.assertEqual(run.status, 1)
                self.assertIn("beyond the tolerance of 0.5 LSB: %d\n" % beyond, run.stdout.decode())

    def test_a_table_of_another_layout_is_recognised(self):
        """A plain check of a maker's table of another layout names it, in a
        note whose options check it: the figures then are those of the
        layout, with no note. A file of zeros or of random bytes, of such a
        size, gets none, nor one of zeros but for one entry."""
        for name, layout in LAYOUTS.items():
            # A header, and integers saturated at 0 for half the turn, are
            # not looked for; a quarter wave of offset binary reads as
            # signed words minus half their range, which is another name
            # for the same values.
            if layout.header or name in ("uint8-without-offset", "uint24-quarter"):
                continue
            with self.subTest(layout=name):
                values = [MAKERS[name](t) for t in layout.turns()]
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(layout.pack(values))
                run = self.tool(CHECK, "--json", "table.bin")
                self.assertEqual(run.status, 1)
                notes = json.loads(run.stdout.decode())["notes"]
                self.assertEqual([note["key"] for note in notes], ["layout"], notes)
                options = [option for option in layout.options if option != "--format=binary32"]
                self.assertEqual(notes[0]["options"], options)
                self.assertTrue(notes[0]["text"].endswith(": check it with " + " ".join(options)), notes[0]["text"])
                self.assertIn("the file holds %d " % len(values), notes[0]["text"])
                run = self.tool(CHECK, "--json", *options, "table.bin")
                report = json.loads(run.stdout.decode())
                self.assertEqual(report["notes"], [])
                self.assertEqual(report["angle_count"], len(values))
        # Zeros but for one -128: an int8 table scaled by 0 would explain
        # all the others.
        one = bytearray(126)
        one[51] = 0x80
        for name, data in (("zeros", bytes(2048)), ("random", os.urandom(4096)), ("zeros and one", bytes(one))):
            with self.subTest(file=name):
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(data)
                run = self.tool(CHECK, "--json", "table.bin")
                self.assertEqual(json.loads(run.stdout.decode())["notes"], [])

    def test_the_json_gives_exact_errors_and_angles(self):
        """In the JSON, each entry that the report names (the largest error,
        the largest absolute error, those listed: here all of them) has
        its errors as the exact ones rounded to the nearest double, and its
        angle as the nearest double to the exact one, in degrees."""
        for name in ("q15-1024", "dac12", "binary32-513", "degrees-half-binary16", "binary64", "int24-audio"):
            with self.subTest(layout=name):
                layout = LAYOUTS[name]
                turns = layout.turns()
                entries = [stored(layout, MAKERS[name](t)) for t in turns]
                if getattr(layout, "offset", 0):
                    # An entry at the offset: read back, exactly 0, where
                    # the sine is not.
                    entries[5] = int(layout.offset)
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(layout.pack(entries))
                run = self.tool(CHECK, *layout.options, "--json", "--list=all", "table.bin")
                report = json.loads(run.stdout.decode())
                named = [report["max_error"], report["max_absolute_error"]] + report["entries"]
                for entry in named:
                    k = entry["entry"]
                    sine = to_fraction(sine_of_turn(turns[k], 320)[0])
                    self.assertEqual(entry["angle_degrees"], float(turns[k] * 360))
                    if "ulps" in entry:
                        self.assertEqual(entry["ulps"], float(error_of(layout, entries[k], sine)), entry)
                    if "absolute_error" in entry:
                        value = Fraction(entries[k])
                        if layout.format in INTEGERS:
                            value = (value - layout.offset) / layout.scale
                        self.assertEqual(entry["absolute_error"], float(abs(value - sine)), entry)

    def test_an_ulp_at_zero_or_among_the_subnormals_is_said(self):
        """Where the largest error is against a correctly rounded 0 or a
        subnormal, whose ulp is the least subnormal, the report says what
        that ulp is, and gives the largest error against a normal value
        too: a binary16 table of thousandths of a degree, whose first sines
        are subnormal, with one of them 2 ulps off, and a residual at 0."""
        layout = Layout("step=0.001", "binary16", wave="quarter")
        reference = oracle_of(layout)
        least = Fraction(2) ** -24
        cases = [
            (1, reference[1][0] + 2 * least, "an ulp of a subnormal is 6e-08"),
            (0, Fraction(3) * least, "an ulp of 0 is 6e-08"),
        ]
        for k, spoiled, words in cases:
            with self.subTest(entry=k):
                values = [float(value) for value, _ in reference]
                values[k] = float(spoiled)
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(layout.pack(values))
                errors = [error_of(layout, Fraction(v), sine) for v, (_, sine) in zip(values, reference)]
                normal = [k for k, (value, _) in enumerate(reference) if abs(value) >= Fraction(2) ** -14]
                worst_normal = max(normal, key=lambda j: (errors[j], -j))
                run = self.tool(CHECK, *layout.options, "table.bin")
                lines = run.stdout.decode().splitlines()
                self.assertRegex(lines[2], r"^max error: \S+ ulp at entry %d, angle " % k)
                self.assertTrue(lines[3].endswith(", correctly rounded %s (%s)" % (
                    "%.9g" % reference[k][0], words)), lines[3])
                match = re.fullmatch(r"max error where the correctly rounded value is normal: (\S+) ulp at entry "
                                     r"(\d+), angle \S+", lines[4])
                self.assertIsNotNone(match, lines[4])
                self.assertEqual(int(match.group(2)), worst_normal)
                self.assertAlmostEqual(float(match.group(1)), float(errors[worst_normal]), delta=1e-3)
                self.assertTrue(lines[6].startswith("max absolute error: "), lines[6])
                report = json.loads(self.tool(CHECK, *layout.options, "--json", "table.bin").stdout.decode())
                self.assertEqual((report["max_error"]["entry"], report["max_error"]["ulp"]), (k, float(least)))
                self.assertEqual(report["max_error_normal"]["entry"], worst_normal)
                self.assertNotIn("ulp", report["max_error_normal"])

    def test_every_entry_listed(self):
        """--list=all gives a line for every entry: its angle in degrees,
        exactly, the entry and the correctly rounded value; with --json, the
        same entries in the object's "entries"."""
        for name in ("q15-1024", "binary32-513", "degrees-half-binary16", "uint24-quarter"):
            with self.subTest(layout=name):
                layout = LAYOUTS[name]
                reference = oracle(name)
                run = self.tool(MAKE, *layout.options, "-f", "table.bin")
                self.assertEqual(run.status, 0)
                run = self.tool(CHECK, *layout.options, "--list=all", "table.bin")
                self.assertEqual(run.status, 0)
                lines = run.stdout.decode().splitlines()
                self.assertEqual(len(lines), len(reference))
                for k, (line, t) in enumerate(zip(lines, layout.turns())):
                    index, angle, entry, correctly_rounded, error, _ = line.split("\t")
                    self.assertEqual(int(index), k)
                    self.assertEqual(Fraction(angle), t * 360)
                    self.assertEqual(parsed(layout, entry), reference[k][0])
                    self.assertEqual(entry, correctly_rounded)
                    self.assertLessEqual(float(error), 0.5)
                run = self.tool(CHECK, *layout.options, "--list=all", "--json", "table.bin")
                report = json.loads(run.stdout.decode())
                self.assertEqual([entry["entry"] for entry in report["entries"]], list(range(len(reference))))
                self.assertEqual(report["layout"]["options"], [option for option in layout.options
                                                               if option != "--format=binary32"])

    def test_each_codec_reads_any_bits_as_python_does(self):
        """Entries of random bits in every format and byte order, listed
        whole, are the values that Python's struct (and int.from_bytes for
        the 3-byte words) reads from them: through the loops of the CPU's
        fastest instruction set, and with AVX2 turned off, the baseline's."""
        rng = random.Random(7)
        count = 300
        for format in list(FLOATS) + list(INTEGERS):
            for big_endian in (False, True):
                layout = Layout("turn=%d" % count, format, big_endian=big_endian)
                size = {"binary64": 8, "binary16": 2, "bfloat16": 2}.get(format) or (
                    {"b": 1, "B": 1, "h": 2, "H": 2, "i": 4, "I": 4, "3": 3}[INTEGERS[format][0]]
                    if format in INTEGERS else 4)
                data = rng.randbytes(size * count)
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(data)
                expected = [read_entry(format, big_endian, data[k * size:(k + 1) * size]) for k in range(count)]
                for tunables in ("", "glibc.cpu.hwcaps=-AVX2"):
                    with self.subTest(format=format, big_endian=big_endian, tunables=tunables):
                        run = self.run_tool(CHECK, [*layout.options, "--list=all", "table.bin"],
                                            env={**os.environ, "GLIBC_TUNABLES": tunables})
                        lines = run.stdout.decode().splitlines()
                        self.assertEqual(len(lines), count, run.stderr)
                        for line, value in zip(lines, expected):
                            listed = line.split("\t")[2]
                            if math.isnan(value):
                                self.assertIn("nan", listed, line)
                            elif math.isinf(value):
                                self.assertEqual(float(listed), value, line)
                            else:
                                self.assertEqual(parsed(layout, listed), Fraction(value), line)

    def test_a_plot_spans_its_wave_and_the_errors_where_the_sine_is_normal(self):
        """A quarter or half wave is drawn over its own degrees, its end in
        its last bar; where the largest error is at a zero of the sine (a
        binary64 sin(180 degrees) of 1.2e-16, 2.5e307 ulps), the error axis
        spans the oracle's largest error where the correctly rounded value
        is normal, and the bars past it are marked and said to be."""
        from xml.etree import ElementTree
        svg = "{http://www.w3.org/2000/svg}"
        for name, spoiled in (("uint24-quarter", (10, 100, 200, 512)), ("degrees-half-binary16", (3, 90, 179)),
                              ("binary64-tenths", ())):
            with self.subTest(layout=name):
                layout = LAYOUTS[name]
                turns = layout.turns()
                entries = [stored(layout, MAKERS[name](t)) for t in turns]
                for k in spoiled:
                    entries[k] = entries[k] + (-3 if layout.format in INTEGERS else 0.01)
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(layout.pack(entries))
                run = self.tool(CHECK, *layout.options, "--plot=plot.svg", "table.bin")
                self.assertIn(run.status, (0, 1))
                root = ElementTree.parse(os.path.join(self.dir, "plot.svg")).getroot()
                end = {"full": 360, "half": 180, "quarter": 90}[layout.wave]
                ticks = [text.text for text in root.findall(".//%sg[@class='ticks']/%stext" % (svg, svg))]
                self.assertIn("%d\u00b0" % end, ticks)
                self.assertNotIn("%d\u00b0" % (end + 30), ticks)
                bars = root.findall(".//%srect[@class='bin']" % svg)
                self.assertEqual(len(bars), len({min(int(float(t * 360) * 2), 2 * end - 1) for t in turns}))
                # Closed, the wave's last half degree holds its end.
                last = max(bars, key=lambda bar: float(bar.get("x")))
                if layout.closed:
                    self.assertTrue(last.find(svg + "title").text.startswith("%d.5\u00b0 to %d\u00b0" % (end - 1, end)),
                                    last.find(svg + "title").text)
                errors = [error_of(layout, entry, sine) for entry, (_, sine) in zip(entries, oracle(name))]
                at_zero = [error for error, (value, _) in zip(errors, oracle(name)) if value == 0]
                normal = [error for error, (value, _) in zip(errors, oracle(name)) if value != 0]
                marked = root.findall(".//%spath[@class='off-scale']" % svg)
                tick_values = [float(text) for text in ticks if not text.endswith("\u00b0")]
                if at_zero and max(at_zero) > max(normal) and layout.format in FLOATS:
                    self.assertEqual(max(tick_values), 10.0 ** math.ceil(math.log10(max(normal))))
                    self.assertTrue(marked)
                    notes = [text.text for text in root.findall(".//%sg[@class='notes']/%stext" % (svg, svg))]
                    self.assertTrue(any("past the axis" in note for note in notes), notes)
                else:
                    self.assertEqual(marked, [])

    def test_every_binary16_pattern_is_read_as_its_value(self):
        """Each of the 65536 binary16 patterns, listed, is the value that
        Python's struct reads from it: the subnormals, both zeros and
        infinities, and NaNs of either sign among them."""
        with open(os.path.join(self.dir, "table.bin"), "wb") as table:
            table.write(b"".join(struct.pack("<H", bits) for bits in range(1 << 16)))
        run = self.tool(CHECK, "--angles=turn=65536", "--format=binary16", "--list=all", "table.bin")
        self.assertEqual(run.status, 1)
        lines = run.stdout.decode().splitlines()
        self.assertEqual(len(lines), 1 << 16)
        for bits, line in enumerate(lines):
            value = struct.unpack("<e", struct.pack("<H", bits))[0]
            # Printed in the 9 digits that give a binary32 back.
            entry = to_binary32(float(line.split("\t")[2]))
            if math.isnan(value):
                self.assertTrue(math.isnan(entry), line)
            else:
                self.assertEqual(entry, value, line)
            self.assertEqual(math.copysign(1, entry), -1.0 if bits >> 15 else 1.0, line)


def slipped(name, slip):
    """A maker's table of the layout with one classic slip, as its bytes,
    with the entries the slip holds for: the values computed in double as
    the maker's C would (or stored as they are cast), then stored."""
    layout = LAYOUTS[name]
    turns = layout.turns()
    count = len(turns)
    scale = float(getattr(layout, "scale", 1))
    offset = float(getattr(layout, "offset", 0))

    def store(value):
        """The value of a sine as the layout stores it, rounded to nearest."""
        if layout.format in INTEGERS:
            return min(max(math.floor(scale * value + offset + 0.5), layout.least), layout.most)
        return value

    x = [2 * math.pi * float(t) for t in turns]
    degrees = [float(t * 360) for t in turns]
    sines = [math.sin(a) for a in x]
    values = {
        "cosine": [math.cos(a) for a in x],
        "negated": [-v for v in sines],
        "negated cosine": [-math.cos(a) for a in x],
        "shift": [math.sin(2 * math.pi * float(t + Fraction(1, count))) for t in turns],
        "radians": [math.sin(d) for d in degrees],
        "pi as 3.1416": [math.sin(d * 3.1416 / 180) for d in degrees],
        "doubled": [math.sin(2 * a) for a in x],
        "descending": sines[::-1],
        "scaled by 1000": [1000 * v for v in sines],
        "(sin + 1) / 2": [(v + 1) / 2 for v in sines],
    }
    if slip in values:
        return layout.pack([store(v) for v in values[slip]]), count - (1 if slip == "shift" else 0)
    if slip == "interleaved":
        return layout.pack([store(v) for a in x for v in (math.sin(a), math.cos(a))]), count
    honest = [MAKERS[name](t) for t in turns]
    if slip == "header":
        return struct.pack("<I", count) + layout.pack(honest), count
    if slip == "big-endian":
        swapped = Layout(layout.angles, layout.format, layout.wave, layout.closed, big_endian=True)
        return swapped.pack(honest), count
    if slip == "truncated":
        # (int)(scale * sin) + offset, as a cast in C or Python's int().
        return layout.pack([int(scale * v) + int(offset) for v in sines]), count
    if slip == "floored":
        # A cast of a value the offset made positive, or math.floor.
        return layout.pack([math.floor(scale * v + offset) for v in sines]), count
    if slip == "wrapped":
        # round(scale * sin) stored in the format's bits: 1 overflows.
        span = layout.most - layout.least + 1
        return layout.pack([(lambda r: r - span if r > layout.most else r)(round(scale * v + offset))
                            for v in sines]), count
    raise ValueError(slip)


class SlipOnLayoutTest(harness.TemporaryDirectoryTest):
    """Each classic slip on tables of other layouts than sintab.bin's: a
    plain check names it and the layout, with the options that read the
    bytes (and check the table, where the slip is one of the reading
    alone); with the layout's options given, the slip alone. Honest tables
    made in float get no note of a slip."""

    # (layout, slip, the part of the note's key that names it)
    CASES = [(name, slip, key) for name in ("q15-1024", "binary32-1024", "dac8") for slip, key in (
        ("cosine", "cosine"), ("negated", "negated"), ("negated cosine", "negated+cosine"), ("shift", "shift"),
        ("radians", "radians"), ("doubled", "doubled"), ("descending", "descending"),
        ("interleaved", "interleaved"), ("header", "header"))]
    CASES += [("binary32-1024", "pi as 3.1416", "pi"), ("binary32-1024", "big-endian", "big-endian"),
              ("binary32-1024", "scaled by 1000", "scaled"), ("binary32-1024", "(sin + 1) / 2", "scaled+offset"),
              ("q15-1024", "big-endian", "fixed-point"),
              ("q15-1024", "truncated", "truncated"), ("dac8", "truncated", "truncated"),
              ("q15-1024", "floored", "floored"), ("dac8", "floored", "floored"),
              ("q7-256", "wrapped", "wrapped")]

    def notes(self, *args):
        run = self.run_tool(CHECK, ["--json", *args, "table.bin"])
        self.assertEqual(run.status, 1, run.stderr)
        return [note for note in json.loads(run.stdout.decode())["notes"] if note["key"] != "longer-file"]

    def test_each_slip_on_each_layout_is_named(self):
        for name, slip, key in self.CASES:
            with self.subTest(layout=name, slip=slip):
                layout = LAYOUTS[name]
                table, held = slipped(name, slip)
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(table)
                options = [option for option in layout.options if option != "--format=binary32"]
                # The options that read the bytes: the layout's, and for a
                # slip of the reading, what undoes it.
                reading = Layout(layout.angles, layout.format, layout.wave, layout.closed,
                                 big_endian=slip == "big-endian", header=4 if slip == "header" else 0)
                read_with = [option for option in reading.options if option != "--format=binary32"]
                of_the_reading = slip in ("header", "big-endian")
                for given in ([], options):
                    notes = self.notes(*given)
                    self.assertEqual(len(notes), 1, notes)
                    note = notes[0]
                    if of_the_reading:
                        # Named as the layout it is, and checked so.
                        self.assertEqual(note["key"], "layout", note)
                    else:
                        self.assertTrue(note["key"] == key or note["key"].startswith(key + "+") or
                                        "+" + key in note["key"], note)
                        self.assertEqual((note["entries"], note["of"]), (held, held), note)
                    if "cosine" in slip and layout.format in INTEGERS:
                        # The integers hold the cosines: not "the sines".
                        self.assertIn(", the values ", note["text"])
                        self.assertNotIn("integers, the sines", note["text"])
                    expected = read_with if (of_the_reading or not given) and slip != "interleaved" else None
                    self.assertEqual(note.get("options"), expected, note)
                    if expected:
                        self.assertIn(" ".join(expected), note["text"])
                        # They check the table where the slip is one of the
                        # reading alone; else they read its bytes only.
                        self.assertEqual(note["options_check"], of_the_reading, note)
                    if of_the_reading:
                        # Read so, the table is the maker's honest one: the
                        # oracle's count of its correctly rounded entries.
                        correct = sum(1 for t, (value, _) in zip(layout.turns(), oracle(name))
                                      if Fraction(stored(layout, MAKERS[name](t))) == value)
                        self.assertEqual(note["read_as"]["correctly_rounded"], correct, note)

    def test_honest_tables_made_in_float_get_no_slip_note(self):
        """Checked with their options, tables that are merely a little off
        get no note; checked plainly, only that of their layout."""
        makers = {
            "q15 of sinf": ("q15-1024", lambda t: round(32767 * maker_sinf(t))),
            "binary32 of sinf": ("binary32-1024", maker_sinf),
            "dac8 of sinf": ("dac8", lambda t: int(128 + 127 * maker_sinf(t) + 0.5)),
            "dac12 of sinf": ("dac12", MAKERS["dac12"]),
        }
        for made, (name, maker) in makers.items():
            with self.subTest(made):
                layout = LAYOUTS[name]
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(layout.pack([maker(t) for t in layout.turns()]))
                options = [option for option in layout.options if option != "--format=binary32"]
                run = self.run_tool(CHECK, ["--json", *options, "table.bin"])
                self.assertEqual(json.loads(run.stdout.decode())["notes"], [])
                notes = self.notes()
                self.assertEqual([(note["key"], note["options"]) for note in notes], [("layout", options)])

    def test_a_header_of_any_size(self):
        """A header that leaves a count of entries makers choose is found
        by a plain check; one of any size up to 4096 bytes, with the
        layout's options given."""
        layout = LAYOUTS["q15-1024"]
        table = layout.pack([MAKERS["q15-1024"](t) for t in layout.turns()])
        for header, given in ((b"SINTAB", []), (bytes(range(37)), []), (bytes(range(37)), layout.options),
                              (bytes(1000), layout.options)):
            with self.subTest(header=len(header), given=given):
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(header + table)
                notes = self.notes(*given)
                self.assertEqual([(note["key"], note["options"]) for note in notes],
                                 [("layout", layout.options + ["--header=%d" % len(header)])])

    def test_a_file_and_a_pipe_get_the_same_note(self):
        """Tables of other layouts with a slip, and the nominal angles in 16
        and 8 bits, which the slips of sintab.bin's layout and recognition
        both read: the same note from a file and from a pipe."""
        tables = [(name + ", " + slip, slipped(name, slip)[0])
                  for name, slip in (("q15-1024", "cosine"), ("dac8", "truncated"), ("q7-256", "wrapped"))]
        for format in ("int16", "int8"):
            run = self.run_tool(MAKE, ["--angles=nominal", "--format=" + format, "-f", "nominal.bin"])
            self.assertEqual(run.status, 0)
            with open(os.path.join(self.dir, "nominal.bin"), "rb") as f:
                tables.append(("nominal " + format, f.read()))
        for made, table in tables:
            with self.subTest(made):
                with open(os.path.join(self.dir, "table.bin"), "wb") as f:
                    f.write(table)
                from_file = self.run_tool(CHECK, ["table.bin"])
                from_pipe = self.run_tool(CHECK, ["-"], input=table)
                note = [line for line in from_file.stdout.decode().splitlines() if line.startswith("note: ")]
                self.assertEqual(len(note), 1)
                self.assertIn(note[0] + "\n", from_pipe.stdout.decode())
                if made.startswith("nominal"):
                    self.assertIn("--angles=nominal", note[0])


class RecognitionSweepTest(harness.TemporaryDirectoryTest):
    """Every table that make_sintab writes, over every format, eight angle
    sets, full, half and quarter waves with and without their end, and both
    byte orders: a plain check names options that pass it (none for
    sintab.bin's own, which passes as it is)."""

    ANGLES = ("turn=256", "turn=1000", "turn=1024", "turn=4096", "turn=65536", "step=0.01", "step=1", "nominal")
    WAVES = (("full", False), ("full", True), ("half", False), ("half", True), ("quarter", False),
             ("quarter", True))

    def one(self, format, angles, wave, closed, big_endian):
        layout = Layout(angles, format, wave, closed, big_endian=big_endian)
        path = os.path.join(self.dir, "_".join(option.strip("-").replace("=", "_") for option in layout.options))
        made = subprocess.run([*harness.tool_command(MAKE), "-f", *layout.options, path], capture_output=True)
        if made.returncode != 0:
            # An end that is no angle of the set, closed: refused.
            self.assertIn(b"--closed", made.stderr)
            return None
        run = subprocess.run([*harness.tool_command(CHECK), "--json", path], capture_output=True)
        notes = json.loads(run.stdout.decode())["notes"]
        if run.returncode == 0 and not notes:
            return "passes" if layout.options == ["--angles=" + angles, "--format=binary32"] else "no note"
        if not notes or "options" not in notes[0]:
            return "no options: %s" % [note["text"] for note in notes]
        again = subprocess.run([*harness.tool_command(CHECK), *notes[0]["options"], path], capture_output=True)
        os.remove(path)
        return "named" if again.returncode == 0 else "fails: " + notes[0]["text"]

    def test_every_table_make_sintab_writes_is_named(self):
        import concurrent.futures
        formats = list(FLOATS) + list(INTEGERS)
        cases = [(format, angles, wave, closed, big_endian) for format in formats for angles in self.ANGLES
                 for wave, closed in self.WAVES for big_endian in (False, True)
                 if not (big_endian and format in ("int8", "q7", "uint8"))]
        with concurrent.futures.ThreadPoolExecutor(max(2, os.cpu_count() or 2)) as pool:
            results = list(pool.map(lambda case: (case, self.one(*case)), cases))
        made = [(case, result) for case, result in results if result is not None]
        wrong = [(case, result) for case, result in made if result not in ("named", "passes")]
        self.assertEqual(wrong, [])
        self.assertGreater(len(made), 1200)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__.split("\n\n")[-1].rstrip())
    MAKE = harness.executable_from_command_line(__doc__)
    CHECK = harness.executable_from_command_line(__doc__)
    unittest.main()
