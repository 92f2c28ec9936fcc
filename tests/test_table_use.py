"""The function a table makes through a phase accumulator: sine_table_check
--use, --tone and --arithmetic, and make_sintab --for.

The oracle is use_oracle.py, run in an interpreter with numpy: it reads the
table as makers' code does, at every phase of an accumulator of a few
bits (or every stride-th phase of a wide one), against numpy's sine, and
takes the tone's spectrum with numpy's FFT of the whole signal. The
tables are made as their makers make them: math.sin rounded to binary32
or to Q15 in Python, or mpmath's correctly rounded sine.

Usage: test_table_use.py MAKE_SINTAB SINE_TABLE_CHECK [unittest arguments]
"""

import json
import math
import os
import struct
import subprocess
import sys
import unittest
from xml.etree import ElementTree

import mpmath

import harness

MAKE = None
CHECK = None
NUMPY = harness.numpy_python()
ORACLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "use_oracle.py")
mpmath.mp.prec = 100


def float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def layout_options(steps, wave, closed):
    return ["--angles=turn=%d" % steps, "--wave=" + wave] + (["--closed"] if closed else [])


def entry_count(steps, wave, closed):
    return steps // {"full": 1, "half": 2, "quarter": 4}[wave] + (1 if closed else 0)


def binary32_table(steps, wave, closed):
    """A maker's binary32 table: math.sin, rounded to float."""
    return [float32(math.sin(2 * math.pi * k / steps)) for k in range(entry_count(steps, wave, closed))]


def q15_entries(steps, wave, closed):
    return [max(-32768, min(32767, round(32768 * math.sin(2 * math.pi * k / steps))))
            for k in range(entry_count(steps, wave, closed))]


def oracle(**case):
    run = subprocess.run([NUMPY, ORACLE], input=json.dumps(case).encode(), capture_output=True, check=True)
    return json.loads(run.stdout)


@unittest.skipIf(NUMPY is None, "no numpy, in this Python or Debian's")
class UseTest(harness.TemporaryDirectoryTest):
    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as file:
            file.write(data)
        return name

    def use(self, args):
        run = self.run_tool(CHECK, [*args, "--json"])
        self.assertIn(run.status, (0, 1), run.stderr)
        return json.loads(run.stdout)["use"]


class FiguresTest(UseTest):
    """The function's figures against the oracle's, at every phase of a
    narrow accumulator, for each wave, use and arithmetic."""

    def test_every_phase(self):
        cases = [
            # steps, wave, closed, format, use, bits, arithmetic
            (1024, "quarter", True, "binary32", "linear", 20, "exact"),
            (1024, "quarter", True, "binary32", "nearest", 18, "exact"),
            (1024, "quarter", True, "binary32", "linear", 20, "binary32"),
            (512, "half", True, "q15", "nearest", 16, "exact"),
            (512, "half", False, "q15", "linear", 19, "exact"),
            (256, "full", False, "binary32", "linear", 20, "binary32"),
            (256, "full", True, "q15", "linear", 17, "binary32"),
            # Not a power of two: the steps' phases fall unevenly.
            (360, "full", False, "binary32", "linear", 20, "exact"),
            (360, "full", False, "q15", "nearest", 12, "exact"),
        ]
        for steps, wave, closed, form, use, bits, arithmetic in cases:
            with self.subTest(steps=steps, wave=wave, closed=closed, format=form, use=use, bits=bits,
                              arithmetic=arithmetic):
                if form == "q15":
                    entries = q15_entries(steps, wave, closed)
                    data = struct.pack("<%dh" % len(entries), *entries)
                    values, scale = [e / 32768 for e in entries], 32768.0
                else:
                    values = binary32_table(steps, wave, closed)
                    data = struct.pack("<%df" % len(values), *values)
                    scale = 1.0
                table = self.write("t.bin", data)
                got = self.use([*layout_options(steps, wave, closed), "--format=" + form, "--use=" + use,
                                "--phase-bits=%d" % bits, "--arithmetic=" + arithmetic, table])
                want = oracle(values=values, steps=steps, wave=wave, closed=closed, use=use, bits=bits,
                              arithmetic=arithmetic, scale=scale, stride=1)
                self.assertAlmostEqual(got["max_error"] / want["max_error"], 1, delta=1e-9)
                self.assertAlmostEqual(got["rms_error"] / want["rms_error"], 1, delta=1e-9)
                if form == "q15":
                    self.assertAlmostEqual(got["max_error_lsb"], want["max_error"] * 32768, delta=1e-6)

    def test_dds_quarter_wave(self):
        """A DSP library's 2^8 + 1 correctly rounded binary32 quarter wave,
        read with linear interpolation from a 32-bit phase: a peak error of
        4.719e-6 and an RMS error of 2.431e-6; the tone's SFDR is 120.39 dBc
        for any K, as numpy's FFT of the signal gives it."""
        values = [float32(float(mpmath.sin(mpmath.pi / 2 * k / 256))) for k in range(257)]
        table = self.write("rust.bin", struct.pack("<257f", *values))
        layout = layout_options(1024, "quarter", True)
        run = self.run_tool(CHECK, [*layout, "--use=linear", table])
        self.assertEqual(run.status, 0, run.stderr)
        report = run.stdout.decode()
        self.assertIn("  max error: 4.719e-06 at phase ", report)
        self.assertIn("  rms error: 2.431e-06\n", report)
        dense = oracle(values=values, steps=1024, wave="quarter", closed=True, use="linear", bits=32,
                       arithmetic="exact", stride=1 << 10)
        got = self.use([*layout, "--use=linear", table])
        self.assertEqual("%.4g" % got["rms_error"], "%.4g" % dense["rms_error"])
        self.assertEqual("%.4g" % got["max_error"], "%.4g" % dense["max_error"])
        self.assertGreaterEqual(got["max_error"], dense["max_error"])
        for cycles in (1, 12345, 100001):
            with self.subTest(cycles=cycles):
                tone = self.use([*layout, "--use=linear", "--tone=%d" % cycles, table])["tone"]
                want = oracle(values=values, steps=1024, wave="quarter", closed=True, use="linear", bits=32,
                              arithmetic="exact", stride=0, tone=cycles, samples=1 << 20)["tone"]
                self.assertEqual("%.2f" % tone["sfdr_dbc"], "120.39")
                for key in ("sfdr_dbc", "thd_db", "sinad_db"):
                    self.assertAlmostEqual(tone[key], want[key], delta=1e-3, msg=key)
                self.assertEqual(tone["spur_bin"], want["spur_bin"])

    def test_tone_of_a_q15_table(self):
        """A Q15 full wave read nearest, from a 24-bit phase: the spectrum's
        figures in a record of 2^16 samples."""
        entries = q15_entries(1024, "full", False)
        table = self.write("q.bin", struct.pack("<1024h", *entries))
        got = self.use(["--angles=turn=1024", "--format=q15", "--use=nearest", "--phase-bits=24", "--tone=7",
                        "--samples=65536", table])["tone"]
        want = oracle(values=[e / 32768 for e in entries], steps=1024, wave="full", closed=False, use="nearest",
                      bits=24, arithmetic="exact", stride=0, tone=7, samples=65536)["tone"]
        for key in ("sfdr_dbc", "thd_db", "sinad_db"):
            self.assertAlmostEqual(got[key], want[key], delta=1e-3, msg=key)
        self.assertEqual(got["spur_bin"], want["spur_bin"])


class PlotTest(UseTest):
    def test_panels_of_the_function_and_the_tone(self):
        """The plot gains the function's error over the turn and the tone's
        spectrum, each titled with its figures, in a document that parses."""
        values = binary32_table(256, "full", False)
        table = self.write("t.bin", struct.pack("<256f", *values))
        run = self.run_tool(CHECK, ["--angles=turn=256", "--use=linear", "--tone=5", "--samples=4096",
                                    "--plot=p.svg", table])
        self.assertIn(run.status, (0, 1), run.stderr)
        tree = ElementTree.parse(os.path.join(self.dir, "p.svg"))
        groups = {g.get("class"): g for g in tree.iter("{http://www.w3.org/2000/svg}g")}
        self.assertIn("use", groups)
        self.assertIn("tone", groups)
        use = self.use(["--angles=turn=256", "--use=linear", "--tone=5", "--samples=4096", table])
        titles = "".join(groups["use"].itertext()) + "".join(groups["tone"].itertext())
        self.assertIn("max %.4g, rms %.4g" % (use["max_error"], use["rms_error"]), titles)
        self.assertIn("SFDR %.2f dBc" % use["tone"]["sfdr_dbc"], titles)
        self.assertIn("largest spur, %.2f dBc, bin %d" % (-use["tone"]["sfdr_dbc"], use["tone"]["spur_bin"]), titles)


class BestTableTest(UseTest):
    """make_sintab --for writes the table that serves the use best: for
    linear, the sines lifted by 2 / (1 + cos(h / 2)), about halving the
    error; the checker proves it, and its plain check says what it is."""

    def test_linear_entries_and_their_error(self):
        layout = layout_options(1024, "quarter", True)
        made = self.run_tool(MAKE, [*layout, "--for=linear", "best.bin"])
        self.assertEqual(made.status, 0, made.stderr)
        lift = 2 / (1 + mpmath.cos(mpmath.pi / 1024))
        want = [float32(float(mpmath.sin(mpmath.pi / 2 * k / 256) * lift)) for k in range(257)]
        with open(os.path.join(self.dir, "best.bin"), "rb") as file:
            self.assertEqual(list(struct.unpack("<257f", file.read())), want)
        best = self.use([*layout, "--use=linear", "best.bin"])
        self.assertLess(best["max_error"], 0.55 * best["exact_entries"]["max_error"])
        self.assertEqual(best["max_error"], best["best_table"]["max_error"])
        dense = oracle(values=want, steps=1024, wave="quarter", closed=True, use="linear", bits=24,
                       arithmetic="exact", stride=1)
        self.assertAlmostEqual(self.use([*layout, "--use=linear", "--phase-bits=24", "best.bin"])["max_error"],
                               dense["max_error"], delta=1e-15)
        plain = self.run_tool(CHECK, [*layout, "best.bin"])
        self.assertEqual(plain.status, 1)
        self.assertIn("make_sintab --for=linear", plain.stdout.decode())
        self.assertIn("--use=linear measures", plain.stdout.decode())

    def test_nearest_serves_its_phases(self):
        """Each entry the middle of the sine over the phases that read it:
        half the error of the correctly rounded entries, read nearest."""
        for form, steps in (("binary32", 4096), ("q15", 256)):
            with self.subTest(format=form):
                layout = ["--angles=turn=%d" % steps, "--format=" + form]
                made = self.run_tool(MAKE, [*layout, "--for=nearest", "-f", "n.bin"])
                self.assertEqual(made.status, 0, made.stderr)
                got = self.use([*layout, "--use=nearest", "n.bin"])
                self.assertLess(got["max_error"], 0.55 * got["exact_entries"]["max_error"])
                self.assertIn("made-for-use", self.run_tool(CHECK, [*layout, "--json", "n.bin"]).stdout.decode())


class RefusedTest(harness.TemporaryDirectoryTest):
    """What --use cannot measure is refused with status 2, naming the
    option."""

    def test_refusals(self):
        with open(os.path.join(self.dir, "t.bin"), "wb") as file:
            file.write(struct.pack("<1024f", *binary32_table(1024, "full", False)))
        turn = "--angles=turn=1024"
        cases = [
            ([turn, "--use=linear", "--phase-bits=9"], "--phase-bits=9: under the bits"),
            ([turn, "--use=linear", "--phase-bits=65"], "--phase-bits=65"),
            ([turn, "--use=linear", "--tone=0"], "--tone=0"),
            ([turn, "--use=linear", "--tone=524288"], "--tone=524288: past half the record"),
            ([turn, "--use=linear", "--tone=3", "--phase-bits=16"], "--phase-bits of at least 20"),
            ([turn, "--use=linear", "--arithmetic=binary32", "--phase-bits=40"], "--arithmetic=binary32"),
            ([turn, "--use=cubic"], "--use=cubic"),
            ([turn, "--tone=3"], "give --use"),
            (["--use=linear"], "--angles=turn=N"),
            ([turn, "--wave=quarter", "--use=linear"], "--closed"),
            (["--angles=step=0.7", "--use=nearest"], "--angles=turn=N"),
            ([turn, "--use=linear", "--list"], "--use=linear and --list"),
        ]
        for args, message in cases:
            with self.subTest(args):
                run = self.run_tool(CHECK, [*args, "t.bin"])
                self.assertEqual(run.status, 2)
                self.assertIn(message, run.stderr)
        run = self.run_tool(MAKE, ["--for=linear", "x.bin"])
        self.assertEqual(run.status, 2)
        self.assertIn("--for=linear", run.stderr)


if __name__ == "__main__":
    MAKE = os.path.abspath(sys.argv.pop(1))
    CHECK = os.path.abspath(sys.argv.pop(1))
    unittest.main()
