#!/usr/bin/env python3
"""Runs two builds of the tools on the same tables and command lines and
says where what they write differs: for a change that must leave every
output as it was (a refactoring, a faster build), the proof that it did.

    scripts/compare_builds.py BEFORE_BIN AFTER_BIN [--jobs N] [--keep DIR]

BEFORE_BIN and AFTER_BIN are two builds' bin directories, each holding
sine_table_check, make_sintab and sine_table_dump. The tables are made
once, by BEFORE's make_sintab and by Python here: tables of many layouts,
tables with a maker's slip in them (the nominal angles, big-endian bytes, a
header, a shift, cosines, radians, scales, fixed point, interleaved,
descending, text, compressed), spoiled, short, long and random ones. Each
table is checked with ten sets of options (plain, its own layout's, with
--list, --list=all, --json, --json --list, a plot to a file and to stdout,
--max-ulp=0 and --max-ulp=4), by both checkers, and their stdout, stderr,
status and plot compared byte for byte. make_sintab's tables of every layout
are compared too, the dump's output on good and bad tables, each tool's
--help and its messages for wrong command lines.

Prints one line for each case that differs, and a count; exits 1 if any
does. Both builds must be of the same options (the same line writers, MPFR
or not): the script compares what they write, not how.
"""

import argparse
import concurrent.futures
import gzip
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

SWEEP = None


def sweep_angles():
    """The dump's 358,428 angles: binary32, each step adding the double
    0.001 and rounding back."""
    global SWEEP
    if SWEEP is None:
        angles = []
        i = 0.0
        while i < 360.0:
            angles.append(i)
            i = struct.unpack("<f", struct.pack("<f", i + 0.001))[0]
        SWEEP = angles
    return SWEEP


def floats(values, order="<", kind="f"):
    return struct.pack(f"{order}{len(values)}{kind}", *values)


def sines(angles, function=math.sin, factor=math.pi / 180):
    return [function(a * factor) for a in angles]


def slip_tables():
    """Tables of the default layout's angles with a maker's slip in them,
    made as a maker's Python would, in double arithmetic."""
    sweep = sweep_angles()
    nominal = [k * 0.001 for k in range(360000)]
    true = sines(sweep)
    tables = {
        "nominal": floats(sines(nominal)),
        "big_endian": floats(true, ">"),
        "header16": bytes(16) + floats(true),
        "shift_plus1": floats(true[1:] + [0.0]),
        "shift_minus2": floats([0.0, 0.0] + true[:-2]),
        "cosine": floats(sines(sweep, math.cos)),
        "negated_cosine": floats([-c for c in sines(sweep, math.cos)]),
        "radians": floats([math.sin(a) for a in sweep]),
        "negated": floats([-s for s in true]),
        "halved": floats([s / 2 for s in true]),
        "offset_binary": floats([(s + 1) / 2 for s in true]),
        "binary64": floats(true, "<", "d"),
        "binary64_big": floats(true, ">", "d"),
        "binary16": floats(true, "<", "e"),
        "q15": struct.pack(f"<{len(true)}h", *[max(-32768, min(32767, round(32768 * s))) for s in true]),
        "q31_big": struct.pack(f">{len(true)}i", *[max(-2**31, min(2**31 - 1, round(2**31 * s))) for s in true]),
        "descending": floats(list(reversed(true))),
        "interleaved": floats([v for s, c in zip(true, sines(sweep, math.cos)) for v in (s, c)]),
        "wrong_pi": floats([math.sin(a * 3.1416 / 180) for a in sweep]),
        "text": "".join(f"{s:f}\n" for s in true[:20000]).encode(),
        "gzip": gzip.compress(floats(true[:1000]), mtime=0),
        "empty": b"",
        "one_byte": b"\x00",
        "short": floats(true[:1000]),
        "short_partial": floats(true[:1000]) + b"\x01\x02",
        "long": floats(true) + bytes(1000),
        "zeros": bytes(4 * len(sweep)),
        "random": random.Random(1).randbytes(4 * len(sweep)),
        "random_small": random.Random(2).randbytes(300),
    }
    spoiled = bytearray(floats(true))
    for k, bits in ((30000, b"\x00\x00\x00\x3f"), (100000, b"\x00\x00\xc0\x7f"), (200000, bytes(4)),
                    (300000, b"\x00\x00\x80\x7f"), (300001, b"\x00\x00\x80\x80")):
        spoiled[4 * k:4 * k + 4] = bits
    tables["spoiled"] = bytes(spoiled)
    return tables


# Layouts that make_sintab writes, as their options: every format, each
# family of angles, the waves, closed or not, both byte orders, a header,
# scales and offsets.
FORMATS = ["binary32", "binary64", "binary16", "bfloat16", "int8", "int16", "int32", "q7", "q15", "q31", "uint8",
           "uint16", "uint32"]
ANGLES = [[], ["--angles=nominal"], ["--angles=turn=1024"], ["--angles=turn=4096"], ["--angles=turn=360"],
          ["--angles=step=1"], ["--angles=step=0.01"], ["--angles=turn=256"]]


def layouts(quick):
    found = []
    for angles in ANGLES:
        for fmt in FORMATS:
            for wave in ([], ["--wave=quarter"], ["--wave=half", "--closed"]):
                if angles in ([], ["--angles=nominal"]) and wave:
                    continue
                for order in ([], ["--big-endian"]):
                    if quick and (order or wave and fmt not in ("binary32", "q15")):
                        continue
                    found.append(angles + wave + [f"--format={fmt}"] + order)
    found += [
        ["--angles=turn=1024", "--format=int32", "--scale=16777215"],
        ["--angles=turn=4096", "--format=uint16", "--scale=2047", "--offset=2048"],
        ["--angles=turn=512", "--closed", "--header=16"],
        ["--angles=turn=1024", "--format=q15", "--header=4", "--big-endian"],
        ["--angles=step=0.25", "--format=binary64", "--wave=half"],
        ["--angles=turn=64", "--format=bfloat16", "--header=3"],
        ["--angles=turn=1024", "--format=uint8", "--scale=127.5", "--offset=127.5"],
        ["--angles=turn=1000", "--format=int16", "--scale=1000"],
        ["--angles=turn=16777216", "--format=q15"],
    ]
    return found


def name_of(options):
    words = [o.lstrip("-").replace("=", "_").replace(".", "p") for o in options]
    return "layout_" + ("_".join(words) or "default") + ".bin"


# The options each table is checked with, beside its own layout's (own).
def option_sets(own):
    return [
        ("plain", []),
        ("own", own),
        ("list", own + ["--list"]),
        ("list_all", own + ["--list=all"]),
        ("json", own + ["--json"]),
        ("json_list", own + ["--json", "--list"]),
        ("plot", own + ["--plot=PLOT"]),
        ("plot_stdout", ["--plot=-"]),
        ("bit_for_bit", own + ["--max-ulp=0", "--json"]),
        ("tolerance4", own + ["--max-ulp=4", "--list"]),
    ]


WRONG = {
    "sine_table_check": [
        ["--angles=step=0.00003"], ["--angles=step=0.0000000001"], ["--angles=turn=0"], ["--angles=bogus"],
        ["--wave=eighth"], ["--format=float"], ["--scale=0"], ["--scale=x"], ["--scale=0x10"], ["--scale= 2"],
        ["--offset=inf"], ["--header=x"], ["--closed"], ["--format=binary32", "--scale=2"],
        ["--angles=turn=16777216", "--closed"], ["--plot="], ["--plot=-", "--list"], ["--plot=-", "--json"],
        ["--list=some"], ["--max-ulp=-1"], ["--max-ulp"], ["a", "b"], ["--bogus"], ["--version"], ["--help"],
        ["--angles=turn=1023", "--wave=half", "--closed"], ["--angles=step=0.7", "--wave=quarter", "--closed"],
        ["--scale=9e307", "--format=q15", "--angles=turn=8"], ["--angles=turn=8", "--format=q15", "--header=99"],
        ["missing.bin"],
    ],
    "make_sintab": [
        ["--angles=step=0.00003"], ["--format=float"], ["--scale=0"], ["--closed"], ["--help"], ["--version"],
        ["--bogus"], ["a", "b"], ["--angles=turn=1023", "--wave=half", "--closed", "-"],
        ["--angles=turn=8", "--format=binary32", "--offset=1"],
    ],
    "sine_table_dump": [["--help"], ["anything", "at", "all"]],
}


class Builds:
    def __init__(self, before, after, work):
        self.bins = {"before": before, "after": after}
        self.work = work
        self.tables = os.path.join(work, "tables")

    def run(self, build, tool, arguments, cwd=None, stdin=None):
        """What the tool writes: status, stdout, stderr, and the plot's
        file where PLOT is in the arguments."""
        plot = os.path.join(self.work, "plots", f"{build}-{abs(hash((tool, tuple(arguments))))}.svg")
        arguments = [a.replace("PLOT", plot) for a in arguments]
        done = subprocess.run([os.path.join(self.bins[build], tool), *arguments], cwd=cwd or self.tables,
                              stdin=stdin or subprocess.DEVNULL, capture_output=True, timeout=600)
        svg = b""
        if os.path.exists(plot):
            with open(plot, "rb") as file:
                svg = file.read()
            os.unlink(plot)
        return done.returncode, done.stdout, done.stderr, svg

    def compare(self, tool, arguments, cwd=None):
        before = self.run("before", tool, arguments, cwd)
        after = self.run("after", tool, arguments, cwd)
        parts = ("status", "stdout", "stderr", "plot")
        return [parts[p] for p in range(4) if before[p] != after[p]], before, after


def describe(before, after, part):
    index = ("status", "stdout", "stderr", "plot").index(part)
    b, a = before[index], after[index]
    if part == "status":
        return f"{b} -> {a}"
    b_lines = b.decode(errors="replace").splitlines()
    a_lines = a.decode(errors="replace").splitlines()
    for j, (x, y) in enumerate(zip(b_lines, a_lines)):
        if x != y:
            return f"line {j + 1}: {x[:160]!r} -> {y[:160]!r}"
    return f"{len(b_lines)} lines -> {len(a_lines)} lines"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--keep", help="make the tables in this directory, and keep them")
    parser.add_argument("--quick", action="store_true", help="fewer layouts: one byte order, fewer waves")
    args = parser.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix="compare_builds.")
    builds = Builds(os.path.abspath(args.before), os.path.abspath(args.after), work)
    os.makedirs(builds.tables, exist_ok=True)
    os.makedirs(os.path.join(work, "plots"), exist_ok=True)

    cases = []  # (what, tool, arguments)
    made = {}
    for options in layouts(args.quick):
        name = name_of(options)
        path = os.path.join(builds.tables, name)
        if not os.path.exists(path):
            subprocess.run([os.path.join(builds.bins["before"], "make_sintab"), "--force", *options, path],
                           check=True)
        made[name] = options
        cases.append((f"make {' '.join(options)}", "make_sintab", options + ["--force", "-"]))
    for name, data in slip_tables().items():
        with open(os.path.join(builds.tables, name), "wb") as file:
            file.write(data)
        made[name] = []
    for name, own in made.items():
        for label, options in option_sets(own):
            if label == "list_all" and os.path.getsize(os.path.join(builds.tables, name)) > 20_000_000:
                continue
            cases.append((f"check {name} [{label}]", "sine_table_check", options + [name]))
    for tool, lines in WRONG.items():
        for line in lines:
            cases.append((f"{tool} {' '.join(line)}", tool, line))

    # The dump, in a directory of its own for each table it reads.
    dump_dirs = []
    for name in ("layout_format_binary32.bin", "short", "long", "spoiled", "empty", None):
        where = os.path.join(work, "dump", name or "missing")
        os.makedirs(where, exist_ok=True)
        if name:
            shutil.copyfile(os.path.join(builds.tables, name), os.path.join(where, "sintab.bin"))
        dump_dirs.append(where)

    differing = []

    def one(case):
        what, tool, arguments = case
        parts, before, after = builds.compare(tool, arguments)
        return what, parts, before, after

    def dump(where):
        parts, before, after = builds.compare("sine_table_dump", [], cwd=where)
        return f"dump in {os.path.basename(where)}", parts, before, after

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(one, cases)) + list(pool.map(dump, dump_dirs))
    for what, parts, before, after in results:
        for part in parts:
            differing.append(what)
            print(f"differs: {what}: {part}: {describe(before, after, part)}")
    print(f"{len(results)} cases over {len(made)} tables: {len(set(differing))} differ")
    if not args.keep:
        shutil.rmtree(work)
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
