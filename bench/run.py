#!/usr/bin/env python3
"""Benchmark of sine_table_dump against its straightforward per-line form,
against cat copying the same output and against writing as many bytes with no
formatting at all (the limit), with each of its line writers, and of
sine_table_check beside it.

Builds the tools, the baseline (one fread and one printf per angle), the bare
write, the line writers alone (format_lines), the sample-table generator and
the dump's test build that runs a named line writer, in BUILD_DIR; makes the sample table in a temporary directory,
and tables of four other layouts (4096 Q15 entries a turn, 0.01 degrees in binary32, 2^24 binary32 and 2^24
Q15 entries a turn), each checked with its options, without them (recognised) and, but the last, listed whole, in
fewer rounds;
then runs everything side by side with its output going to a regular file
(truncated before each run, outside the timing): a warm-up, then ROUNDS
interleaved rounds, each in a shuffled order; the dump and the checker also
held to one CPU, and the checker with --plot. Prints the minimum, median and
maximum wall time of each and its median CPU time (user and system), the
ratios of the medians, the output throughput, instruction counts (when
valgrind is on the machine; it cannot run AVX-512 code) and peak RSS (when
/usr/bin/time is), for a table of exactly the needed size and for an 8 GiB
sparse one; then each line writer again with its output to /dev/null, and
alone, warm (the fastest and the median of 300 passes over the table). With
--json FILE it also writes the same figures to FILE for machines.

This is a benchmark, not a test: it fails only if a program fails or two of
them disagree.

Usage: bench/run.py [--build-dir DIR] [--rounds N] [--json FILE]
"""

import argparse
import json
import os
import platform
import random
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = ("sine_table_dump", "sine_table_dump_with_line_writer", "sine_table_dump_baseline", "bare_write",
           "format_lines", "make_sintab", "sine_table_check")
# Built without MPFR, the build has no checker.
OPTIONAL_TARGETS = ("sine_table_check",)
BASELINE = "baseline (fread+printf per line)"
CAT = "cat of the same output"
BARE = "bare write of as many bytes"
CHECK = "sine_table_check"
CHECK_SWAPPED = "sine_table_check, byte-swapped table"
CHECK_JSON = "sine_table_check --json"
CHECK_HEADER = "sine_table_check, a header of 16 bytes"
CHECK_COMBINED = "sine_table_check, byte-swapped, first entry missing"
CHECK_PLOT = "sine_table_check --plot"
# Every entry wrong, listed: its peak RSS must not grow with the list.
CHECK_LIST_WRONG = "sine_table_check --list --json, every entry wrong"
WRONG_TABLE = "wrong.bin"
# The dump and the checker again, each held to one CPU (the first this
# process may use): the checker's threads then take turns.
DUMP_ONE_CPU = "sine_table_dump, one CPU"
CHECK_ONE_CPU = "sine_table_check, one CPU"
ONE_CPU = (DUMP_ONE_CPU, CHECK_ONE_CPU)
SWAPPED_TABLE = "swapped.bin"
# Tables of other layouts, each checked with its options, without them (a
# plain check, which recognises the layout) and, where listed, listed whole:
# (name, file, options, listed). The large Q15 table's listing would be
# as long as the large binary32 one's, and as slow.
OTHER_LAYOUTS = (
    ("4096 Q15 entries a turn", "q15.bin", ["--angles=turn=4096", "--format=int16"], True),
    ("36000 binary32 entries, 0.01 degrees", "centidegrees.bin", ["--angles=step=0.01"], True),
    ("2^24 binary32 entries a turn", "turn24.bin", ["--angles=turn=16777216"], True),
    ("2^24 Q15 entries a turn", "q15turn24.bin", ["--angles=turn=16777216", "--format=int16"], False),
)
# Tables kept as source, each checked as a C array and as the same table
# in binary, on one CPU: (name, stem, options).
SOURCE_TABLES = (
    ("2^20 Q15 entries a turn", "q15turn20", ["--angles=turn=1048576", "--format=q15"]),
    ("2^20 binary32 entries a turn", "f32turn20", ["--angles=turn=1048576"]),
)
# The function a 2^16-entry table makes through a 32-bit phase, against
# the plain check of the same table, on one CPU: (name, extra options).
USE_TABLE = ("2^16 binary32 entries a turn", "turn16.bin", ["--angles=turn=65536"])
USE_ROWS = (
    ("plain", []),
    ("--use=linear", ["--use=linear"]),
    ("--use=linear --tone=12345 (2^20 samples)", ["--use=linear", "--tone=12345"]),
)
# make_sintab writing tables to stdout, beside a bare write of as many
# bytes and a numpy script that makes the 2^24 binary32 table, on one CPU:
# (name, options, bytes).
MADE_TABLES = (
    ("the default table", [], 4 * 358428),
    ("2^24 binary32 entries a turn", ["--angles=turn=16777216"], 4 << 24),
    ("2^24 Q15 entries a turn", ["--angles=turn=16777216", "--format=q15"], 2 << 24),
)
NUMPY_TABLE = ("import sys, numpy; k = numpy.arange(1 << 24); "
               "sys.stdout.buffer.write(numpy.sin(numpy.deg2rad(k * (360 / (1 << 24)))).astype('<f4').tobytes())")
# Their plain checks, whose status is 1: the table is not sintab.bin.
RECOGNISED = ", recognised"
SPARSE = "sine_table_dump, 8 GiB sparse table"
FORMAT_PASSES = 300


def build_targets(build_dir):
    """The targets that the build, as configured now, has: the build system's
    own list."""
    listing = subprocess.run(["cmake", "--build", build_dir, "--target", "help"], capture_output=True, text=True,
                             check=True).stdout
    # Makefiles list "... name", Ninja "name: phony".
    return {match.group(1) for match in re.finditer(r"^(?:\.\.\. )?([A-Za-z0-9_]+)(?::|$)", listing, re.MULTILINE)}


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True)
    present = build_targets(build_dir)
    targets = [target for target in TARGETS if target in present or target not in OPTIONAL_TARGETS]
    subprocess.run(["cmake", "--build", build_dir, "--parallel", "--target", *targets], check=True)
    bin_dir = os.path.join(build_dir, "bin")
    return {name: os.path.join(bin_dir, name) for name in targets}


SLIPPED_TABLES = (SWAPPED_TABLE, "combined.bin", "header.bin", WRONG_TABLE)


def expected_status(command):
    """The checker's status is 1 for a table beyond its tolerance: the
    slipped ones, and those of other layouts checked as sintab.bin; the
    sample table is within it."""
    if any(table in command for table in SLIPPED_TABLES):
        return 1
    other = [table for _, table, _, _ in OTHER_LAYOUTS if table in command]
    return 1 if other and not any(argument.startswith("--angles=") for argument in command) else 0


def timed_run(command, cwd, output_path, one_cpu=False):
    """Wall time and CPU time (user and system) of one run with stdout going
    to a freshly truncated file (or to /dev/null), on one CPU if asked: this
    process holds itself to it for the run, and the program inherits that."""
    allowed = os.sched_getaffinity(0)
    if one_cpu:
        os.sched_setaffinity(0, {min(allowed)})
    try:
        with open(output_path, "wb") as output:
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            result = subprocess.run(command, cwd=cwd, stdout=output, stdin=subprocess.DEVNULL, check=False)
            elapsed = time.perf_counter() - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
    finally:
        os.sched_setaffinity(0, allowed)
    if result.returncode != expected_status(command):
        sys.exit("%s failed with status %d" % (" ".join(command), result.returncode))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return elapsed, cpu


def instructions(command, cwd):
    """Instructions of the whole process, counted by callgrind."""
    out_file = os.path.join(cwd, "callgrind.out")
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file, *command],
                            cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    if os.path.exists(out_file):
        os.remove(out_file)
    match = re.search(r"Collected : (\d+)", result.stderr)
    return int(match.group(1)) if match and result.returncode == expected_status(command) else None


def peak_rss_kib(command, cwd):
    result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=False)
    return int(result.stderr.strip().splitlines()[-1])


def supported_line_writers(exe):
    """The line writers that this CPU supports, fastest first, as the test
    build lists them."""
    return subprocess.run([exe, "--list"], capture_output=True, text=True, check=True).stdout.split()


def is_one_cpu(name):
    return name in ONE_CPU or name.endswith(", one CPU")


def source_row(title, kind):
    return "%s %s, %s, one CPU" % (CHECK, title, kind)


def made_row(title, maker):
    return "%s, %s, one CPU" % (title, maker)


def numpy_python():
    """An interpreter that imports numpy: this one, or Debian's, or none."""
    for python in [sys.executable, "/usr/bin/python3"]:
        if os.access(python, os.X_OK) and subprocess.run([python, "-c", "import numpy"],
                                                         capture_output=True).returncode == 0:
            return python
    return None


def use_row(title, row):
    return "%s %s, %s, one CPU" % (CHECK, title, row)


def interleaved_times(programs, work, outputs, rounds):
    """Each program's (minimum, median, maximum) wall time in seconds, from
    rounds in which each runs once, in an order shuffled for each round (the
    same on every run of the benchmark), so that no program always follows
    the same one: the writeback of a large output, for one, slows whatever
    runs next."""
    for name, command in programs.items():  # warm-up
        timed_run(command, work, outputs[name], is_one_cpu(name))
    times = {name: [] for name in programs}
    cpu = {name: [] for name in programs}
    order = list(programs)
    shuffle = random.Random(20261219).shuffle
    for _ in range(rounds):
        shuffle(order)
        for name in order:
            wall, used = timed_run(programs[name], work, outputs[name], is_one_cpu(name))
            times[name].append(wall)
            cpu[name].append(used)
    return {name: (min(values), statistics.median(values), max(values), statistics.median(cpu[name]))
            for name, values in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--json", metavar="FILE", help="also write the figures to FILE as JSON")
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")

    exe = build(os.path.abspath(args.build_dir))
    with tempfile.TemporaryDirectory(prefix="sine_table_dump_bench_") as work:
        subprocess.run([exe["make_sintab"]], cwd=work, check=True)
        reference = os.path.join(work, "reference.txt")
        timed_run([exe["sine_table_dump"]], work, reference)
        output_bytes = os.path.getsize(reference)
        writers = supported_line_writers(exe["sine_table_dump_with_line_writer"])

        tool = "sine_table_dump"
        programs = {tool: [exe["sine_table_dump"]], DUMP_ONE_CPU: [exe["sine_table_dump"]]}
        programs.update({"%s, %s line writer" % (tool, writer): [exe["sine_table_dump_with_line_writer"], writer]
                         for writer in writers})
        programs.update({
            BASELINE: [exe["sine_table_dump_baseline"]],
            CAT: ["cat", reference],
            BARE: [exe["bare_write"], str(output_bytes)],
        })
        if "sine_table_check" in exe:
            programs[CHECK] = [exe["sine_table_check"]]
            programs[CHECK_ONE_CPU] = [exe["sine_table_check"]]
            programs[CHECK_PLOT] = [exe["sine_table_check"], "--plot=plot.svg"]
            programs[CHECK_JSON] = [exe["sine_table_check"], "--json"]
            # A slipped table: the checker names the slip too.
            with open(os.path.join(work, "sintab.bin"), "rb") as table, \
                    open(os.path.join(work, SWAPPED_TABLE), "wb") as swapped:
                data = table.read()
                swapped.write(b"".join(data[k:k + 4][::-1] for k in range(0, len(data), 4)))
            programs[CHECK_SWAPPED] = [exe["sine_table_check"], SWAPPED_TABLE]
            # Two slips at once, and a header.
            with open(os.path.join(work, "combined.bin"), "wb") as combined:
                # Entry k holds the sine of angle k + 1, the last the first's.
                rotated = data[4:] + data[:4]
                combined.write(b"".join(rotated[k:k + 4][::-1] for k in range(0, len(rotated), 4)))
            programs[CHECK_COMBINED] = [exe["sine_table_check"], "combined.bin"]
            with open(os.path.join(work, "header.bin"), "wb") as headed:
                headed.write(b"SINTAB\x00\x01" + bytes(range(8)) + data)
            programs[CHECK_HEADER] = [exe["sine_table_check"], "header.bin"]
            with open(os.path.join(work, WRONG_TABLE), "wb") as wrong:
                wrong.write(b"\x00\x00\x00\x40" * (len(data) // 4))
            programs[CHECK_LIST_WRONG] = [exe["sine_table_check"], "--list", "--json", WRONG_TABLE]
        outputs = {name: os.path.join(work, "out%d.txt" % k) for k, name in enumerate(programs)}
        to_null = {name: os.devnull for name in programs}

        # Other layouts, made correctly rounded; their rounds are fewer, as
        # a whole list of 2^24 entries writes 600 MB.
        layouts = {}
        if "sine_table_check" in exe:
            for title, table, options, listed in OTHER_LAYOUTS:
                subprocess.run([exe["make_sintab"], *options, table], cwd=work, check=True)
                check = exe["sine_table_check"]
                layouts["%s %s, its options" % (CHECK, title)] = [check, *options, table]
                layouts["%s %s%s" % (CHECK, title, RECOGNISED)] = [check, table]
                if listed:
                    layouts["%s %s, --list=all" % (CHECK, title)] = [check, *options, "--list=all", table]
            source_bytes = {}
            for title, stem, options in SOURCE_TABLES:
                for kind, file in [("binary", stem + ".bin"), ("a C array", stem + ".h")]:
                    subprocess.run([exe["make_sintab"], *options, file], cwd=work, check=True)
                    layouts[source_row(title, kind)] = [exe["sine_table_check"], *options, file]
                source_bytes[title] = os.path.getsize(os.path.join(work, stem + ".h"))
            for title, options, size in MADE_TABLES:
                layouts[made_row(title, "make_sintab")] = [exe["make_sintab"], *options, "-"]
                layouts[made_row(title, "bare write")] = [exe["bare_write"], str(size)]
            numpy = numpy_python()
            if numpy:
                layouts[made_row(MADE_TABLES[1][0], "numpy")] = [numpy, "-c", NUMPY_TABLE]
            use_title, use_table, use_options = USE_TABLE
            subprocess.run([exe["make_sintab"], *use_options, use_table], cwd=work, check=True)
            for row, extra in USE_ROWS:
                layouts[use_row(use_title, row)] = [exe["sine_table_check"], *use_options, *extra, use_table]
        layout_outputs = {name: os.path.join(work, "layout%d.txt" % k) for k, name in enumerate(layouts)}
        layout_rounds = max(1, args.rounds // 5)

        times = interleaved_times(programs, work, outputs, args.rounds)
        layout_times = interleaved_times(layouts, work, layout_outputs, layout_rounds)
        for output in layout_outputs.values():
            os.remove(output)
        for name in programs:
            if name.startswith(tool) or name == BASELINE:
                with open(outputs[name], "rb") as a, open(reference, "rb") as b:
                    if a.read() != b.read():
                        sys.exit("%s disagrees with the tool" % name)
        dumps = [name for name in programs if name.startswith(tool + ", ") and name not in ONE_CPU]
        null_times = interleaved_times({name: programs[name] for name in dumps}, work, to_null, args.rounds)
        alone = formatting_alone(exe["format_lines"], work)

        counts = {}
        if shutil.which("valgrind"):
            for name in [tool, *dumps, BASELINE, CHECK, CHECK_PLOT, CHECK_JSON, CHECK_SWAPPED, CHECK_COMBINED,
                         CHECK_HEADER]:
                if name in programs:
                    counts[name] = instructions(programs[name], work)

        rss = {}
        if os.access("/usr/bin/time", os.X_OK):
            for name, command in programs.items():
                rss[name] = peak_rss_kib(command, work)
            huge = os.path.join(work, "huge")
            os.mkdir(huge)
            with open(os.path.join(work, "sintab.bin"), "rb") as table, \
                    open(os.path.join(huge, "sintab.bin"), "wb") as big:
                big.write(table.read())
                big.truncate(8 << 30)
            rss[SPARSE] = peak_rss_kib(programs[tool], huge)

    median = {name: figures[1] for name, figures in times.items()}
    cpu = {name: figures[3] for name, figures in times.items()}
    ratios = {}
    for name in [tool, *dumps]:
        ratios[name] = {"tool / cat": median[name] / median[CAT], "tool / bare write": median[name] / median[BARE]}
    ratios["baseline / tool"] = median[BASELINE] / median[tool]
    if CHECK in median:
        ratios["sine_table_check / sine_table_dump"] = median[CHECK] / median[tool]
        ratios["sine_table_check / sine_table_dump, one CPU"] = median[CHECK_ONE_CPU] / median[DUMP_ONE_CPU]
        ratios["sine_table_check --plot / sine_table_check, CPU time"] = cpu[CHECK_PLOT] / cpu[CHECK]
        ratios["sine_table_check, byte-swapped / sine_table_dump"] = median[CHECK_SWAPPED] / median[tool]
        ratios["sine_table_check --json / sine_table_check"] = median[CHECK_JSON] / median[CHECK]
        for slipped in [CHECK_COMBINED, CHECK_HEADER]:
            ratios[slipped + " / sine_table_dump"] = median[slipped] / median[tool]

    print("machine: %s, %d CPUs, %s" % (platform.machine(), os.cpu_count(), cpu_model()))
    print("output: %d bytes, %d rounds after a warm-up, output to a regular file" % (output_bytes, args.rounds))
    print("the tool chose: %s" % fastest(writers))
    print()
    print("%-52s %8s %8s %8s %8s %7s %15s %10s" % ("program", "min ms", "median", "max", "CPU ms", "MB/s",
                                                   "instructions", "peak RSS"))
    for name in programs:
        low, middle, high, used = (value * 1e3 for value in times[name])
        print("%-52s %8.2f %8.2f %8.2f %8.2f %7s %15s %10s" % (
            name, low, middle, high, used,
            "-" if name.startswith(CHECK) else "%.0f" % (output_bytes / median[name] / 1e6),
            "{:,}".format(counts[name]) if counts.get(name) else "-",
            "%d KiB" % rss[name] if name in rss else "-"))
    if SPARSE in rss:
        print("%-52s %8s %8s %8s %8s %7s %15s %10s" % (SPARSE, "", "", "", "", "", "", "%d KiB" % rss[SPARSE]))
    if layouts:
        print()
        print("other layouts, %d rounds after a warm-up (min, median, max and CPU ms):" % layout_rounds)
        for name in layouts:
            print("  %-72s %9.2f %9.2f %9.2f %9.2f" % (name, *(value * 1e3 for value in layout_times[name])))
        for title, _, _, _ in OTHER_LAYOUTS:
            with_options = layout_times["%s %s, its options" % (CHECK, title)][1]
            ratios["%s: recognised / its options" % title] = \
                layout_times["%s %s%s" % (CHECK, title, RECOGNISED)][1] / with_options
            print("  %s: recognised / its options = %.2f" % (title, ratios["%s: recognised / its options" % title]))
        for title, _, _ in SOURCE_TABLES:
            binary = layout_times[source_row(title, "binary")][1]
            source = layout_times[source_row(title, "a C array")][1]
            ratios["%s: a C array / binary, one CPU" % title] = source / binary
            ratios["%s: C parsed, MB/s, one CPU" % title] = source_bytes[title] / (source - binary) / 1e6
            print("  %s: a C array / binary = %.1f, the C parsed at %.0f MB/s (one CPU)"
                  % (title, source / binary, ratios["%s: C parsed, MB/s, one CPU" % title]))
        for title, _, _ in MADE_TABLES:
            made = layout_times[made_row(title, "make_sintab")][1]
            bare = layout_times[made_row(title, "bare write")][1]
            ratios["make_sintab %s / bare write, one CPU" % title] = made / bare
            print("  make_sintab, %s: %.2f times a bare write (one CPU)"
                  % (title, ratios["make_sintab %s / bare write, one CPU" % title]))
        big = MADE_TABLES[1][0]
        if made_row(big, "numpy") in layout_times:
            ratios["numpy / make_sintab, 2^24 binary32, one CPU"] = \
                layout_times[made_row(big, "numpy")][1] / layout_times[made_row(big, "make_sintab")][1]
            print("  a numpy script / make_sintab, 2^24 binary32 entries: %.2f (one CPU)"
                  % ratios["numpy / make_sintab, 2^24 binary32, one CPU"])
        plain = layout_times[use_row(USE_TABLE[0], USE_ROWS[0][0])][1]
        for row, _ in USE_ROWS[1:]:
            ratios["%s: %s, seconds, one CPU" % (USE_TABLE[0], row)] = layout_times[use_row(USE_TABLE[0], row)][1]
            print("  %s: %s takes %.3f s, %.2f s past the plain check (one CPU)"
                  % (USE_TABLE[0], row, layout_times[use_row(USE_TABLE[0], row)][1],
                     layout_times[use_row(USE_TABLE[0], row)][1] - plain))
    print()
    print("wall, output to a file (ratios of the medians):")
    for name in [tool, *dumps]:
        print("  %-42s tool / cat = %.2f, tool / bare write = %.2f" % (
            name, ratios[name]["tool / cat"], ratios[name]["tool / bare write"]))
    print("  baseline / tool = %.1f" % ratios["baseline / tool"])
    if CHECK in median:
        print("  sine_table_check / sine_table_dump = %.2f" % ratios["sine_table_check / sine_table_dump"])
        print("  sine_table_check / sine_table_dump, both on one CPU = %.2f"
              % ratios["sine_table_check / sine_table_dump, one CPU"])
        print("  sine_table_check --plot / sine_table_check, CPU time = %.2f"
              % ratios["sine_table_check --plot / sine_table_check, CPU time"])
        print("  sine_table_check, byte-swapped table / sine_table_dump = %.2f"
              % ratios["sine_table_check, byte-swapped / sine_table_dump"])
        print("  sine_table_check --json / sine_table_check = %.2f"
              % ratios["sine_table_check --json / sine_table_check"])
        for slipped in [CHECK_COMBINED, CHECK_HEADER]:
            print("  %s / sine_table_dump = %.2f" % (slipped, ratios[slipped + " / sine_table_dump"]))
    print("wall, output to /dev/null (min, median, max):")
    for name in dumps:
        print("  %-42s %.2f, %.2f, %.2f ms" % (name, *(value * 1e3 for value in null_times[name][:3])))
    print("the line writers alone, warm (fastest, median of %d passes):" % FORMAT_PASSES)
    for writer, (fastest_ms, median_ms) in alone.items():
        print("  %-42s %.3f, %.3f ms" % (writer, fastest_ms, median_ms))
    if counts.get(tool) and counts.get(BASELINE):
        print("instructions: baseline / tool = %.1f" % (counts[BASELINE] / counts[tool]))

    if args.json:
        figures = {
            "machine": {"processor": platform.machine(), "cpus": os.cpu_count(), "model": cpu_model()},
            "output_bytes": output_bytes,
            "rounds": args.rounds,
            "chosen_line_writer": writers[0],
            "programs": {name: {"min_ms": times[name][0] * 1e3, "median_ms": times[name][1] * 1e3,
                                "max_ms": times[name][2] * 1e3, "cpu_ms": times[name][3] * 1e3,
                                "instructions": counts.get(name),
                                "peak_rss_kib": rss.get(name)} for name in programs},
            "to_dev_null": {name: {"min_ms": null_times[name][0] * 1e3, "median_ms": null_times[name][1] * 1e3,
                                   "max_ms": null_times[name][2] * 1e3} for name in dumps},
            "line_writers_alone": {writer: {"fastest_ms": fastest_ms, "median_ms": median_ms}
                                   for writer, (fastest_ms, median_ms) in alone.items()},
            "sparse_table_peak_rss_kib": rss.get(SPARSE),
            "other_layouts": {name: {"min_ms": layout_times[name][0] * 1e3, "median_ms": layout_times[name][1] * 1e3,
                                     "max_ms": layout_times[name][2] * 1e3, "cpu_ms": layout_times[name][3] * 1e3}
                              for name in layouts},
            "ratios": ratios,
        }
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(figures, out, indent=2)
            out.write("\n")


def formatting_alone(exe, work):
    """Each line writer's fastest and median pass over the sample table,
    warm, with no I/O: {name: (ms, ms)}."""
    listing = subprocess.run([exe, str(FORMAT_PASSES)], cwd=work, capture_output=True, text=True, check=True).stdout
    return {name: (float(fastest_ms), float(median_ms))
            for name, fastest_ms, median_ms in (line.split() for line in listing.splitlines())}


def fastest(writers):
    """The line writer the tool takes here: the first of those the CPU
    supports."""
    if writers[0] == "avx512":
        return "avx512 (under valgrind, which hides AVX-512: avx2)"
    return writers[0]


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


if __name__ == "__main__":
    main()
