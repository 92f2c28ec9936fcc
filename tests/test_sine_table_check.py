"""Black-box tests of sine_table_check: the built executable is run on crafted
tables and what it reports is compared with an oracle computed here with
mpmath, independent of the tool's MPFR and of the C library's sines.

The oracle reduces each angle exactly, with Python's fractions, to t half
turns with |t| <= 1/2, takes mpmath's sinpi(t) to 96 bits or more and rounds
it to binary32 with integer arithmetic, raising the precision until the
rounding and the binade are certain. The only sines that are rational, 0,
1/2 and 1 (Niven's theorem), are exact; a zero sine is +0, as IEEE 754's sinPi
gives for positive angles.

Usage: test_sine_table_check.py EXECUTABLE [unittest arguments]
"""

import bisect
import bz2
import decimal
import errno
import functools
import gzip
import itertools
import json
import lzma
import math
import multiprocessing
import os
import random
import re
import resource
import shutil
import struct
import subprocess
import time
import unittest
import xml.etree.ElementTree as ElementTree
from fractions import Fraction

from mpmath import libmp

import harness
from harness import ANGLE_TEXTS, ANGLES, SWEEP_LENGTH, bits_of, table_of, to_binary32, value_of

EXE = None
NOMINAL_LENGTH = 360000
USAGE = ("Usage: sine_table_check [OPTION]... [TABLE]\n"
         "Try 'sine_table_check --help' for more information.\n")
# The histogram's bounds, in ulps.
BOUNDS = [0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024]


def half_turns(angle_set, k):
    """The angle of entry k in half turns, exactly, as (numerator,
    denominator)."""
    if angle_set == "sweep":
        numerator, denominator = ANGLES[k].as_integer_ratio()
        return numerator, 180 * denominator
    return k, 180000


def fine_sine(angle_set, k, precision=320):
    """The sine of angle k as a fraction within 2^-precision of its size:
    fine enough to round an entry's error to a double."""
    numerator, denominator = half_turns(angle_set, k)
    t = libmp.mpf_div(libmp.from_int(numerator), libmp.from_int(denominator), precision + 16)
    sine = libmp.mpf_sin_pi(t, precision + 16)
    if sine == libmp.fzero:
        return Fraction(0)
    negative, man, exp, _ = sine
    return (-1 if negative else 1) * Fraction(man) * Fraction(2) ** exp


def ulp_exponent(binade):
    return max(binade, -126) - 23


def sine_of(angle_set, k):
    """What the oracle knows of the sine of angle k: (the bits of the
    correctly rounded binary32 sine, the sine as a raw mpf within 2^-96 of its
    size, the exponent of its ulp)."""
    numerator, denominator = half_turns(angle_set, k)
    # n + t half turns, |t| <= 1/2: the sine is (-1)^n sinpi(t).
    whole = (2 * numerator + denominator) // (2 * denominator)
    rest = numerator - whole * denominator
    negative = whole % 2 == 1
    if rest == 0:
        return 0, libmp.fzero, -149
    if 6 * abs(rest) == denominator or 2 * abs(rest) == denominator:
        value = (0.5 if 6 * abs(rest) == denominator else 1.0) * (-1 if (rest < 0) != negative else 1)
        return bits_of(value), libmp.from_float(value), ulp_exponent(math.frexp(value)[1] - 1)
    precision = 96
    while True:
        work = precision + 16
        t = libmp.mpf_div(libmp.from_int(rest), libmp.from_int(denominator), work)
        sine = libmp.mpf_sin_pi(t, work)
        if negative:
            sine = libmp.mpf_neg(sine)
        rounded = round_to_binary32(sine, precision)
        if rounded:
            return rounded[0], sine, rounded[1]
        precision *= 2


def round_to_binary32(sine, precision):
    """(bits, ulp exponent) of the binary32 nearest the exact sine, given
    sine, a nonzero raw mpf within 2^-precision of its size; None if that is
    not close enough to tell the rounding or the binade."""
    negative, man, exp, bitcount = sine
    binade = exp + bitcount - 1
    # In units of 2^unit, the sine is a whole number and the exact one within
    # 2^20 of it.
    unit = binade - precision - 20
    scaled = man << (exp - unit)
    ends = (scaled - (1 << 20), scaled + (1 << 20))
    if any(end.bit_length() != binade - unit + 1 for end in ends):
        return None
    ulp = ulp_exponent(binade)
    shift = ulp - unit
    half = 1 << (shift - 1)
    rounded = set()
    for end in ends:
        whole, rest = end >> shift, end & ((1 << shift) - 1)
        rounded.add(whole + (1 if rest > half or (rest == half and whole % 2) else 0))
    if len(rounded) != 1:
        return None
    magnitude = math.ldexp(rounded.pop(), ulp)
    return bits_of(-magnitude if negative else magnitude), ulp


def error_of(sine, ulp, entry_bits):
    """The error of an entry against the sine (a raw mpf), in ulps, as a
    float; inf for a NaN or an infinite entry."""
    entry = value_of(entry_bits)
    if math.isnan(entry) or math.isinf(entry):
        return math.inf
    difference = libmp.mpf_sub(libmp.from_float(entry), sine, 128)
    return libmp.to_float(libmp.mpf_shift(libmp.mpf_abs(difference), -ulp))


def absolute_error_of(sine, entry_bits):
    """|entry - sine| as a fraction, to the sine's own precision; inf for a
    NaN or an infinite entry."""
    entry = value_of(entry_bits)
    if math.isnan(entry) or math.isinf(entry):
        return math.inf
    negative, man, exp, _ = sine if sine != libmp.fzero else (0, 0, 0, 0)
    return abs(Fraction(entry) - (-1 if negative else 1) * Fraction(man) * Fraction(2) ** exp)


def exact_error_of(sine, ulp, entry_bits):
    """The error in ulps as a fraction, to the sine's own precision however
    large it is; inf for a NaN or an infinite entry."""
    absolute = absolute_error_of(sine, entry_bits)
    return absolute if absolute == math.inf else absolute / Fraction(2) ** ulp


def not_finite_text(entry_bits):
    """How the report says the error of an entry that is not finite: "nan"
    for a NaN, whose error is no number, "inf" for an infinity."""
    return "nan" if math.isnan(value_of(entry_bits)) else "inf"


def printf_g3(value):
    """What printf("%.3g") prints for an exact value, a fraction or inf:
    rounded to three significant digits, ties to even, in decimal."""
    if value == math.inf:
        return "inf"
    if value == 0:
        return "0"
    with decimal.localcontext() as context:
        context.prec = 60
        exact = decimal.Decimal(value.numerator) / decimal.Decimal(value.denominator)
        exponent = exact.adjusted()
        digits = exact.scaleb(-exponent).quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_EVEN)
        # A 3-digit decimal survives the trip through a double.
        return "%.3g" % float(digits.scaleb(exponent))


def _reference_chunk(arguments):
    angle_set, first, last = arguments
    results = []
    for k in range(first, last):
        bits, sine, ulp = sine_of(angle_set, k)
        results.append((bits, sine, ulp, error_of(sine, ulp, bits)))
    return results


class Reference:
    """The oracle for every angle of a set: the correctly rounded entries,
    the sines, their ulps and the errors of the correctly rounded entries."""

    def __init__(self, angle_set, length):
        chunks = [(angle_set, first, min(first + 1024, length)) for first in range(0, length, 1024)]
        with multiprocessing.Pool() as pool:
            rows = [row for chunk in pool.map(_reference_chunk, chunks) for row in chunk]
        self.bits = [row[0] for row in rows]
        self.sines = [row[1] for row in rows]
        self.ulps = [row[2] for row in rows]
        self.errors = [row[3] for row in rows]

    def error(self, k, entry_bits):
        return error_of(self.sines[k], self.ulps[k], entry_bits)

    def exact_error(self, k, entry_bits):
        return exact_error_of(self.sines[k], self.ulps[k], entry_bits)

    def absolute_error(self, k, entry_bits):
        """|entry - sin| as a float, for finding the largest."""
        entry = value_of(entry_bits)
        if math.isnan(entry) or math.isinf(entry):
            return math.inf
        return abs(libmp.to_float(libmp.mpf_sub(libmp.from_float(entry), self.sines[k], 128)))

    def absolute_error_text(self, k, entry_bits):
        """The absolute error as printf("%.3g") prints it, or what an entry
        that is not finite has."""
        if not math.isfinite(value_of(entry_bits)):
            return not_finite_text(entry_bits)
        return printf_g3(absolute_error_of(self.sines[k], entry_bits))

    def errors_of(self, entry_bits):
        """The errors of these entries, the first entries of a table."""
        return [self.errors[k] if bits == self.bits[k] else self.error(k, bits) for k, bits in enumerate(entry_bits)]

    def table(self):
        return table_of(self.bits)


@functools.lru_cache(maxsize=None)
def reference(angle_set):
    return Reference(angle_set, SWEEP_LENGTH if angle_set == "sweep" else NOMINAL_LENGTH)


def c_general(bits):
    """What printf("%.9g") prints for the binary32 value with these bits."""
    x = value_of(bits)
    if math.isnan(x):
        return "-nan" if bits >> 31 else "nan"
    return "%.9g" % x


def ulps_away(bits, n):
    """The binary32 value n ulps from these bits, away from zero for n > 0."""
    return bits + n


def expected_histogram(errors):
    """The report's rows, as (label, count), from the errors of all entries:
    those up to each bound, larger and not finite; of the finite rows the
    first and those that hold entries."""
    counts = [0] * (len(BOUNDS) + 2)
    for error in errors:
        counts[len(BOUNDS) + 1 if error == math.inf else bisect.bisect_left(BOUNDS, error)] += 1
    labels = ["<= %g ulp" % bound for bound in BOUNDS] + ["> 1024 ulp"]
    return [(labels[row], counts[row]) for row in range(len(labels)) if row == 0 or counts[row]] + [
        ("not finite", counts[-1])]


class CheckTestCase(harness.TemporaryDirectoryTest):
    def setUp(self):
        super().setUp()
        self.table_path = os.path.join(self.dir, "sintab.bin")

    def write_table(self, data, path=None):
        with open(path or self.table_path, "wb") as f:
            f.write(data)

    def run_check(self, *args, **kwargs):
        return self.run_tool(EXE, args, **kwargs)

    def assert_trouble(self, run, message):
        self.assertEqual(run.status, 2)
        self.assertEqual(run.stdout, b"")
        self.assertEqual(run.stderr, "sine_table_check: %s\n" % message)

    def report_lines(self, run):
        self.assertTrue(run.stdout.endswith(b"\n"))
        return run.stdout.decode().splitlines()

    def assert_report(self, run, table_name, angle_set, ref, entry_bits, tolerance="0.5"):
        """The whole report for these entries, from the oracle: every line
        exact but the errors, which must be within 0.001 ulp, or to four
        digits from 10^6 ulp on. Returns the notes after it."""
        lines = self.report_lines(run)
        # The notes that say what the table is come first, each with the
        # figures of the table read so, then a line that says that those
        # below are for the table as the options read it.
        first = next(k for k, line in enumerate(lines) if line.startswith("table: "))
        leading = [line for line in lines[:first] if line.startswith("note: ")]
        if first:
            self.assertEqual(lines[first - 1], "the figures below are for the table as the options read it: "
                             "little-endian binary32, %s" % ("the angles of the sweep" if angle_set == "sweep"
                                                             else "the nominal angles k * 0.001"))
            self.assertTrue(all(line.startswith(("note: ", "  read as ")) for line in lines[:first - 1]))
        lines = lines[first:]
        errors = ref.errors_of(entry_bits)
        against = "the angles of the sweep" if angle_set == "sweep" else "the nominal angles k * 0.001"
        self.assertEqual(lines[0], "table: %s, %d %s, against %s" % (
            table_name, len(entry_bits), "entry" if len(entry_bits) == 1 else "entries", against))
        correct = sum(bits == ref.bits[k] for k, bits in enumerate(entry_bits))
        self.assertEqual(lines[1], "correctly rounded: %d of %d" % (correct, len(entry_bits)))

        k = self.assert_max_error(lines[2:4], "max error", angle_set, ref, entry_bits, errors, tolerance)
        # Where the largest error is against a correctly rounded 0, whose ulp
        # is the least subnormal, the largest of the others follows.
        normal = [error if ref.bits[j] & 0x7FFFFFFF else -1 for j, error in enumerate(errors)]
        if ref.bits[k] & 0x7FFFFFFF == 0 and errors[k] != math.inf and max(normal) >= 0:
            self.assert_max_error(lines[4:6], "max error where the correctly rounded value is normal", angle_set,
                                  ref, entry_bits, normal, tolerance)
            lines = lines[2:]

        absolute = [ref.absolute_error(k, bits) for k, bits in enumerate(entry_bits)]
        match = re.fullmatch(r"max absolute error: (\S+) at entry (\d+), angle (\S+)", lines[4])
        self.assertTrue(match, lines[4])
        k = int(match.group(2))
        largest = max(absolute)
        if largest == math.inf:
            self.assertEqual(k, absolute.index(math.inf), "the first of the largest absolute errors")
        else:
            self.assertGreaterEqual(absolute[k], largest * (1 - 2 ** -40), (k, absolute[k], largest))
        self.assertEqual(match.group(1), ref.absolute_error_text(k, entry_bits[k]))
        self.assertEqual(match.group(3), angle_text(angle_set, k))

        histogram = expected_histogram(errors)
        self.assertEqual(lines[5], "errors:")
        self.assertEqual(lines[6:6 + len(histogram)], ["  %-14s %7d" % row for row in histogram])
        beyond = beyond_tolerance(ref, entry_bits, errors, float(tolerance))
        rest = lines[6 + len(histogram):]
        self.assertEqual(rest[0], "beyond the tolerance of %s ulp: %d" % (tolerance, len(beyond)))
        if beyond:
            self.assertEqual(rest[1], "first beyond the tolerance: entry %d, angle %s" % (
                beyond[0], angle_text(angle_set, beyond[0])))
        notes = rest[2 if beyond else 1:]
        length = SWEEP_LENGTH if angle_set == "sweep" else NOMINAL_LENGTH
        if len(entry_bits) < length:
            self.assertEqual(notes[-2:], short_table_lines(len(entry_bits), length))
            return leading + notes[:-2]
        return leading + notes

    def assert_max_error(self, lines, what, angle_set, ref, entry_bits, errors, tolerance):
        """The two lines of the entry of the largest of the errors: its
        error and angle, then its value and the correctly rounded one, and
        what an ulp is where that is 0 and the entry is not. Returns the
        entry's index."""
        worst = max(errors)
        match = re.fullmatch(r"%s: (\S+) ulp at entry (\d+), angle (\S+)" % what, lines[0])
        self.assertTrue(match, lines[0])
        k = int(match.group(2))
        self.assert_readable_error(match.group(1), errors[k], lambda: ref.exact_error(k, entry_bits[k]),
                                   float(tolerance), entry_bits[k])
        if worst == math.inf:
            self.assertEqual(k, errors.index(math.inf), "the first of the largest errors")
        else:
            self.assertLessEqual(abs(errors[k] - worst), 2 ** -19 + worst * 2 ** -40, (k, errors[k], worst))
        self.assertEqual(match.group(3), angle_text(angle_set, k))
        entry = value_of(entry_bits[k])
        ulp = " (an ulp of 0 is 1.4e-45)" if ref.bits[k] & 0x7FFFFFFF == 0 and math.isfinite(entry) and entry else ""
        self.assertEqual(lines[1], "  entry %s, correctly rounded %s%s" % (
            c_general(entry_bits[k]), c_general(ref.bits[k]), ulp))
        return k

    def assert_readable_error(self, text, error, exact, tolerance=None, entry_bits=None):
        """An error as the report and the plot print it: as assert_error_text
        below 10^6 ulp, from there on with four significant digits as "%.3e"
        prints them, within one unit of the last of them."""
        if error == math.inf or error < 1e6 * (1 - 1e-9):
            self.assert_error_text(text, error, exact, tolerance, entry_bits)
            return
        match = re.fullmatch(r"\d\.\d{3}e\+(\d{2,3})", text)
        if error <= 1e6 * (1 + 1e-9) and not match:
            self.assert_error_text(text, error, exact, tolerance, entry_bits)
            return
        self.assertTrue(match, text)
        unit = Fraction(10) ** (int(match.group(1)) - 3)
        self.assertLessEqual(abs(Fraction(text) - exact()), unit, (text, error))

    def assert_error_text(self, text, error, exact=None, tolerance=None, entry_bits=None):
        """An error as printed, against the oracle's: inf (nan for a NaN
        entry, given its bits), or three decimals within 0.001. A float
        holds errors below 2^32 to far better than that; larger ones are
        compared with exact(), the error as a fraction. Given the tolerance,
        the text reads on the same side of it as the error, with the fewest
        decimals from three on that do."""
        if error == math.inf:
            self.assertEqual(text, "inf" if entry_bits is None else not_finite_text(entry_bits))
            return
        self.assertRegex(text, r"^\d+\.\d{3,}$")
        decimals = len(text) - text.index(".") - 1
        if error < 2 ** 32:
            self.assertLessEqual(abs(float(text) - error), 0.001, (text, error))
        else:
            self.assertLessEqual(abs(Fraction(text) - exact()), Fraction(1, 1000), (text, error))
        if tolerance is None:
            self.assertEqual(decimals, 3, text)
            return
        bound = Fraction(float(tolerance))
        beyond = error > tolerance
        self.assertEqual(Fraction(text) > bound, beyond, (text, error, tolerance))
        if decimals > 3:
            self.assertNotEqual(Fraction("%.*f" % (decimals - 1, error)) > bound, beyond, (text, error, tolerance))


def short_table_lines(entries, length):
    """The last lines of the report of a table shorter than its angles."""
    missing = length - entries
    subject = "angle has" if missing == 1 else "angles have"
    return ["table too short: %d of %d entries" % (entries, length),
            "verdict: the check fails, since %d %s no entry" % (missing, subject)]


def short_table_message(entries, length):
    """The checker's words on stderr for a table shorter than its angles."""
    return "sine_table_check: sintab.bin: table too short: %d whole %s, %d needed\n" % (
        entries, "entry" if entries == 1 else "entries", length)


def beyond_tolerance(ref, entry_bits, errors, tolerance):
    """The entries beyond the tolerance: an error above it, or with a
    tolerance of 0 any entry not correctly rounded bit for bit."""
    if tolerance == 0:
        return [k for k, bits in enumerate(entry_bits) if bits != ref.bits[k]]
    return [k for k, error in enumerate(errors) if error > tolerance]


def angle_text(angle_set, k):
    return ANGLE_TEXTS[k] if angle_set == "sweep" else "%d.%03d" % (k // 1000, k % 1000)


def long_note(name, size):
    return "note: %s holds %d bytes; only its first 1433712, the sweep's 358428 entries, are checked" % (name, size)


def nominal_long_note(name, size):
    return ("note: %s holds %d bytes; only its first 1440000, the nominal angles' 360000 entries, are checked"
            % (name, size))


class OracleTest(unittest.TestCase):
    """The oracle on sines known exactly or from the C library, which it must
    match to within its own rounding."""

    def test_exact_and_known_sines(self):
        cases = [("nominal", 0, 0x00000000), ("nominal", 30000, 0x3F000000), ("nominal", 90000, 0x3F800000),
                 ("nominal", 150000, 0x3F000000), ("nominal", 180000, 0x00000000), ("nominal", 210000, 0xBF000000),
                 ("nominal", 270000, 0xBF800000), ("nominal", 330000, 0xBF000000), ("sweep", 0, 0x00000000)]
        for angle_set, k, bits in cases:
            self.assertEqual(sine_of(angle_set, k)[0], bits, (angle_set, k))

    def test_against_the_c_library(self):
        # A double sine is within a few of its ulps: rounding it to binary32
        # may differ from the correctly rounded value only next to a boundary.
        for angle_set, k in [("sweep", 1), ("sweep", 315), ("sweep", 179999), ("sweep", 358427),
                             ("nominal", 1), ("nominal", 45000), ("nominal", 359999)]:
            bits, sine, ulp = sine_of(angle_set, k)
            numerator, denominator = half_turns(angle_set, k)
            approximate = math.sin(math.pi * numerator / denominator)
            self.assertLess(abs(libmp.to_float(sine) - approximate), 1e-15, (angle_set, k))
            self.assertLess(abs(value_of(bits) - libmp.to_float(sine)), 2.0 ** (ulp - 1) * (1 + 1e-9), (angle_set, k))

    def test_errors(self):
        bits, sine, ulp = sine_of("nominal", 30000)  # exactly 0.5
        self.assertEqual(error_of(sine, ulp, bits + 1), 1.0)
        self.assertEqual(error_of(sine, ulp, bits - 1), 0.5)  # the binade below has half the spacing
        self.assertEqual(error_of(sine, ulp, 0x7FC00000), math.inf)
        self.assertEqual(error_of(libmp.fzero, -149, 0x80000000), 0.0)


class CorrectTableTest(CheckTestCase):
    def test_correctly_rounded_table(self):
        ref = reference("sweep")
        self.write_table(ref.table())
        run = self.run_check()
        self.assertEqual(run.stderr, "")
        self.assertEqual(run.status, 0)
        self.assertEqual(self.assert_report(run, "sintab.bin", "sweep", ref, ref.bits), [])

    def test_table_from_a_pipe_and_a_longer_file(self):
        ref = reference("sweep")
        table = ref.table()
        piped = self.run_check("-", input=table + b"\x00" * 400)
        self.assertEqual(piped.status, 0)
        self.assertEqual(self.assert_report(piped, "-", "sweep", ref, ref.bits), [])

        longer = os.path.join(self.dir, "longer.bin")
        self.write_table(table + b"\x00\x00\xc0\x7f" * 3 + b"\x01", longer)
        run = self.run_check(longer)
        self.assertEqual(run.status, 0)
        self.assertEqual(self.assert_report(run, longer, "sweep", ref, ref.bits),
                         [long_note(longer, len(table) + 13)])

    def test_endless_standard_input(self):
        ref = reference("sweep")
        with open("/dev/zero", "rb") as zeros:
            run = self.run_check("-", stdin=zeros)
        self.assertEqual(run.status, 1)
        self.assert_report(run, "-", "sweep", ref, [0] * SWEEP_LENGTH)

    def test_short_tables_are_checked_and_fail(self):
        ref = reference("sweep")
        full = ref.table()
        for name, length in [("one entry", 4), ("ten entries and a partial one", 42), ("one entry short", -4),
                             ("one byte short", -1)]:
            with self.subTest(name):
                table = full[:length]
                self.write_table(table)
                run = self.run_check()
                self.assertEqual(run.status, 1)
                self.assertEqual(run.stderr, short_table_message(len(table) // 4, SWEEP_LENGTH))
                self.assertEqual(self.assert_report(run, "sintab.bin", "sweep", ref, ref.bits[:len(table) // 4]), [])

    def test_empty_table(self):
        self.write_table(b"")
        run = self.run_check()
        self.assertEqual(run.status, 1)
        self.assertEqual(run.stderr, short_table_message(0, SWEEP_LENGTH))
        self.assertEqual(self.report_lines(run), [
            "table: sintab.bin, 0 entries, against the angles of the sweep",
            "correctly rounded: 0 of 0",
            "max error: none, the table holds no whole entry",
            "errors:",
            "  <= 0.5 ulp           0",
            "  not finite           0",
            "beyond the tolerance of 0.5 ulp: 0",
            *short_table_lines(0, SWEEP_LENGTH),
        ])


class SpoiledTableTest(CheckTestCase):
    """Entries spoiled by chosen numbers of ulps, a NaN, an infinity, a sign
    flip, a negative zero and one far away."""

    def setUp(self):
        super().setUp()
        self.ref = reference("sweep")
        bits = list(self.ref.bits)
        spoils = {0: 0x80000000, 1000: ulps_away(bits[1000], 1), 50000: ulps_away(bits[50000], 3),
                  100000: ulps_away(bits[100000], -2), 150000: ulps_away(bits[150000], 1000),
                  200000: 0x7FC00000, 250000: bits[250000] ^ 0x80000000, 300000: 0x7F800000,
                  30000: bits_of(1000.0)}
        for k, spoiled in spoils.items():
            bits[k] = spoiled
        self.bits = bits
        self.spoiled = sorted(spoils)
        self.write_table(table_of(bits))

    def assert_list(self, run, tolerance):
        """One line for each entry beyond the tolerance, in entry order:
        index, angle, entry, correctly rounded sine, error in ulps within
        0.001, and the absolute error as "%.3g" prints the exact one."""
        lines = self.report_lines(run)
        listed = beyond_tolerance(self.ref, self.bits, self.ref.errors_of(self.bits), tolerance)
        self.assertEqual(len(lines), len(listed))
        for k, line in zip(listed, lines):
            fields = line.split("\t")
            self.assertEqual(len(fields), 6, line)
            self.assertEqual(fields[:4], [str(k), ANGLE_TEXTS[k], c_general(self.bits[k]),
                                          c_general(self.ref.bits[k])], line)
            self.assert_error_text(fields[4], self.ref.error(k, self.bits[k]),
                                   lambda: self.ref.exact_error(k, self.bits[k]), tolerance, self.bits[k])
            self.assertEqual(fields[5], self.ref.absolute_error_text(k, self.bits[k]), line)

    def test_report(self):
        run = self.run_check()
        self.assertEqual(run.status, 1)
        self.assertEqual(run.stderr, "")
        self.assertEqual(self.assert_report(run, "sintab.bin", "sweep", self.ref, self.bits), [])

    def test_list_at_several_tolerances(self):
        for tolerance in ["0.5", "1", "4", "2000", "1e10"]:
            with self.subTest(tolerance=tolerance):
                run = self.run_check("--list", "--max-ulp=" + tolerance)
                self.assertEqual(run.stderr, "")
                self.assertEqual(run.status, 1)
                self.assert_list(run, float(tolerance))

    def test_a_residual_at_zero(self):
        """A CORDIC table's residual where the sine is 0: an error of some
        10^36 ulps of 0, whose line says what that ulp is, and the largest
        error among the other entries after it; a residual with a larger
        error elsewhere too, and an exact -0, which has none."""
        residual = bits_of(2.8e-9)
        cases = [{0: residual}, {0: residual, 5000: ulps_away(self.ref.bits[5000], 3)}, {0: 0x80000000}]
        for spoils in cases:
            with self.subTest(spoils=spoils):
                bits = list(self.ref.bits)
                for k, spoiled in spoils.items():
                    bits[k] = spoiled
                self.write_table(table_of(bits))
                run = self.run_check()
                self.assertEqual(run.status, 1 if residual in spoils.values() else 0)
                self.assertEqual(self.assert_report(run, "sintab.bin", "sweep", self.ref, bits), [])
                lines = self.report_lines(run)
                self.assertEqual(any(line.startswith("max error where") for line in lines),
                                 residual in spoils.values())

    def test_report_at_several_tolerances(self):
        for tolerance in ["2.5", "0", "0.1"]:
            with self.subTest(tolerance=tolerance):
                run = self.run_check("--max-ulp=" + tolerance)
                self.assertEqual(run.status, 1)
                self.assertEqual(self.assert_report(run, "sintab.bin", "sweep", self.ref, self.bits,
                                                    tolerance=tolerance), [])


class FarOffTableTest(CheckTestCase):
    """Every entry off, by 0 to 3000 ulps either way, so that each row of the
    histogram holds some, with a NaN and an infinity among them: the
    verdicts come in whole chunks beyond the first threshold, none of them
    settled, and are counted so."""

    def setUp(self):
        super().setUp()
        self.ref = reference("sweep")
        rng = random.Random(26)
        length = 60000
        bits = [ulps_away(bits, rng.choice((1, -1)) * int(3000 ** rng.random())) if bits else bits
                for bits in self.ref.bits[:length]]
        bits[2000] = 0x7FC00000
        bits[40001] = 0xFF800000
        self.bits = bits
        self.write_table(table_of(bits))

    def test_report_at_several_tolerances(self):
        for tolerance in ["0.5", "3", "1000", "5000"]:
            with self.subTest(tolerance=tolerance):
                run = self.run_check("--max-ulp=" + tolerance)
                self.assertEqual(run.status, 1)
                self.assertEqual(self.assert_report(run, "sintab.bin", "sweep", self.ref, self.bits,
                                                    tolerance=tolerance), [])


class MisroundedTableTest(CheckTestCase):
    """Entries misrounded by an ulp where the sine lies nearest the midpoint
    between two binary32 values: just beyond the tolerance of 0.5 ulp, and
    printed so as to read beyond it."""

    def test_errors_just_beyond_the_tolerance_read_as_beyond(self):
        ref = reference("sweep")
        bits = list(ref.bits)
        nearest_the_midpoint = sorted(range(SWEEP_LENGTH), key=lambda k: -ref.errors[k])[:20]
        for k in nearest_the_midpoint:
            bits[k] = min((ulps_away(bits[k], n) for n in (1, -1)), key=lambda other, k=k: ref.error(k, other))
        self.write_table(table_of(bits))
        self.assertLess(max(ref.error(k, bits[k]) for k in nearest_the_midpoint), 0.5005)

        run = self.run_check("--plot=p.svg")
        self.assertEqual((run.status, run.stderr), (1, ""))
        self.assertEqual(self.assert_report(run, "sintab.bin", "sweep", ref, bits), [])
        title = re.fullmatch(r"sintab\.bin: 20 entries beyond the tolerance of 0\.5 ulp, max error (\S+) ulp",
                             ElementTree.parse(os.path.join(self.dir, "p.svg")).getroot().find(SVG + "title").text)
        self.assertTrue(title)
        worst = max(nearest_the_midpoint, key=lambda k: ref.error(k, bits[k]))
        self.assert_error_text(title.group(1), ref.error(worst, bits[worst]), tolerance=0.5)

        listed = self.run_check("--list")
        lines = [line.split("\t") for line in listed.stdout.decode().splitlines()]
        self.assertEqual([int(fields[0]) for fields in lines], sorted(nearest_the_midpoint))
        for fields in lines:
            k = int(fields[0])
            self.assert_error_text(fields[4], ref.error(k, bits[k]), tolerance=0.5)


class BitForBitTest(CheckTestCase):
    """--max-ulp=0 asks for every entry correctly rounded bit for bit: an
    entry that is not, -0 where the sine is +0 included, is beyond it, is
    counted, is listed and fails the check, where the default tolerance lets
    that -0 pass with its error of 0."""

    def test_negative_zero_for_positive_zero(self):
        ref = reference("sweep")
        bits = list(ref.bits)
        self.assertEqual(bits[0], 0)
        bits[0] = 0x80000000
        self.write_table(table_of(bits))
        # (arguments, status, lines of --list)
        cases = [
            ([], 0, None),
            (["--max-ulp=0"], 1, None),
            (["--max-ulp=0", "--list"], 1, ["0\t0.000000\t-0\t0\t0.000\t0"]),
            (["--list"], 0, []),
        ]
        for args, status, listed in cases:
            with self.subTest(args=args):
                run = self.run_check(*args)
                self.assertEqual((run.status, run.stderr), (status, ""))
                if listed is None:
                    tolerance = "0" if "--max-ulp=0" in args else "0.5"
                    self.assertEqual(self.assert_report(run, "sintab.bin", "sweep", ref, bits, tolerance), [])
                else:
                    self.assertEqual(self.report_lines(run) if listed else run.stdout, listed or b"")


class NominalTableTest(CheckTestCase):
    """A table of the sines of the 360,000 nominal angles k * 0.001."""

    def setUp(self):
        super().setUp()
        self.nominal = reference("nominal")
        self.write_table(self.nominal.table())

    def test_the_sweep_notes_the_nominal_angles(self):
        ref = reference("sweep")
        run = self.run_check()
        self.assertEqual(run.status, 1)
        notes = self.assert_report(run, "sintab.bin", "sweep", ref, self.nominal.bits[:SWEEP_LENGTH])
        self.assertEqual(notes, [
            "note: the entries are for the nominal angles k * 0.001, not the sweep's (360000 of 360000 entries): "
            "check it with --angles=nominal",
            long_note("sintab.bin", 4 * NOMINAL_LENGTH)])

    def test_the_whole_nominal_table_is_checked(self):
        # All 360,000 entries, the 1,572 past the sweep's end included.
        nominal = self.nominal
        spoiled = list(nominal.bits)
        spoiled[359500] = 0x7FC00000
        cases = [
            ("whole", nominal.bits, b"", 0, []),
            ("a NaN past the sweep's end", spoiled, b"", 1, []),
            ("longer", nominal.bits, b"\x00" * 9, 0, [nominal_long_note("sintab.bin", 4 * NOMINAL_LENGTH + 9)]),
        ]
        for name, bits, more, status, notes in cases:
            with self.subTest(name):
                self.write_table(table_of(bits) + more)
                run = self.run_check("--angles=nominal")
                self.assertEqual((run.status, run.stderr), (status, ""))
                self.assertEqual(self.assert_report(run, "sintab.bin", "nominal", nominal, bits), notes)
                listed = self.run_check("--angles=nominal", "--list")
                self.assertEqual([line.split("\t")[0] for line in listed.stdout.decode().splitlines()],
                                 [str(k) for k in range(NOMINAL_LENGTH) if bits[k] != nominal.bits[k]])

    def test_a_sweep_table_is_short_of_the_nominal_angles(self):
        self.write_table(reference("sweep").table())
        run = self.run_check("--angles=nominal")
        self.assertEqual(run.status, 1)
        self.assertEqual(run.stderr, short_table_message(SWEEP_LENGTH, NOMINAL_LENGTH))
        self.assertEqual(self.assert_report(run, "sintab.bin", "nominal", self.nominal, reference("sweep").bits), [
            "note: the entries are for the angles of the sweep, not the nominal ones (358428 of 358428 entries): "
            "check it with --angles=sweep"])


def _slip_chunk(arguments):
    """The binary64 values of the cosines, or the sines of the angles taken
    in radians, of angles first to last - 1 of the sweep, from mpmath."""
    kind, first, last = arguments
    values = []
    for k in range(first, last):
        numerator, denominator = half_turns("sweep", k)
        t = libmp.from_rational(numerator, denominator, 80)
        if kind == "cosine":
            values.append(libmp.to_float(libmp.mpf_cos_pi(t, 80)))
        else:
            values.append(libmp.to_float(libmp.mpf_sin(libmp.from_float(ANGLES[k]), 80)))
    return values


@functools.lru_cache(maxsize=None)
def slipped_function(kind):
    """The cosine, or the sine in radians, of every angle of the sweep."""
    chunks = [(kind, first, min(first + 4096, SWEEP_LENGTH)) for first in range(0, SWEEP_LENGTH, 4096)]
    with multiprocessing.Pool() as pool:
        return [value for chunk in pool.map(_slip_chunk, chunks) for value in chunk]


def floats(values):
    return table_of([bits_of(to_binary32(value)) for value in values])


def swapped(table):
    """Each 4-byte entry's bytes in the other order."""
    return b"".join(table[k:k + 4][::-1] for k in range(0, len(table), 4))


def shifted(bits, n):
    """Entry k holds entry k + n; the entries that have none are 0."""
    return table_of([bits[k + n] if 0 <= k + n < len(bits) else 0 for k in range(len(bits))])


def nominal_in_double():
    """A nominal table as a maker computes it: in double, through radians,
    so that the entry for 180 degrees is 1.22e-16, not 0."""
    return floats([math.sin(math.radians(k * 0.001)) for k in range(NOMINAL_LENGTH)])


F32_PI = to_binary32(math.pi)


def sinf(x):
    """C's sinf on a float: the sine of the float, rounded to float."""
    return to_binary32(math.sin(to_binary32(x)))


def in_float(*operations):
    """x op y op z ..., each step rounded to float as C's float arithmetic
    does: in_float(a, "*", b, "/", c)."""
    value = to_binary32(operations[0])
    for op, operand in zip(operations[1::2], operations[2::2]):
        operand = to_binary32(operand)
        value = to_binary32(value * operand if op == "*" else value / operand if op == "/" else value + operand)
    return value


@functools.lru_cache(maxsize=None)
def sinf_table(angle_set="sweep", unit=180):
    """sinf(a * (float)M_PI / unit) in float for each angle a of the set,
    as most makers write a table: honest error of up to about 1e-6."""
    if angle_set == "sweep":
        angles = ANGLES
    else:
        angles = [in_float(k, "*", 0.001) for k in range(NOMINAL_LENGTH)]
    return [sinf(in_float(a, "*", F32_PI, "/", unit)) for a in angles]


def float_polynomial(angle):
    """A sine from float polynomials of degree 7 (sine) and 8 (cosine) on
    [-45, 45] degrees, after reducing the angle by quadrants in float."""
    turns = round(angle / 90)
    quadrant = turns % 4
    x = in_float(in_float(angle, "+", -90.0 * turns), "*", F32_PI, "/", 180)
    x2 = in_float(x, "*", x)
    if quadrant % 2 == 0:
        value = in_float(x, "*", in_float(1, "+", in_float(x2, "*", in_float(-1 / 6, "+", in_float(
            x2, "*", in_float(1 / 120, "+", in_float(x2, "*", -1 / 5040)))))))
    else:
        value = in_float(1, "+", in_float(x2, "*", in_float(-0.5, "+", in_float(x2, "*", in_float(
            1 / 24, "+", in_float(x2, "*", in_float(-1 / 720, "+", in_float(x2, "*", 1 / 40320))))))))
    return value if quadrant < 2 else -value


def taylor_polynomial(angle):
    """A sine from the Taylor polynomial of degree 7 in float on [-90, 90]
    degrees, after folding the angle there in float: an honest error of up
    to 1.6e-4, at 90 degrees."""
    folded = angle - 360 if angle > 180 else angle
    folded = 180 - folded if folded > 90 else -180 - folded if folded < -90 else folded
    x = in_float(folded, "*", F32_PI, "/", 180)
    x2 = in_float(x, "*", x)
    return in_float(x, "*", in_float(1, "+", in_float(x2, "*", in_float(-1 / 6, "+", in_float(
        x2, "*", in_float(1 / 120, "+", in_float(x2, "*", -1 / 5040)))))))


@functools.lru_cache(maxsize=None)
def taylor_table():
    return [taylor_polynomial(angle) for angle in ANGLES]


def rotation_recurrence():
    """Each sine and cosine from the ones before by a rotation of 0.001
    degrees, in float."""
    d = math.radians(0.001)
    sd, cd = to_binary32(math.sin(d)), to_binary32(math.cos(d))
    s, c, values = 0.0, 1.0, []
    for _ in ANGLES:
        values.append(s)
        s, c = (in_float(in_float(s, "*", cd), "+", in_float(c, "*", sd)),
                in_float(in_float(c, "*", cd), "+", -in_float(s, "*", sd)))
    return values


def interpolated():
    """Linear interpolation in float from a table of whole degrees."""
    whole = [to_binary32(math.sin(math.radians(d))) for d in range(361)]
    return [in_float(whole[int(a)], "+", in_float(a - int(a), "*", whole[int(a) + 1] - whole[int(a)]))
            for a in ANGLES]


def big_endian(values, fmt="f"):
    return struct.pack(">%d%s" % (len(values), fmt), *values)


class SlipTest(CheckTestCase):
    """Tables made from the oracle's by one classic slip each: each gets the
    note that names its slip, and no other; tables that are right, or
    merely wrong, get none."""

    def notes(self, run):
        """The notes that name slips: all but that of a longer file."""
        return [line for line in self.report_lines(run)
                if line.startswith("note: ") and not re.match(r"note: .* holds \d+ bytes; only", line)]

    def test_each_slip_is_named(self):
        ref = reference("sweep")
        nominal = reference("nominal")
        sines = [libmp.to_float(sine) for sine in ref.sines]
        every = "(358428 of 358428 entries)"
        nominal_note = ("note: the entries are for the nominal angles k * 0.001, not the sweep's (%s): "
                        "check it with --angles=nominal")
        broken_nominal = bytearray(nominal_in_double())
        broken_nominal[4 * 123456:4 * 123457] = struct.pack("<f", math.nan)
        # (slip, table, the note)
        cases = [
            ("nominal", nominal.table(), nominal_note % "360000 of 360000 entries"),
            ("nominal, in double", nominal_in_double(), nominal_note % "360000 of 360000 entries"),
            ("nominal, in double, with a NaN", bytes(broken_nominal), nominal_note % "359999 of 360000 entries"),
            ("big-endian", swapped(ref.table()),
             "note: each entry's 4 bytes are in big-endian order, most significant first " + every
             + ": check it with --big-endian"),
            ("nominal and big-endian", swapped(nominal.table()),
             "note: each entry's 4 bytes are in big-endian order, most significant first, for the nominal angles "
             "k * 0.001 (360000 of 360000 entries): check it with --angles=nominal --big-endian"),
            ("shifted by +1", shifted(ref.bits, 1),
             "note: the entries are shifted by +1 entry: entry k holds the sine of angle k + 1, so each sine comes "
             "1 entry early (358427 of 358427 entries)"),
            # Entries late by whole entries, zeros before them: a header.
            ("shifted by -16", shifted(ref.bits, -16),
             "note: the entries start after a header of 64 bytes (358412 of 358412 entries): check it with "
             "--header=64"),
            # A sweep started at -0.003 degrees: the sines before 0 first,
            # which are no header.
            ("started 3 steps before 0", floats([math.sin(math.radians(-0.001 * j)) for j in (3, 2, 1)])
             + shifted(ref.bits, 0)[:-12],
             "note: the entries are shifted by -3 entries: entry k holds the sine of angle k - 3, so each sine comes "
             "3 entries late (358425 of 358425 entries)"),
            # Read the other way, values of a larger honest error are no
            # sines at all.
            ("big-endian, a float Taylor polynomial of degree 7", big_endian(taylor_table()),
             "note: each entry's 4 bytes are in big-endian order, most significant first " + every
             + ": check it with --big-endian"),
            ("cosines", floats(slipped_function("cosine")),
             "note: the entries are the cosines of their angles, not the sines " + every),
            ("radians", floats(slipped_function("radians")),
             "note: the entries are the sines of their angles taken in radians, not degrees " + every),
            ("negated", table_of([bits ^ 0x80000000 for bits in ref.bits]),
             "note: the entries are negated: each is minus the sine of its angle " + every),
            ("scaled by 1000", floats([1000 * value_of(bits) for bits in ref.bits]),
             "note: the entries are the sines scaled by 1000 " + every),
            ("Q15 held as floats", floats([round(32767 * sine) for sine in sines]),
             "note: the entries are the sines scaled by 32767 " + every),
            ("Q15", struct.pack("<%dh" % SWEEP_LENGTH, *[round(32767 * sine) for sine in sines]),
             "note: the file holds little-endian 16-bit integers, the sines in Q15 fixed point scaled by 32767 "
             + every + ": check it with --format=int16"),
            ("Q31", struct.pack("<%di" % SWEEP_LENGTH, *[round(2147483647 * sine) for sine in sines]),
             "note: the file holds little-endian 32-bit integers, the sines in Q31 fixed point scaled by "
             "2147483647 " + every + ": check it with --format=int32"),
            ("binary64", struct.pack("<%dd" % SWEEP_LENGTH, *sines),
             "note: the file holds binary64 values, 8 bytes an entry " + every + ": check it with --format=binary64"),
            ("bfloat16", struct.pack("<%dH" % SWEEP_LENGTH, *[bits >> 16 for bits in ref.bits]),
             "note: the file holds bfloat16 (the high half of a binary32) values, 2 bytes an entry " + every
             + ": check it with --format=bfloat16"),
            ("(sin + 1) / 2", floats([(sine + 1) / 2 for sine in sines]),
             "note: the entries are the sines scaled by 0.5 and offset by +0.5 " + every),
            ("negated cosines", floats([-cosine for cosine in slipped_function("cosine")]),
             "note: the entries are the negated cosines of their angles, not the sines " + every),
            ("negated radians", floats([-sine for sine in slipped_function("radians")]),
             "note: the entries are the sines of their angles taken in radians, not degrees, negated " + every),
            ("descending", table_of(ref.bits[::-1]),
             "note: the entries are in descending order: the last is for the first angle " + every),
            ("interleaved with the cosines",
             floats([value for pair in zip(sines, slipped_function("cosine")) for value in pair]),
             "note: the entries are interleaved with the cosines: each sine is followed by the cosine of its "
             "angle " + every),
            ("angles doubled", floats([math.sin(math.radians(2 * angle)) for angle in ANGLES]),
             "note: the entries are the sines of their angles doubled " + every),
            ("angles halved", floats([math.sin(math.radians(angle / 2)) for angle in ANGLES]),
             "note: the entries are the sines of their angles halved " + every),
            ("gzip", gzip.compress(ref.table(), mtime=0),
             "note: the file is gzip-compressed: decompress it first (gunzip)"),
            ("xz", lzma.compress(ref.table()), "note: the file is xz-compressed: decompress it first (unxz)"),
            ("bzip2", bz2.compress(ref.table()), "note: the file is bzip2-compressed: decompress it first (bunzip2)"),
            # A zstd frame's magic number, before what would follow it.
            ("zstd", b"\x28\xb5\x2f\xfd" + bytes(range(256)) * 16,
             "note: the file is zstd-compressed: decompress it first (unzstd)"),
        ]
        for slip, table, note in cases:
            with self.subTest(slip):
                self.write_table(table)
                run = self.run_check()
                self.assertEqual(run.status, 1)
                self.assertEqual(self.notes(run), [note])
                # With --list the notes go to stderr, and stdout is the list.
                listed = self.run_check("--list")
                self.assertEqual(listed.status, 1)
                self.assertTrue(all(line.count("\t") == 5 for line in listed.stdout.decode().splitlines()))
                self.assertIn(note + "\n", listed.stderr)

    def test_a_reading_is_followed_by_the_figures_of_the_table_read_so(self):
        """Big-endian bytes, a header, the nominal angles: the note comes
        first, and under it the figures of the table read as it says,
        which are the oracle's of the table it was made from; then the
        figures of the table as read. In the JSON, the same under the
        note, which is the first key after the version."""
        ref = reference("sweep")
        nominal = reference("nominal")
        worst = max(ref.errors)
        cases = [
            ("big-endian", swapped(ref.table()), "big-endian binary32", ref, SWEEP_LENGTH),
            ("a header", b"SINTAB\x00\x01" + bytes(range(8)) + ref.table(),
             "little-endian binary32, after a header of 16 bytes", ref, SWEEP_LENGTH),
            ("the nominal angles", nominal.table(), "little-endian binary32 for the nominal angles k * 0.001",
             nominal, NOMINAL_LENGTH),
        ]
        for name, table, words, oracle, entries in cases:
            with self.subTest(name):
                self.write_table(table)
                run = self.run_check()
                self.assertEqual(run.status, 1)
                lines = self.report_lines(run)
                self.assertTrue(lines[0].startswith("note: "), lines[0])
                match = re.fullmatch(r"  read as (.*): (\d+) of (\d+) correctly rounded, max error (\S+) ulp at "
                                     r"entry (\d+), (\d+) beyond the tolerance of 0.5 ulp", lines[1])
                self.assertTrue(match, lines[1])
                self.assertEqual(match.group(1), words)
                self.assertEqual([int(match.group(k)) for k in (2, 3, 6)], [entries, entries, 0])
                self.assertAlmostEqual(float(match.group(4)), max(oracle.errors), delta=1e-3)
                self.assertLessEqual(oracle.errors[int(match.group(5))], max(oracle.errors))
                self.assertEqual(lines[2], "the figures below are for the table as the options read it: "
                                           "little-endian binary32, the angles of the sweep")
                self.assertTrue(lines[3].startswith("table: sintab.bin, 358428 entries"))
                data = json.loads(self.run_check("--json").stdout)
                self.assertEqual(list(data)[:2], ["version", "notes"])
                read_as = data["notes"][0]["read_as"]
                self.assertEqual((read_as["entries"], read_as["correctly_rounded"], read_as["beyond_tolerance"]),
                                 (entries, entries, 0))
                self.assertAlmostEqual(read_as["max_error"]["ulps"], max(oracle.errors), delta=2 ** -19)
        self.assertLessEqual(worst, 0.5)

    def assert_note_like(self, notes, expected, of):
        """One note, as expected but for its count, "{count}", which must be
        nearly all of the entries it holds for."""
        self.assertEqual(len(notes), 1, notes)
        pattern = re.escape(expected).replace(re.escape("{count}"), r"(\d+) of (\d+) entries")
        match = re.fullmatch(pattern, notes[0])
        self.assertTrue(match, (notes[0], expected))
        if "{count}" in expected:
            close, entries = int(match.group(1)), int(match.group(2))
            self.assertEqual(entries, of)
            self.assertGreaterEqual(close, 0.99 * entries)

    def test_slips_on_top_of_honest_error(self):
        # Tables as makers write them, in float, slipped once or twice.
        sines = sinf_table()
        cosines = [math.cos(math.radians(a)) for a in ANGLES]
        rng = random.Random(28)
        header = rng.randbytes(256)
        count = "({count})"
        big = "each entry's 4 bytes are in big-endian order, most significant first"
        # (how the table was made, its bytes, the note, the entries it is for)
        cases = [
            ("sinf of the nominal angles in float", floats(sinf_table("nominal")),
             "note: the entries are for the nominal angles k * 0.001, not the sweep's %s: check it with "
             "--angles=nominal" % count, NOMINAL_LENGTH),
            ("sinf, big-endian", big_endian(sines), "note: %s %s: check it with --big-endian" % (big, count),
             SWEEP_LENGTH),
            ("a float polynomial, big-endian", big_endian([float_polynomial(a) for a in ANGLES]),
             "note: %s %s: check it with --big-endian" % (big, count), SWEEP_LENGTH),
            ("cosines printed with %f and read back", floats([float("%f" % c) for c in cosines]),
             "note: the entries are the cosines of their angles, not the sines %s" % count, SWEEP_LENGTH),
            ("cosines, big-endian", big_endian(cosines),
             "note: the entries are the cosines of their angles, not the sines, and %s %s: its bytes read with "
             "--big-endian" % (big, count), SWEEP_LENGTH),
            ("sinf, big-endian, the first entry missing", big_endian(sines[1:]),
             "note: the entries are shifted by +1 entry: entry k holds the sine of angle k + 1, so each sine "
             "comes 1 entry early, and %s %s: its bytes read with --big-endian" % (big, count), SWEEP_LENGTH - 2),
            ("Q15 of sinf, big-endian", big_endian([round(32767 * v) for v in sines], "h"),
             "note: the file holds big-endian 16-bit integers, the sines in Q15 fixed point scaled by 32767 %s: "
             "check it with --format=int16 --big-endian" % count, SWEEP_LENGTH),
            ("sinf in radians", floats([sinf(a) for a in ANGLES]),
             "note: the entries are the sines of their angles taken in radians, not degrees %s" % count,
             SWEEP_LENGTH),
            ("sinf in gradians", floats(sinf_table(unit=200)),
             "note: the entries are the sines of their angles taken in gradians, not degrees %s" % count,
             SWEEP_LENGTH),
            ("sines in turns", floats([math.sin(2 * math.pi * a) for a in ANGLES]),
             "note: the entries are the sines of their angles taken in turns, not degrees %s" % count,
             SWEEP_LENGTH),
            ("an amplitude of 1.001", floats([1.001 * v for v in sines]),
             "note: the entries are the sines scaled by 1.001 %s" % count, SWEEP_LENGTH),
            ("an amplitude of 0.9999", floats([0.9999 * v for v in sines]),
             "note: the entries are the sines scaled by 0.9999 %s" % count, SWEEP_LENGTH),
            ("pi as 3.1416", floats([sinf(in_float(a, "*", 3.1416, "/", 180)) for a in ANGLES]),
             "note: the entries are the sines of their angles as if pi were 3.1416 %s" % count, SWEEP_LENGTH),
            ("pi as 22/7", floats([math.sin(a * 22 / 7 / 180) for a in ANGLES]),
             "note: the entries are the sines of their angles as if pi were 3.1429 %s" % count, SWEEP_LENGTH),
            ("the middle of each step", floats([math.sin(math.radians(a + 0.0005)) for a in ANGLES]),
             "note: the entries are the sines of their angles offset by +0.0005 degrees %s" % count, SWEEP_LENGTH),
            ("binary16", struct.pack("<%de" % SWEEP_LENGTH, *sines),
             "note: the file holds binary16 (half precision) values, 2 bytes an entry %s: check it with "
             "--format=binary16" % count, SWEEP_LENGTH),
        ]
        for n in [6, 16, 68, 256]:
            cases.append(("a header of %d bytes" % n, header[:n] + floats(sines),
                          "note: the entries start after a header of %d bytes %s: check it with --header=%d"
                          % (n, count, n), SWEEP_LENGTH))
        cases.append(("a header of 12 bytes, big-endian", header[:12] + big_endian(sines),
                      "note: the entries start after a header of 12 bytes, and %s %s: check it with --big-endian "
                      "--header=12" % (big, count), SWEEP_LENGTH))
        for made, table, note, of in cases:
            with self.subTest(made):
                self.write_table(table)
                run = self.run_check()
                self.assertEqual(run.status, 1)
                self.assert_note_like(self.notes(run), note, of)

    def test_the_same_slips_against_the_nominal_angles(self):
        nominal = reference("nominal")
        cases = [
            ("the sweep's angles", reference("sweep").table(),
             "note: the entries are for the angles of the sweep, not the nominal ones (358428 of 358428 entries): "
             "check it with --angles=sweep"),
            ("big-endian", swapped(nominal.table()),
             "note: each entry's 4 bytes are in big-endian order, most significant first "
             "(360000 of 360000 entries): check it with --angles=nominal --big-endian"),
            ("shifted by -2", shifted(nominal.bits, -2),
             "note: the entries start after a header of 8 bytes (359998 of 359998 entries): check it with "
             "--angles=nominal --header=8"),
        ]
        for slip, table, note in cases:
            with self.subTest(slip):
                self.write_table(table)
                run = self.run_check("--angles=nominal")
                self.assertEqual(run.status, 1)
                self.assertEqual(self.notes(run), [note])

    def test_no_note_for_a_table_that_is_right_or_merely_wrong(self):
        ref = reference("sweep")
        spoiled = list(ref.bits)
        for k, bits in [(0, 0x80000000), (1000, 0x7FC00000), (50000, ulps_away(spoiled[50000], 3)),
                        (200000, 0)]:
            spoiled[k] = bits
        rng = random.Random(19)
        d2r = to_binary32(math.pi / 180)
        # (the table, the arguments, the status)
        cases = [
            ("correctly rounded", ref.table(), [], 0),
            ("correctly rounded, bit for bit", table_of(spoiled[:1] + ref.bits[1:]), ["--max-ulp=0"], 1),
            ("all zeros", bytes(4 * SWEEP_LENGTH), [], 1),
            ("random bytes", rng.randbytes(8 * SWEEP_LENGTH), [], 1),
            # A few entries: some reading comes close to some slip by chance.
            ("two entries", table_of([0, harness.ONE]), [], 1),
            ("80 random bytes", rng.randbytes(80), [], 1),
            ("a few spoiled entries", table_of(spoiled), [], 1),
            ("computed in single precision",
             floats([math.sin(to_binary32(angle * d2r)) for angle in ANGLES]), [], 1),
            ("rounded to 6 decimals", floats([round(value_of(bits), 6) for bits in ref.bits]), [], 1),
            ("sinf in float", floats(sinf_table()), [], 1),
            ("a float polynomial", floats([float_polynomial(a) for a in ANGLES]), [], 1),
            ("a float rotation recurrence", floats(rotation_recurrence()), [], 1),
            ("a float Taylor polynomial of degree 7", floats(taylor_table()), [], 1),
            ("linear interpolation from a table of whole degrees", floats(interpolated()), [], 1),
        ]
        for name, table, args, status in cases:
            with self.subTest(name):
                self.write_table(table)
                run = self.run_check(*args)
                self.assertEqual(run.status, status)
                self.assertEqual(self.notes(run), [])


class BoundedWorkTest(CheckTestCase):
    """Every value that the options take gives an answer, in bounded time
    and memory: a header of nearly a terabyte is skipped, never kept, and a
    scale and offset at the ends of their ranges are rounded exactly."""

    def test_values_at_the_ends_of_their_ranges(self):
        with open(EXE, "rb") as exe:
            if b"__asan_init" in exe.read():
                self.skipTest("AddressSanitizer reserves more address space than the limit would leave")

        def one_gibibyte():
            resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))

        self.write_table(bytes(4 * 64))
        # (options, input, a line the report holds): entries of 2^53 sin -
        # 2^53 all saturate to -2^31 but at 90 degrees, where it is 0.
        cases = [
            (["--header=999999999999", "-"], bytes(100), "table too short: 0 of 358428 entries"),
            (["--header=999999999999", "/dev/zero"], None, "correctly rounded: 1 of 358428"),
            (["--angles=turn=64", "--format=q31", "--scale=9007199254740992", "--offset=-9007199254740992"], None,
             "correctly rounded: 1 of 64"),
            (["--angles=step=0.000030517578125"], None,
             "table: sintab.bin, 64 entries, against the angles k * 0.000030517578125 degrees"),
        ]
        for args, data, line in cases:
            with self.subTest(args=args):
                run = self.run_check(*args, preexec_fn=one_gibibyte,
                                     **({"input": data} if data is not None else {}))
                self.assertEqual(run.status, 1, run.stderr)
                self.assertIn(line, self.report_lines(run))


TOO_FINE = "too fine a step: written as a fraction in lowest terms, a step's denominator is at most 46603"
SCALE_RULE = "not a number above 0 and up to 2^53"
OFFSET_RULE = "not a number from -2^53 to 2^53"
HEADER_RULE = "not a whole number of bytes, at most 999999999999"


class UsageTest(CheckTestCase):
    def test_bad_options_and_values(self):
        cases = [
            (["--max-ulp=abc"], "sine_table_check: --max-ulp=abc: not a non-negative number"),
            (["--max-ulp=-1"], "sine_table_check: --max-ulp=-1: not a non-negative number"),
            (["--max-ulp=nan"], "sine_table_check: --max-ulp=nan: not a non-negative number"),
            (["--max-ulp=inf"], "sine_table_check: --max-ulp=inf: not a non-negative number"),
            (["-m", "0.5x"], "sine_table_check: --max-ulp=0.5x: not a non-negative number"),
            (["--max-ulp="], "sine_table_check: --max-ulp=: not a non-negative number"),
            (["--angles=degrees"], "sine_table_check: --angles=degrees: not sweep, nominal, step=D or turn=N"),
            (["--angles=step=0"], "sine_table_check: --angles=step=0: not a step above 0 and up to 360 degrees"),
            (["--angles=step=0.00001"], "sine_table_check: --angles=step=0.00001: " + TOO_FINE),
            # 2^-16 degree: 65536 parts of a degree, 360 times that of a turn.
            (["--angles=step=0.0000152587890625"], "sine_table_check: --angles=step=0.0000152587890625: " + TOO_FINE),
            (["--angles=step=0.0000000001"], "sine_table_check: --angles=step=0.0000000001: " + TOO_FINE),
            (["--angles=step=0.5x"], "sine_table_check: --angles=step=0.5x: not a decimal number of degrees"),
            (["--angles=step=360.0001"], "sine_table_check: --angles=step=360.0001: not a step above 0 and up to "
                                         "360 degrees"),
            (["--angles=turn=0"], "sine_table_check: --angles=turn=0: not a number of steps from 1 to 16777216"),
            (["--angles=turn=1e3"], "sine_table_check: --angles=turn=1e3: not a number of steps from 1 to 16777216"),
            (["--wave=eighth"], "sine_table_check: --wave=eighth: not full, half or quarter"),
            (["--closed"], "sine_table_check: --closed: the sweep has no angle at its end"),
            (["--angles=turn=1023", "--wave=half", "--closed"],
             "sine_table_check: --closed: the wave's end, 180 degrees, is not one of the angles turn=1023"),
            (["--angles=step=0.7", "--wave=quarter", "--closed"],
             "sine_table_check: --closed: the wave's end, 90 degrees, is not one of the angles step=0.7"),
            (["--angles=turn=16777216", "--closed"], "sine_table_check: --closed: more than 16777216 angles"),
            (["--format=float"], "sine_table_check: --format=float: not a format: binary32, binary64, binary16, "
                                 "bfloat16, int8, int16, int24, int32, q7, q15, q31, uint8, uint16, uint24 or "
                                 "uint32"),
            (["--scale=2"], "sine_table_check: --scale: binary32 entries hold the sines themselves"),
            (["--format=q15", "--scale=0"], "sine_table_check: --scale=0: " + SCALE_RULE),
            # Beyond 2^53 every double is whole, and the exact rounding of
            # the sine so scaled would never end.
            (["--format=q15", "--scale=9e307"], "sine_table_check: --scale=9e307: " + SCALE_RULE),
            (["--format=q15", "--scale=9007199254740994"],
             "sine_table_check: --scale=9007199254740994: " + SCALE_RULE),
            # Numbers as the step's are written: no hexadecimal, no spaces.
            (["--format=q15", "--scale=0x10"], "sine_table_check: --scale=0x10: " + SCALE_RULE),
            (["--format=q15", "--scale= 2"], "sine_table_check: --scale= 2: " + SCALE_RULE),
            (["--format=q15", "--offset=x"], "sine_table_check: --offset=x: " + OFFSET_RULE),
            (["--format=q15", "--offset=-1e308"], "sine_table_check: --offset=-1e308: " + OFFSET_RULE),
            (["--header=-4"], "sine_table_check: --header=-4: " + HEADER_RULE),
            (["--header=1000000000000"], "sine_table_check: --header=1000000000000: " + HEADER_RULE),
            (["--plot="], "sine_table_check: --plot=: no file named"),
            (["--list=some"], "sine_table_check: --list=some: not all"),
            (["a.bin", "b.bin"], "sine_table_check: extra operand 'b.bin'"),
            (["--bogus"], None),
            (["-x"], None),
            (["--max-ulp"], None),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = self.run_check(*args)
                self.assertEqual(run.status, 2)
                self.assertEqual(run.stdout, b"")
                self.assertTrue(run.stderr.endswith("\n" + USAGE), run.stderr)
                first = run.stderr.removesuffix(USAGE)
                if message:
                    self.assertEqual(first, message + "\n")
                else:
                    # getopt_long's own words, with the program's name.
                    self.assertRegex(first, r"^sine_table_check: .*%s.*\n$" % re.escape(args[0].lstrip("-")))

    def test_tolerances_as_people_write_them(self):
        # (the value given, as the report echoes it)
        self.write_table(b"")
        for given, echoed in [("+2", "2"), ("-0", "0"), ("5.", "5"), ("1e-3", "0.001"), (".25", "0.25"),
                              ("1e300", "1e+300"), ("0.1", "0.1"), ("123456789", "123456789"),
                              ("0.30000000000000004", "0.30000000000000004")]:
            with self.subTest(given=given):
                run = self.run_check("--max-ulp=" + given)
                self.assertEqual(run.status, 1)
                self.assertIn("beyond the tolerance of %s ulp: 0\n" % echoed, run.stdout.decode())

    def test_help_and_version(self):
        run = self.run_check("--help")
        self.assertEqual((run.status, run.stderr), (0, ""))
        self.assertTrue(run.stdout.startswith(b"Usage: sine_table_check [OPTION]... [TABLE]\n"))
        for option in [b"--angles=SET", b"--list", b"--max-ulp=X", b"--plot=FILE.svg", b"--help", b"--version"]:
            self.assertIn(option, run.stdout)
        run = self.run_check("--version")
        self.assertEqual((run.status, run.stderr), (0, ""))
        self.assertRegex(run.stdout.decode().splitlines()[0], r"^sine_table_check \(sine-table-dump\) \d+\.\d+\.\d+$")


class FailureTest(CheckTestCase):
    def test_unreadable_tables(self):
        os.mkdir(os.path.join(self.dir, "folder"))
        os.symlink("nowhere", os.path.join(self.dir, "dangling"))
        for name, code in [("missing.bin", errno.ENOENT), ("folder", errno.EISDIR), ("dangling", errno.ENOENT)]:
            with self.subTest(name):
                self.assert_trouble(self.run_check(name), "%s: %s" % (name, os.strerror(code)))

    def test_table_without_read_permission(self):
        self.write_table(b"\x00" * 400)
        os.chmod(self.table_path, 0)
        self.assert_trouble(self.run_unprivileged(EXE), "sintab.bin: %s" % os.strerror(errno.EACCES))

    def test_output_that_cannot_be_written(self):
        self.write_table(harness.ones_table())
        no_space = "write error: %s" % os.strerror(errno.ENOSPC)
        for args in [[], ["--list", "--max-ulp=0"], ["--help"], ["--version"]]:
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    run = self.run_check(*args, stdout=full)
                self.assertEqual(run.status, 2)
                self.assertEqual(run.stderr, "sine_table_check: %s\n" % no_space)
        # A plot that cannot be written fails before anything is measured,
        # or as it is written, and before the report.
        folder = os.path.join(self.dir, "folder.svg")
        os.mkdir(folder)
        for plot, code in [("/dev/full", errno.ENOSPC), (os.path.join(self.dir, "missing", "plot.svg"), errno.ENOENT),
                           (folder, errno.EISDIR)]:
            with self.subTest(plot=plot):
                self.assert_trouble(self.run_check("--plot=" + plot), "%s: %s" % (plot, os.strerror(code)))

    def test_no_thread_to_spare(self):
        # A user who may run no more processes: no thread can be started,
        # and the calling thread measures alone, to the same report.
        self.write_table(reference("sweep").table())
        expected = self.run_check()

        def one_process():
            resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))

        # LeakSanitizer, in a build with the sanitizers, needs a thread of its
        # own for its check at exit.
        leaks_unchecked = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        run = self.run_unprivileged(EXE, preexec_fn=one_process, env=leaks_unchecked)
        self.assertEqual((run.status, run.stderr, run.stdout), (expected.status, "", expected.stdout))

    def test_memory_that_cannot_be_had(self):
        # Under every limit on the address space, the checker either cannot
        # be loaded at all, or says that there is no memory, or checks the
        # table: it never aborts.
        with open(EXE, "rb") as exe:
            if b"__asan_init" in exe.read():
                self.skipTest("AddressSanitizer reserves more address space than any limit would leave")
        self.write_table(reference("sweep").table())
        expected = self.run_check()
        outcomes = set()
        # From the executable's own size up: under it, the kernel maps the
        # file but leaves the dynamic loader no room for itself, which then
        # dies of SIGSEGV before anything of the checker's has run.
        step = 256 << 10
        least = max(2 << 20, (os.path.getsize(EXE) + 2 * step - 1) // step * step)
        for limit in range(least, 24 << 20, step):
            def small_address_space(limit=limit):
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

            run = self.run_check(preexec_fn=small_address_space)
            with self.subTest(limit=limit):
                if run.status == 127:
                    # The dynamic loader's own words.
                    self.assertFalse(run.stderr.startswith("sine_table_check:"), run.stderr)
                    outcomes.add("not loaded")
                elif run.status == 2:
                    self.assert_trouble(run, "sintab.bin: %s" % os.strerror(errno.ENOMEM))
                    outcomes.add("no memory")
                else:
                    self.assertEqual((run.status, run.stderr, run.stdout), (expected.status, "", expected.stdout))
                    outcomes.add("checked")
        self.assertEqual(outcomes, {"not loaded", "no memory", "checked"})


SVG = "{http://www.w3.org/2000/svg}"
# The colours of the bars: within the tolerance, beyond it, not finite.
BAR_COLOURS = {"#1f77b4", "#ff7f0e", "#d62728"}


class PlotFileCase(CheckTestCase):
    """A correctly rounded table, and a plot beside it."""

    def setUp(self):
        super().setUp()
        self.table = reference("sweep").table()
        self.write_table(self.table)
        self.plot_path = os.path.join(self.dir, "p.svg")

    def files(self):
        return sorted(os.listdir(self.dir))

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()


class PlotFileTest(PlotFileCase):
    """The plot never harms a file: one over the table is refused, and the
    plot replaces its file whole, or not at all."""

    def test_a_plot_over_the_table_is_refused(self):
        os.symlink("sintab.bin", os.path.join(self.dir, "link.svg"))
        os.link(self.table_path, os.path.join(self.dir, "hard.svg"))
        files = self.files()
        # (arguments, the plot as named, the table on standard input)
        cases = [
            (["--plot", "sintab.bin"], "sintab.bin", False),
            (["-p", "sintab.bin"], "sintab.bin", False),
            (["--plot=link.svg"], "link.svg", False),
            (["--plot=hard.svg"], "hard.svg", False),
            (["--plot=" + self.table_path, "link.svg"], self.table_path, False),
            (["--plot=./sintab.bin", "-"], "./sintab.bin", True),
        ]
        for args, plot, piped in cases:
            with self.subTest(args=args):
                if piped:
                    with open(self.table_path, "rb") as table:
                        run = self.run_check(*args, stdin=table)
                else:
                    run = self.run_check(*args)
                self.assert_trouble(run, "--plot=%s: is the table being checked" % plot)
                self.assertEqual(self.read(self.table_path), self.table)
                self.assertEqual(self.files(), files)

    def test_a_plot_on_standard_output(self):
        # "-", and any path that names the checker's own stdout, put the plot
        # there, whole, and the report on stderr.
        report = self.run_check().stdout.decode()
        out = os.path.join(self.dir, "out.svg")
        for plot in ["-", "/dev/stdout", "/proc/self/fd/1", out]:
            for target in ["pipe", "file"]:
                with self.subTest(plot=plot, stdout=target):
                    if target == "file":
                        with open(out, "wb") as stdout:
                            run = self.run_check("--plot=" + plot, stdout=stdout)
                        svg = self.read(out)
                        os.remove(out)
                    elif plot == out:
                        continue
                    else:
                        run = self.run_check("--plot=" + plot)
                        svg = run.stdout
                    self.assertEqual((run.status, run.stderr), (0, report))
                    self.assertEqual(ElementTree.fromstring(svg).tag, SVG + "svg")
                    if shutil.which("xmllint"):
                        subprocess.run(["xmllint", "--noout", "-"], input=svg, check=True, timeout=harness.TIMEOUT)
                    self.assertEqual(self.files(), ["sintab.bin"])

    def test_a_list_and_a_plot_on_standard_output_are_refused(self):
        for plot in ["-", "/dev/stdout"]:
            with self.subTest(plot=plot):
                run = self.run_check("--list", "--plot=" + plot)
                self.assertEqual(run.status, 2)
                self.assertEqual(run.stdout, b"")
                self.assertTrue(run.stderr.startswith(
                    "sine_table_check: --list and --plot=%s both write to standard output\n" % plot), run.stderr)


class PlotFaultTest(harness.StraceTest, PlotFileCase):
    """The kernel fails a write, the sync, the close or the rename of the
    plot's new file (through strace's fault injection): the old plot stays,
    and the new file goes."""

    def traced(self, calls, *inject):
        log = os.path.join(self.dir, "..", os.path.basename(self.dir) + ".strace")
        strace = [harness.STRACE, "-qq", "-y", "-s", "0", "-o", log, "-e", "trace=" + calls, *inject]
        run = self.run_tool(EXE, ["--plot=p.svg"], wrapper=strace)
        with open(log, encoding="utf-8") as lines:
            traced = lines.read().splitlines()
        os.remove(log)
        return run, traced

    def test_each_step_of_the_plot_fails(self):
        with open(self.plot_path, "wb") as old:
            old.write(b"old plot")
        for call, reason in [("write", errno.ENOSPC), ("fsync", errno.EIO), ("close", errno.EIO),
                             ("rename", errno.EXDEV)]:
            with self.subTest(call=call):
                # The first of the calls on the new file, counted among all
                # of the checker's calls of that kind.
                run, traced = self.traced(call)
                self.assertEqual(run.status, 0, run.stderr)
                on_the_new_file = [n for n, line in enumerate(traced, 1) if re.search(r'[/"]\.p\.svg\.', line)]
                self.assertTrue(on_the_new_file, traced)
                with open(self.plot_path, "wb") as old:
                    old.write(b"old plot")
                inject = "inject=%s:error=%s:when=%d" % (call, errno.errorcode[reason], on_the_new_file[0])
                run, traced = self.traced(call, "-e", inject)
                self.assertEqual(sum("(INJECTED)" in line for line in traced), 1, traced)
                self.assert_trouble(run, "p.svg: %s" % os.strerror(reason))
                self.assertEqual(self.read(self.plot_path), b"old plot")
                self.assertEqual(self.files(), ["p.svg", "sintab.bin"])


class ShrinkingTableTest(harness.StraceTest, CheckTestCase):
    """The table's file is cut short while the checker reads it: strace
    holds the checker after it has found the file's size and before it reads
    the entries, and the test truncates the file in the meantime. The
    checker must say so, never report on bytes that are not there."""

    def test_a_table_truncated_while_it_is_read(self):
        """Plainly and with a plot being written: the message once, though
        every thread that reads past the new end faults, and no temporary
        file of the plot left behind, nor the plot."""
        for args in ([], ["--plot=p.svg"]):
            with self.subTest(args=args):
                self.write_table(reference("sweep").table())
                # The checker is held at the handler of SIGBUS, which it
                # sets once the table's file is mapped: the call after the
                # plot's handlers of the ending signals, where it has some.
                traced = os.path.join(self.dir, "calls")
                subprocess.run([harness.STRACE, "-qq", "-o", traced, "-e", "trace=rt_sigaction",
                                *harness.tool_command(EXE), *args], cwd=self.dir, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=harness.TIMEOUT)
                with open(traced, encoding="ascii") as calls:
                    names = [line.split("(")[1].split(",")[0] for line in calls if line.startswith("rt_sigaction(")]
                os.unlink(traced)
                for name in os.listdir(self.dir):
                    if "svg" in name:
                        os.unlink(os.path.join(self.dir, name))
                strace = [harness.STRACE, "-qq", "-o", os.devnull, "-e", "trace=rt_sigaction",
                          "-e", "inject=rt_sigaction:delay_enter=2000000:when=%d" % (names.index("SIGBUS") + 1)]
                stdout, stderr, process = self.truncated_while_held([*strace, *harness.tool_command(EXE), *args])
                self.assertEqual(process.returncode, 2, stderr)
                self.assertEqual(stdout, b"")
                self.assertEqual(stderr.decode(), "sine_table_check: sintab.bin: the file shrank while it was read\n")
                self.assertEqual(sorted(os.listdir(self.dir)), ["sintab.bin"])

    def truncated_while_held(self, command):
        """Runs command, the checker under strace, and truncates the table
        once the checker has mapped it: the checker is then held for 2 s, ample
        even on a loaded machine, before it goes on to read it. A run that
        ends before the test saw the mapping (the test not scheduled in
        those 2 s) is run again, twice at most: it says nothing of the
        checker. Returns its stdout, stderr and process."""
        for _ in range(3):
            process = subprocess.Popen(command, cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
            deadline = time.monotonic() + harness.TIMEOUT
            while process.poll() is None and not self.table_is_mapped(process.pid):
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.002)
            if process.poll() is None:
                os.truncate(self.table_path, 1000)
                stdout, stderr = process.communicate(timeout=harness.TIMEOUT)
                return stdout, stderr, process
            stdout, stderr = process.communicate(timeout=harness.TIMEOUT)
            for name in os.listdir(self.dir):
                if name != "sintab.bin":
                    os.unlink(os.path.join(self.dir, name))
        self.fail("the checker ended, three times, before the test saw its table mapped: status %d, %r"
                  % (process.returncode, stderr))

    def table_is_mapped(self, strace_pid):
        try:
            with open("/proc/%d/task/%d/children" % (strace_pid, strace_pid), encoding="ascii") as children:
                pids = children.read().split()
            if not pids:
                return False
            with open("/proc/%s/maps" % pids[0], encoding="utf-8", errors="replace") as maps:
                return self.table_path in maps.read()
        except (FileNotFoundError, ProcessLookupError):
            # Not started yet, or ended (and reaped) while its maps were read.
            return False


class PlotTest(CheckTestCase):
    """The SVG of a spoiled table: well-formed, one bar for each half degree
    that holds entries, each bar's largest error and entry as the oracle says,
    bars as tall as their errors on one logarithmic scale, the tolerance
    drawn across on that scale in a colour of its own, and the worst entries
    beyond it labelled. (The short table's plot is here too: one oracle of
    the sweep in each process is enough.)"""

    def plot(self, bits, *args, name="sintab.bin"):
        path = os.path.join(os.fsencode(self.dir), os.fsencode(name))
        self.write_table(table_of(bits), path)
        plot = os.path.join(self.dir, "errors.svg")
        run = self.run_check("--plot=" + plot, *args, os.fsencode(name))
        self.assertIn(run.status, (0, 1), run.stderr)
        if shutil.which("xmllint"):
            subprocess.run(["xmllint", "--noout", plot], check=True, timeout=harness.TIMEOUT)
        return ElementTree.parse(plot).getroot()

    def bin_maxima(self, ref, bits):
        maxima = {}
        for k, error in enumerate(ref.errors_of(bits)):
            b = min(int(ANGLES[k] * 2), 719)
            if b not in maxima or error > maxima[b][0]:
                maxima[b] = (error, k)
        return maxima

    def test_bins_and_tolerance(self):
        ref = reference("sweep")
        bits = list(ref.bits)
        for k, n in [(1000, 3), (100000, 40), (200000, 1000), (300000, 1 << 30)]:
            bits[k] = ulps_away(bits[k], n)
        bits[250000] = 0x7FC00000
        root = self.plot(bits, "--max-ulp=2")
        self.assertEqual(root.tag, SVG + "svg")
        self.assertEqual(root.get("viewBox"), "0 0 %s %s" % (root.get("width"), root.get("height")))
        title = root.find(SVG + "title").text
        self.assertEqual(title, "sintab.bin: 5 entries beyond the tolerance of 2 ulp, max error nan ulp")

        bars = self.bars_by_bin(root)
        self.assertEqual(len(bars), 720)
        maxima = self.bin_maxima(ref, bits)
        points = []
        for b, bar in enumerate(bars):
            # A bar that is not finite says so, not whether a NaN or an
            # infinity made it.
            match = re.fullmatch(r"(\S+)\u00b0 to (\S+)\u00b0: (?:max (\S+) ulp|not finite) at entry (\d+)",
                                 bar.find(SVG + "title").text)
            self.assertTrue(match, bar.find(SVG + "title").text)
            self.assertEqual((float(match.group(1)), float(match.group(2))), (b / 2, (b + 1) / 2))
            error, k = maxima[b]
            if error == math.inf:
                self.assertIsNone(match.group(3))
            else:
                self.assert_readable_error(match.group(3), error, lambda: ref.exact_error(k, bits[k]), 2)
            self.assertEqual(int(match.group(4)), k)
            top, bottom = float(bar.get("y")), float(bar.get("y")) + float(bar.get("height"))
            points.append((error, top, bottom))

        # One baseline, and the tops on one logarithmic scale.
        self.assertEqual(len({round(bottom, 1) for _, _, bottom in points}), 1)
        finite = sorted((error, top) for error, top, _ in points if math.isfinite(error))
        (low, low_top), (high, high_top) = finite[0], finite[-1]
        per_decade = (low_top - high_top) / (math.log10(high) - math.log10(low))
        for error, top in finite:
            self.assertAlmostEqual(top, low_top - per_decade * (math.log10(error) - math.log10(low)), delta=0.05)
        self.assertEqual(min(top for _, top, _ in points), [top for error, top, _ in points if math.isinf(error)][0])

        line = root.find(".//%sline[@class='tolerance']" % SVG)
        self.assertEqual(line.get("y1"), line.get("y2"))
        self.assertAlmostEqual(float(line.get("y1")), low_top - per_decade * (math.log10(2) - math.log10(low)),
                               delta=0.05)
        # The y axis's ticks on that scale too.
        for text, y in self.y_ticks(root):
            self.assertAlmostEqual(y - 4, low_top - per_decade * (math.log10(float(text)) - math.log10(low)),
                                   delta=0.05)
        self.assertLessEqual({bar.get("fill") for bar in bars}, BAR_COLOURS)
        self.assertNotIn(line.get("stroke"), BAR_COLOURS)

    def bars_by_bin(self, root):
        """The bars, in the order of their half degrees, which their titles
        give (those beyond the tolerance are drawn last)."""
        bars = root.findall(".//%srect[@class='bin']" % SVG)
        return sorted(bars, key=lambda bar: float(bar.find(SVG + "title").text.split("\u00b0")[0]))

    def y_ticks(self, root):
        """The error axis's tick labels and their baselines."""
        return [(text.text, float(text.get("y"))) for text in root.findall(".//%sg[@class='ticks']/%stext" % (SVG, SVG))
                if text.get("text-anchor") == "end"]

    def label_boxes(self, root):
        """The labels' texts and the boxes drawn behind them."""
        labels = root.find(".//%sg[@class='labels']" % SVG)
        boxes = [tuple(float(rect.get(key)) for key in ("x", "y", "width", "height"))
                 for rect in labels.findall(SVG + "rect")]
        texts = [text.text for text in labels.findall(SVG + "text")]
        self.assertEqual(len(boxes), len(texts))
        return [(text, (x, y, x + width, y + height)) for text, (x, y, width, height) in zip(texts, boxes)]

    def test_the_worst_entries_beyond_the_tolerance_are_labelled(self):
        ref = reference("sweep")
        bits = list(ref.bits)
        # Six near one another, 1000 to 1005 ulps off, and 100 entries 3
        # ulps off near 50 degrees.
        for k in range(150000, 150006):
            bits[k] = ulps_away(bits[k], 1000 + k - 150000)
        for k in range(50000, 50100):
            bits[k] = ulps_away(bits[k], 3)
        root = self.plot(bits)
        title = re.fullmatch(r"sintab\.bin: 106 entries beyond the tolerance of 0\.5 ulp, max error (\S+) ulp",
                             root.find(SVG + "title").text)
        self.assertTrue(title, root.find(SVG + "title").text)
        self.assert_readable_error(title.group(1), ref.error(150005, bits[150005]),
                                   lambda: ref.exact_error(150005, bits[150005]), 0.5)
        # The five worst lie within a pixel of one another: one label, which
        # counts the six; the other place beyond the tolerance is labelled
        # too, after it.
        labels = self.label_boxes(root)
        self.assertEqual(len(labels), 2, labels)
        self.assertEqual(labels[0][0], "6 entries beyond the tolerance near %.1f\u00b0" % ANGLES[150005])
        self.assertRegex(labels[1][0], r"^100 entries beyond the tolerance near 50\.0\u00b0$")
        for (_, box), (_, other) in itertools.combinations(labels, 2):
            overlap = box[0] < other[2] and other[0] < box[2] and box[1] < other[3] - 1 and other[1] < box[3] - 1
            self.assertFalse(overlap, (box, other))
        # The 3-ulp entries are beyond it too, in orange.
        bar = self.bars_by_bin(root)[int(ANGLES[50000] * 2)]
        self.assertEqual(bar.get("fill"), "#ff7f0e")

        # Five far apart, at the same height: a label each, none overlapping.
        bits = list(ref.bits)
        apart = [20000, 90000, 160000, 230000, 300000]
        for k in apart:
            bits[k] = ulps_away(bits[k], 1000)
        labels = self.label_boxes(self.plot(bits))
        self.assertEqual(sorted(text for text, _ in labels),
                         sorted("entry %d, %s\u00b0" % (k, ANGLE_TEXTS[k]) for k in apart))
        for (_, box), (_, other) in itertools.combinations(labels, 2):
            overlap = box[0] < other[2] and other[0] < box[2] and box[1] < other[3] - 1 and other[1] < box[3] - 1
            self.assertFalse(overlap, (box, other))

    def test_labels_hide_no_label_marker_or_bar_beyond_the_tolerance(self):
        """Wherever the worst entries fall, crowded, at the same height, not
        finite at the ends of the axis or among many other entries beyond
        the tolerance, no label's box overlaps another's, the tolerance's,
        a marker or a bar beyond the tolerance; a label away from its
        marker has a line from the marker to its box. Every bar beyond the
        tolerance is 2 pixels wide or more, within the axes, drawn over the
        bars within it."""
        ref = reference("sweep")

        def at(degrees):
            return bisect.bisect_left(ANGLES, degrees)

        nan = 0x7FC00000
        cases = {
            "crowded": [(at(100 + 8.5 * j), 1000) for j in range(5)],
            "two places a label apart": [(at(290), 1000), (at(298.5), 1000), (at(299.6), 999)],
            "not finite at the ends": [(0, nan), (SWEEP_LENGTH - 1, nan), (at(180), nan), (at(0.6), nan)],
            "among many": ([(k, 10) for k in range(0, SWEEP_LENGTH, 997)]
                           + [(at(d), 1000 + d) for d in (13, 14, 77, 250, 251)]),
            "at every height": [(at(30 + 20 * j), 2 ** j) for j in range(12)],
        }
        for name, spoiled in cases.items():
            with self.subTest(case=name):
                bits = list(ref.bits)
                for k, change in spoiled:
                    bits[k] = change if change == nan else ulps_away(bits[k], change)
                root = self.plot(bits)
                left, top, bottom, right = map(float, re.fullmatch(
                    r"M(\S+) (\S+) V(\S+) H(\S+)", root.find(".//%spath[@class='axes']" % SVG).get("d")).groups())
                drawn = list(root.iter())
                bars = root.findall(".//%srect[@class='bin']" % SVG)
                beyond = [bar for bar in bars if bar.get("fill") != "#1f77b4"]
                self.assertTrue(beyond)
                self.assertLess(max(drawn.index(bar) for bar in bars if bar not in beyond),
                                min(drawn.index(bar) for bar in beyond))
                beyond_boxes = []
                for bar in beyond:
                    x, y, width, height = (float(bar.get(key)) for key in ("x", "y", "width", "height"))
                    self.assertGreaterEqual(width, 2)
                    self.assertTrue(left <= x and x + width <= right, (x, width))
                    beyond_boxes.append((x, y, x + width, y + height))
                markers = [(float(c.get("cx")), float(c.get("cy")))
                           for c in root.findall(".//%sg[@class='labels']/%scircle" % (SVG, SVG))]
                marker_boxes = [(x - 3, y - 3, x + 3, y + 3) for x, y in markers]
                labels = self.label_boxes(root)
                self.assertTrue(labels)
                tolerance = root.find(".//%stext[@class='tolerance']" % SVG)
                x, y = float(tolerance.get("x")), float(tolerance.get("y"))
                tolerance_box = (x - 8 * len(tolerance.text), y - 12, x, y + 4)

                def overlap(box, other):
                    return box[0] < other[2] and other[0] < box[2] and box[1] < other[3] and other[1] < box[3]

                everything = [box for _, box in labels] + [tolerance_box]
                for box, other in itertools.combinations(everything, 2):
                    self.assertFalse(overlap(box, other), (box, other))
                for box in everything:
                    for other in marker_boxes + beyond_boxes:
                        self.assertFalse(overlap(box, other), (box, other))
                # Nor does a place's label sit on any bar.
                bar_boxes = [tuple(float(bar.get(key)) for key in ("x", "y", "width", "height")) for bar in bars]
                for _, box in labels:
                    for x, y, width, height in bar_boxes:
                        self.assertFalse(overlap(box, (x, y, x + width, y + height)), (box, x, y))
                # Each leader runs from a marker to the edge of a label's box,
                # or from the tolerance's line to its label.
                leaders = root.findall(".//%sline[@class='leader']" % SVG)
                tolerance_y = float(root.find(".//%sline[@class='tolerance']" % SVG).get("y1"))
                for leader in leaders:
                    x1, y1, x2, y2 = (float(leader.get(key)) for key in ("x1", "y1", "x2", "y2"))
                    if leader.get("stroke") == "#2ca02c":
                        self.assertEqual(y1, tolerance_y)
                        self.assertTrue(tolerance_box[0] <= x2 <= tolerance_box[2]
                                        and tolerance_box[1] <= y2 <= tolerance_box[3])
                        # It crosses no label on its way down.
                        for _, box in labels:
                            self.assertFalse(box[0] < x1 < box[2] and box[1] < max(y1, y2) and min(y1, y2) < box[3],
                                             (box, x1))
                        continue
                    self.assertIn((x1, y1), markers)
                    self.assertTrue(any(box[0] <= x2 <= box[2] and box[1] <= y2 <= box[3] for _, box in labels))
                # A label without a leader is beside its marker: within
                # two lines of it.
                led = {(float(leader.get("x2")), float(leader.get("y2"))) for leader in leaders}
                for _, box in labels:
                    if any(box[0] <= x <= box[2] and box[1] <= y <= box[3] for x, y in led):
                        continue
                    self.assertTrue(any(box[1] - 32 <= y <= box[3] + 32 and box[0] - 12 <= x <= box[2] + 12
                                        for x, y in markers), box)

    def test_a_label_counts_every_entry_beyond_the_tolerance_in_its_place(self):
        """Six entries far off and 200 a few ulps off within a degree of them
        are one place: its label counts all 206, as the oracle finds them
        beyond the tolerance."""
        ref = reference("sweep")
        bits = list(ref.bits)
        for k in range(150000, 150006):
            bits[k] = ulps_away(bits[k], 1000)
        for k in range(150100, 150300):
            bits[k] = ulps_away(bits[k], 3)
        beyond = sum(1 for error in ref.errors_of(bits) if error > 0.5)
        self.assertEqual(beyond, 206)
        labels = self.label_boxes(self.plot(bits))
        self.assertEqual([text for text, _ in labels],
                         ["%d entries beyond the tolerance near %.1f\u00b0" % (beyond, ANGLES[150000])])

    def test_the_error_axis_has_four_ticks_or_more(self):
        """For any range of errors, from a correctly rounded table's to one
        of 2^30 ulps, at least four labelled ticks, increasing up the axis;
        and the tolerance drawn over the bars, on a casing of its own."""
        ref = reference("sweep")
        for change in (None, 3, 40, 1000, 10 ** 6, 1 << 30):
            with self.subTest(change=change):
                bits = list(ref.bits)
                if change is not None:
                    bits[123456] = ulps_away(bits[123456], change)
                root = self.plot(bits)
                ticks = self.y_ticks(root)
                self.assertGreaterEqual(len(ticks), 4, ticks)
                values = [float(text) for text, _ in ticks]
                self.assertEqual(values, sorted(set(values)))
                heights = [y for _, y in ticks]
                self.assertEqual(heights, sorted(heights, reverse=True))
                drawn = list(root.iter())
                line = root.find(".//%sline[@class='tolerance']" % SVG)
                casing = root.find(".//%sline[@class='tolerance-casing']" % SVG)
                self.assertLess(drawn.index(root.find(".//%sg[@class='bins']" % SVG)), drawn.index(casing))
                self.assertLess(drawn.index(casing), drawn.index(line))
                self.assertEqual(casing.get("y1"), line.get("y1"))
                self.assertGreater(float(casing.get("stroke-width")), float(line.get("stroke-width")))

    def test_a_tolerance_far_above_the_errors(self):
        ref = reference("sweep")
        bits = list(ref.bits)
        bits[200000] = ulps_away(bits[200000], 500)
        root = self.plot(bits, "--max-ulp=1e300")
        ticks = [text.text for text in root.findall(".//%sg[@class='ticks']/%stext" % (SVG, SVG))]
        # The axis spans the errors: its top decade is that of 1000 ulps.
        self.assertEqual(ticks[-1], "1000")
        # The tolerance at the top edge: where the vertical axis starts.
        axes = re.fullmatch(r"M(\S+) (\S+) V(\S+) H(\S+)", root.find(".//%spath[@class='axes']" % SVG).get("d"))
        line = root.find(".//%sline[@class='tolerance']" % SVG)
        self.assertEqual(float(line.get("y1")), float(axes.group(2)))
        label = root.find(".//%stext[@class='tolerance']" % SVG).text
        self.assertEqual(label, "tolerance 1e+300 ulp, above the axis")
        self.assertEqual(root.findall(".//%stext[@class='label']" % SVG), [])

    def test_any_table_name_makes_a_well_formed_plot(self):
        ref = reference("sweep")
        bits = list(ref.bits)
        bits[0] = 0x7FC00000
        # (the name's bytes, as the title shows them)
        cases = [
            (b"caf\xe9.bin", "caf\\xE9.bin"),
            (b"tab\there.bin", "tab\\x09here.bin"),
            (b"&<>\"'.bin", "&<>\"'.bin"),
            ("café \\ 日本.bin".encode(), "café \\\\ 日本.bin"),
            (b"\xc3.bin", "\\xC3.bin"),
            (b"\xed\xa0\x80.bin", "\\xED\\xA0\\x80.bin"),
            ("\u0085.bin".encode(), "\\xC2\\x85.bin"),
        ]
        for name, shown in cases:
            with self.subTest(name=name):
                root = self.plot(bits, name=os.fsdecode(name))
                self.assertEqual(root.find(SVG + "title").text,
                                 shown + ": 1 entry beyond the tolerance of 0.5 ulp, max error nan ulp")
                # The report escapes the name alike, in its first line and
                # in a note that names the file.
                path = os.path.join(os.fsencode(self.dir), name)
                with open(path, "ab") as table:
                    table.write(b"\0")
                report = self.run_check(name).stdout.decode()
                self.assertTrue(report.startswith("table: %s, 358428 entries" % shown), report)
                self.assertIn("note: %s holds 1433713 bytes" % shown, report)

    def test_a_long_name_is_shortened_in_the_middle(self):
        bits = list(reference("sweep").bits)
        bits[0] = 0x7FC00000
        name = "tables-made-by-the-night-build-" * 6 + "sintab.bin"
        root = self.plot(bits, name=name)
        words = ": 1 entry beyond the tolerance of 0.5 ulp, max error nan ulp"
        self.assertEqual(root.find(SVG + "title").text, name + words)
        # The heading shown above the plot.
        title = root.find(SVG + "text").text
        head, _, tail = title.partition("\u2026")
        self.assertTrue(tail.endswith("sintab.bin" + words), title)
        self.assertTrue(name.startswith(head) and name.endswith(tail.removesuffix(words)), title)
        self.assertLess(len(title), len(name) + len(words))

    def test_the_notes_are_under_the_title(self):
        ref = reference("sweep")
        for name, table in [("swapped.bin", swapped(ref.table())), ("right.bin", ref.table() + b"\0" * 10)]:
            with self.subTest(name=name):
                self.write_table(table, os.path.join(self.dir, name))
                report = self.run_check("--plot=p.svg", name)
                # The notes, each with the figures of the table read as it
                # says where it says so.
                notes = [line.strip() for line in report.stdout.decode().splitlines()
                         if line.startswith(("note: ", "  read as "))]
                self.assertTrue(notes)
                root = ElementTree.parse(os.path.join(self.dir, "p.svg")).getroot()
                lines = [text.text for text in root.findall(".//%sg[@class='notes']/%stext" % (SVG, SVG))]
                self.assertEqual(" ".join(lines), " ".join(notes))
                self.assertLessEqual(max(len(line) for line in lines), 160)

    def test_short_table_draws_only_its_bins(self):
        ref = reference("sweep")
        root = self.plot(ref.bits[:20000])
        bars = self.bars_by_bin(root)
        self.assertEqual(len(bars), int(ANGLES[19999] * 2) + 1)
        self.assertTrue(root.find(SVG + "title").text.startswith(
            "sintab.bin: table too short, 20000 of 358428 entries; 0 entries beyond the tolerance of 0.5 ulp"))
        # The angles without an entry are marked, from the first of them on.
        missing = root.findall(".//%sg[@class='missing']/%srect" % (SVG, SVG))
        self.assertEqual(len(missing), 1)
        last = bars[-1]
        self.assertGreaterEqual(float(missing[0].get("x")) + 0.5, float(last.get("x")) + float(last.get("width")))
        self.assertEqual(root.find(".//%sg[@class='missing']/%stext" % (SVG, SVG)).text, "no entries")


def strict_json(text):
    """The object of one line of RFC 8259 JSON: no NaN or Infinity, which
    Python's own reader would take."""
    def refuse(constant):
        raise ValueError("not JSON: " + constant)

    return json.loads(text, parse_constant=refuse)


class JsonReportTest(CheckTestCase):
    """--json gives, as data, what the text report of the same run says:
    each field is compared with the report's line for it."""

    def assert_value(self, obj, key, text):
        """A binary32 value as a number, its "%.9g" text and its bits."""
        bits = int(obj[key + "_bits"], 16)
        self.assertEqual(obj[key + "_text"], text)
        self.assertEqual(c_general(bits), text)
        value = value_of(bits)
        if math.isfinite(value):
            self.assertEqual(obj[key], value)
            self.assertEqual(math.copysign(1, obj[key]), math.copysign(1, value))
        else:
            self.assertIsNone(obj[key])

    def assert_error(self, obj, key, text):
        """An error as a number that the text rounds, or null and its kind,
        which is its text: "nan" for an entry that is a NaN, where the
        object has the entry."""
        self.assertEqual(obj[key + "_text"], text)
        if text in ("inf", "nan"):
            self.assertIsNone(obj[key])
            self.assertEqual(obj[key + "_kind"], text)
            if "value_bits" in obj:
                self.assertEqual(text, not_finite_text(int(obj["value_bits"], 16)))
        else:
            self.assertNotIn(key + "_kind", obj)
            self.assertAlmostEqual(obj[key], float(text), delta=max(float(text) * 1e-3, 0.0011))

    def assert_like_the_report(self, data, lines, name, status):
        self.assertEqual(data["version"], 1)
        self.assertEqual(data["status"], status)
        # Where notes say what the table is, they come first, in the report
        # and in the object.
        first = next(k for k, line in enumerate(lines) if line.startswith("table: "))
        if first:
            self.assertEqual(list(data)[:2], ["version", "notes"])
        leading = [line for line in lines[:first] if line.startswith("note: ")]
        lines = lines[first:]
        match = re.fullmatch(r"table: (.*), (\d+) entr(?:y|ies), against (.*)", lines[0])
        shown, entries, against = match.groups()
        self.assertEqual((data["table"]["name"], data["table"]["entries"]), (shown, int(entries)))
        self.assertEqual(bytes.fromhex(data["table"]["name_hex"]), name)
        self.assertEqual(data["angles"], "sweep" if against == "the angles of the sweep" else "nominal")
        self.assertEqual(lines[1], "correctly rounded: %d of %s" % (data["correctly_rounded"], entries))
        rest = lines[2:]
        if rest[0] == "max error: none, the table holds no whole entry":
            self.assertIsNone(data["max_error"])
            rest = rest[1:]
        else:
            # The largest error, and where that is against 0 the largest
            # against a normal value: each with an ulp where the line says
            # what it is.
            for what, key in [("max error", "max_error"),
                              ("max error where the correctly rounded value is normal", "max_error_normal")]:
                match = re.fullmatch(r"%s: (\S+) ulp at entry (\d+), angle (\S+)" % what, rest[0])
                if key == "max_error_normal" and not match:
                    self.assertNotIn(key, data)
                    continue
                worst = data[key]
                self.assertEqual((worst["entry"], worst["angle"]), (int(match.group(2)), match.group(3)))
                self.assert_error(worst, "ulps", match.group(1))
                match = re.fullmatch(r"  entry (\S+), correctly rounded (\S+)(?: \(an ulp of 0 is (\S+)\))?",
                                     rest[1])
                self.assert_value(worst, "value", match.group(1))
                self.assert_value(worst, "correctly_rounded", match.group(2))
                if match.group(3):
                    self.assertEqual(worst["ulp"], 2.0 ** -149)
                    self.assertEqual("%.2g" % worst["ulp"], match.group(3))
                rest = rest[2:]
            absolute = data["max_absolute_error"]
            match = re.fullmatch(r"max absolute error: (\S+) at entry (\d+), angle (\S+)", rest[0])
            self.assertEqual((absolute["entry"], absolute["angle"]), (int(match.group(2)), match.group(3)))
            self.assert_error(absolute, "absolute_error", match.group(1))
            rest = rest[1:]
        self.assertEqual(rest[0], "errors:")
        rows = data["histogram"]
        self.assertEqual(rest[1:1 + len(rows)], ["  %-14s %7d" % (row["label"], row["count"]) for row in rows])
        for row in rows:
            if row["label"].startswith("<= "):
                self.assertEqual(row["label"], "<= %g ulp" % row["at_most_ulps"])
        rest = rest[1 + len(rows):]
        self.assertEqual(rest[0], "beyond the tolerance of %s ulp: %d" % (data["tolerance"]["text"],
                                                                          data["beyond_tolerance"]))
        self.assertEqual(data["tolerance"]["ulps"], float(data["tolerance"]["text"]))
        rest = rest[1:]
        if data["first_beyond"] is None:
            self.assertFalse(rest and rest[0].startswith("first beyond"))
        else:
            self.assertEqual(rest[0], "first beyond the tolerance: entry %d, angle %s" % (
                data["first_beyond"]["entry"], data["first_beyond"]["angle"]))
            rest = rest[1:]
        if data["short"]:
            self.assertEqual(rest[-2:], short_table_lines(int(entries), data["needed"]))
            rest = rest[:-2]
        else:
            self.assertEqual(int(entries), data["needed"])
        self.assertEqual([note["text"] for note in data["notes"]], leading + rest)
        for note in data["notes"]:
            counted = re.search(r"\((\d+) of (\d+) entries\)", note["text"])
            self.assertEqual((note["entries"], note["of"]),
                             tuple(map(int, counted.groups())) if counted else (None, None))
        return [(note["key"], note["parameters"]) for note in data["notes"]]

    def test_the_object_says_what_the_report_says(self):
        ref = reference("sweep")
        spoiled = list(ref.bits)
        for k, bits in [(1000, 0x80000000), (50000, ulps_away(spoiled[50000], 1000)), (100000, 0x7FC00001),
                        (200000, 0xFF800000), (250000, spoiled[250000] ^ 0x80000000)]:
            spoiled[k] = bits
        longer = nominal_in_double()
        # (the table's name, its bytes, the options, the notes' keys and
        # parameters)
        cases = [
            (b"sintab.bin", ref.table(), [], []),
            (b"sintab.bin", table_of(spoiled), [], []),
            (b"sintab.bin", table_of(spoiled), ["--max-ulp=0"], []),
            # The sweep's angles below 90 degrees: its quarter wave.
            (b"short.bin", ref.table()[:4 * 90038], [],
             [("layout", {"entries": 90038, "angles": "sweep", "format": "binary32", "byte_order": "little-endian"})]),
            (b"empty.bin", b"", [], []),
            (b"nominal.bin", longer, [], [("nominal", {"angles": "nominal"}),
                                          ("longer-file", {"bytes": len(longer), "checked_bytes": 4 * SWEEP_LENGTH,
                                                           "checked_entries": SWEEP_LENGTH})]),
            (b"swapped.bin", swapped(ref.table()), [], [("big-endian", {"byte_order": "big-endian"})]),
            (b"shifted.bin", shifted(ref.bits, 2), [], [("shift", {"shift": 2})]),
            # All that the note's text says: the byte order too.
            (b"q15.bin", struct.pack(">%dh" % SWEEP_LENGTH, *[round(32767 * value_of(bits)) for bits in ref.bits]),
             [], [("fixed-point", {"byte_order": "big-endian", "bits": 16, "q": 15, "scale": 32767})]),
            (b"caf\xe9\x01.bin", table_of(spoiled), [], []),
            (b"cordic.bin", table_of([bits_of(2.8e-9)] + ref.bits[1:]), [], []),
        ]
        for name, table, options, keys in cases:
            with self.subTest(name=name, options=options):
                self.write_table(table, os.path.join(os.fsencode(self.dir), name))
                text = self.run_check(*options, name)
                run = self.run_check("--json", *options, name)
                self.assertEqual((run.status, run.stderr), (text.status, text.stderr))
                self.assertTrue(run.stdout.endswith(b"\n") and run.stdout.count(b"\n") == 1, run.stdout[-80:])
                data = strict_json(run.stdout.decode("utf-8"))
                found = self.assert_like_the_report(data, self.report_lines(text), name, text.status)
                self.assertEqual(found, keys)

    def test_the_list_in_the_object(self):
        ref = reference("sweep")
        bits = list(ref.bits)
        for k, spoil in [(7, 0x7F800000), (1000, ulps_away(bits[1000], 3)), (300000, bits[300000] ^ 0x80000000)]:
            bits[k] = spoil
        self.write_table(table_of(bits))
        for tolerance in ["0.5", "0"]:
            with self.subTest(tolerance=tolerance):
                listed = self.run_check("--list", "--max-ulp=" + tolerance)
                run = self.run_check("--json", "--list", "--max-ulp=" + tolerance)
                self.assertEqual((run.status, run.stderr), (listed.status, ""))
                data = strict_json(run.stdout.decode())
                self.assertEqual(data["beyond_tolerance"], len(data["beyond"]))
                lines = [line.split("\t") for line in listed.stdout.decode().splitlines()]
                self.assertEqual(len(lines), len(data["beyond"]))
                for fields, entry in zip(lines, data["beyond"]):
                    self.assertEqual([str(entry["entry"]), entry["angle"]], fields[:2])
                    self.assert_value(entry, "value", fields[2])
                    self.assert_value(entry, "correctly_rounded", fields[3])
                    self.assert_error(entry, "ulps", fields[4])
                    self.assert_error(entry, "absolute_error", fields[5])
                if tolerance == "0.5":
                    self.assert_exact(data["beyond"] + [data["max_error"], data["max_absolute_error"]], ref, bits)
        self.assertNotIn("beyond", strict_json(self.run_check("--json").stdout.decode()))

    def assert_exact(self, named, ref, bits):
        """Each named entry's angle in degrees, and its finite errors: the
        exact ones rounded to the nearest double."""
        for entry in named:
            k = entry["entry"]
            self.assertEqual(entry["angle_degrees"], ANGLES[k])
            value = value_of(bits[k])
            if not math.isfinite(value):
                continue
            sine = fine_sine("sweep", k)
            if "ulps" in entry:
                self.assertEqual(entry["ulps"], float(abs(Fraction(value) - sine) / Fraction(2) ** ref.ulps[k]))
            if "absolute_error" in entry:
                self.assertEqual(entry["absolute_error"], float(abs(Fraction(value) - sine)))

    def test_with_other_options_and_errors(self):
        self.write_table(reference("sweep").table())
        plotted = self.run_check("--json", "--plot=p.svg")
        self.assertEqual((plotted.status, plotted.stderr), (0, ""))
        self.assertEqual(strict_json(plotted.stdout.decode())["status"], 0)
        self.assertEqual(ElementTree.parse(os.path.join(self.dir, "p.svg")).getroot().tag, SVG + "svg")
        # (the arguments, the first line on stderr)
        cases = [
            (["--json", "--plot=-"], "sine_table_check: --json and --plot=- both write to standard output"),
            (["--json", "--plot=/dev/stdout"],
             "sine_table_check: --json and --plot=/dev/stdout both write to standard output"),
            (["--json", "--max-ulp=x"], "sine_table_check: --max-ulp=x: not a non-negative number"),
            (["--json", "missing.bin"], "sine_table_check: missing.bin: No such file or directory"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = self.run_check(*args)
                self.assertEqual((run.status, run.stdout), (2, b""))
                self.assertEqual(run.stderr.splitlines()[0], message)


if __name__ == "__main__":
    EXE = harness.executable_from_command_line("usage: test_sine_table_check.py EXECUTABLE [unittest arguments]")
    unittest.main()
