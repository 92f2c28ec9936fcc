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
import errno
import functools
import math
import multiprocessing
import os
import re
import sys
import unittest
import xml.etree.ElementTree as ElementTree
from fractions import Fraction

from mpmath import libmp

import harness
from harness import ANGLE_TEXTS, ANGLES, SWEEP_LENGTH, bits_of, table_of, value_of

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


def exact_error_of(sine, ulp, entry_bits):
    """The same error as a fraction, to the sine's own precision however
    large it is; inf for a NaN or an infinite entry."""
    entry = value_of(entry_bits)
    if math.isnan(entry) or math.isinf(entry):
        return math.inf
    negative, man, exp, _ = sine if sine != libmp.fzero else (0, 0, 0, 0)
    return abs(Fraction(entry) - (-1 if negative else 1) * Fraction(man) * Fraction(2) ** exp) / Fraction(2) ** ulp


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
        exact but the errors, which must be within 0.001 ulp."""
        lines = self.report_lines(run)
        errors = ref.errors_of(entry_bits)
        against = "the angles of the sweep" if angle_set == "sweep" else "the nominal angles k * 0.001"
        self.assertEqual(lines[0], "table: %s, %d %s, against %s" % (
            table_name, len(entry_bits), "entry" if len(entry_bits) == 1 else "entries", against))
        correct = sum(bits == ref.bits[k] for k, bits in enumerate(entry_bits))
        self.assertEqual(lines[1], "correctly rounded: %d of %d" % (correct, len(entry_bits)))

        worst = max(errors)
        match = re.fullmatch(r"max error: (inf|\d+\.\d{3}) ulp at entry (\d+), angle (\S+)", lines[2])
        self.assertTrue(match, lines[2])
        k = int(match.group(2))
        self.assert_error_text(match.group(1), errors[k], lambda: ref.exact_error(k, entry_bits[k]))
        if worst == math.inf:
            self.assertEqual(k, errors.index(math.inf), "the first of the largest errors")
        else:
            self.assertLessEqual(abs(errors[k] - worst), 2 ** -19, (k, errors[k], worst))
        self.assertEqual(match.group(3), angle_text(angle_set, k))
        self.assertEqual(lines[3], "  entry %s, correctly rounded %s" % (
            c_general(entry_bits[k]), c_general(ref.bits[k])))

        histogram = expected_histogram(errors)
        self.assertEqual(lines[4], "errors:")
        self.assertEqual(lines[5:5 + len(histogram)], ["  %-14s %7d" % row for row in histogram])
        beyond = sum(error > float(tolerance) for error in errors)
        self.assertEqual(lines[5 + len(histogram)], "beyond the tolerance of %s ulp: %d" % (tolerance, beyond))
        return lines[6 + len(histogram):]

    def assert_error_text(self, text, error, exact=None):
        """An error as printed, against the oracle's: inf, or three decimals
        within 0.001. A float holds errors below 2^32 to far better than
        that; larger ones are compared with exact(), the error as a
        fraction."""
        if error == math.inf:
            self.assertEqual(text, "inf")
            return
        self.assertRegex(text, r"^\d+\.\d{3}$")
        if error < 2 ** 32:
            self.assertLessEqual(abs(float(text) - error), 0.001, (text, error))
        else:
            self.assertLessEqual(abs(Fraction(text) - exact()), Fraction(1, 1000), (text, error))


def angle_text(angle_set, k):
    return ANGLE_TEXTS[k] if angle_set == "sweep" else "%d.%03d" % (k // 1000, k % 1000)


def long_note(name, size):
    return "note: %s holds %d bytes; only its first 1433712, the sweep's 358428 entries, are checked" % (name, size)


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
                self.assertEqual(run.stderr, "sine_table_check: sintab.bin: table too short: %d whole entries, "
                                             "358428 needed\n" % (len(table) // 4))
                self.assertEqual(self.assert_report(run, "sintab.bin", "sweep", ref, ref.bits[:len(table) // 4]), [])

    def test_empty_table(self):
        self.write_table(b"")
        run = self.run_check()
        self.assertEqual(run.status, 1)
        self.assertEqual(run.stderr, "sine_table_check: sintab.bin: table too short: 0 whole entries, 358428 needed\n")
        self.assertEqual(self.report_lines(run), [
            "table: sintab.bin, 0 entries, against the angles of the sweep",
            "correctly rounded: 0 of 0",
            "max error: none, the table holds no whole entry",
            "errors:",
            "  <= 0.5 ulp           0",
            "  not finite           0",
            "beyond the tolerance of 0.5 ulp: 0",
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
        lines = self.report_lines(run)
        errors = self.ref.errors_of(self.bits)
        listed = [k for k, error in enumerate(errors) if error > tolerance]
        self.assertEqual(len(lines), len(listed))
        for k, line in zip(listed, lines):
            fields = line.split("\t")
            self.assertEqual(fields[:4], [str(k), ANGLE_TEXTS[k], c_general(self.bits[k]),
                                          c_general(self.ref.bits[k])], line)
            self.assert_error_text(fields[4], errors[k], lambda: self.ref.exact_error(k, self.bits[k]))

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
        run = self.run_check("-l", "-m", "0")
        self.assert_list(run, 0)
        self.assertGreater(len(self.report_lines(run)), SWEEP_LENGTH - 10)

    def test_report_at_a_tolerance(self):
        run = self.run_check("--max-ulp=2.5")
        self.assertEqual(run.status, 1)
        self.assertEqual(self.assert_report(run, "sintab.bin", "sweep", self.ref, self.bits, tolerance="2.5"), [])


class NominalTableTest(CheckTestCase):
    """A table of the sines of the 360,000 nominal angles k * 0.001."""

    def setUp(self):
        super().setUp()
        self.nominal = reference("nominal")
        self.write_table(self.nominal.table())

    def test_the_sweep_notes_the_better_fit(self):
        ref = reference("sweep")
        run = self.run_check()
        self.assertEqual(run.status, 1)
        notes = self.assert_report(run, "sintab.bin", "sweep", ref, self.nominal.bits[:SWEEP_LENGTH])
        self.assertEqual(len(notes), 2, notes)
        match = re.fullmatch(r"note: the entries fit the nominal angles k \* 0\.001 better "
                             r"\(max error (\d+\.\d{3}) ulp\): try --angles=nominal", notes[0])
        self.assertTrue(match, notes[0])
        self.assert_error_text(match.group(1), max(self.nominal.errors[:SWEEP_LENGTH]))
        self.assertEqual(notes[1], long_note("sintab.bin", 4 * NOMINAL_LENGTH))

    def test_checked_against_the_nominal_angles(self):
        run = self.run_check("--angles=nominal")
        self.assertEqual(run.status, 0)
        self.assertEqual(self.assert_report(run, "sintab.bin", "nominal", self.nominal,
                                            self.nominal.bits[:SWEEP_LENGTH]),
                         [long_note("sintab.bin", 4 * NOMINAL_LENGTH)])
        self.assertEqual(self.run_check("--angles=nominal", "--list").stdout, b"")

    def test_a_sweep_table_drifts_from_the_nominal_angles(self):
        self.write_table(reference("sweep").table())
        run = self.run_check("--angles=nominal")
        self.assertEqual(run.status, 1)
        self.assertEqual(self.assert_report(run, "sintab.bin", "nominal", self.nominal, reference("sweep").bits), [])


class UsageTest(CheckTestCase):
    def test_bad_options_and_values(self):
        cases = [
            (["--max-ulp=abc"], "sine_table_check: --max-ulp=abc: not a non-negative number"),
            (["--max-ulp=-1"], "sine_table_check: --max-ulp=-1: not a non-negative number"),
            (["--max-ulp=nan"], "sine_table_check: --max-ulp=nan: not a non-negative number"),
            (["--max-ulp=inf"], "sine_table_check: --max-ulp=inf: not a non-negative number"),
            (["-m", "0.5x"], "sine_table_check: --max-ulp=0.5x: not a non-negative number"),
            (["--max-ulp="], "sine_table_check: --max-ulp=: not a non-negative number"),
            (["--angles=degrees"], "sine_table_check: --angles=degrees: not sweep or nominal"),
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
        for plot in ["/dev/full", os.path.join(self.dir, "missing", "plot.svg")]:
            with self.subTest(plot=plot):
                run = self.run_check("--plot=" + plot)
                self.assertEqual(run.status, 2)
                reason = os.strerror(errno.ENOSPC if plot == "/dev/full" else errno.ENOENT)
                self.assertTrue(run.stderr.endswith("sine_table_check: %s: %s\n" % (plot, reason)), run.stderr)


SVG = "{http://www.w3.org/2000/svg}"


class PlotTest(CheckTestCase):
    """The SVG of a spoiled table: well-formed, one bar for each half degree
    that holds entries, each bar's largest error and entry as the oracle says,
    bars as tall as their errors on one logarithmic scale, and the tolerance
    drawn across on that scale. (The short table's plot is here too: one
    oracle of the sweep in each process is enough.)"""

    def plot(self, bits, *args):
        self.write_table(table_of(bits))
        path = os.path.join(self.dir, "errors.svg")
        run = self.run_check("--plot=" + path, *args)
        self.assertIn(run.status, (0, 1), run.stderr)
        return ElementTree.parse(path).getroot()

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
        self.assertEqual(title, "sintab.bin: max error inf ulp")

        bars = root.findall(".//%srect[@class='bin']" % SVG)
        self.assertEqual(len(bars), 720)
        maxima = self.bin_maxima(ref, bits)
        points = []
        for b, bar in enumerate(bars):
            match = re.fullmatch(r"(\S+)\u00b0 to (\S+)\u00b0: max (inf|\d+\.\d{3}) ulp at entry (\d+)",
                                 bar.find(SVG + "title").text)
            self.assertTrue(match, bar.find(SVG + "title").text)
            self.assertEqual((float(match.group(1)), float(match.group(2))), (b / 2, (b + 1) / 2))
            error, k = maxima[b]
            self.assert_error_text(match.group(3), error, lambda: ref.exact_error(k, bits[k]))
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

    def test_short_table_draws_only_its_bins(self):
        ref = reference("sweep")
        root = self.plot(ref.bits[:20000])
        bars = root.findall(".//%srect[@class='bin']" % SVG)
        self.assertEqual(len(bars), int(ANGLES[19999] * 2) + 1)


if __name__ == "__main__":
    EXE = harness.split_command_line(sys.argv)
    if EXE is None:
        sys.exit("usage: test_sine_table_check.py EXECUTABLE [unittest arguments]")
    EXE = os.path.abspath(EXE)
    unittest.main()
