#!/usr/bin/env python3
"""Benchmark of sine_table_dump against its straightforward per-line form and
against cat copying the same output.

Builds the tool, the baseline (one fread and one printf per angle) and the
sample-table generator in BUILD_DIR, makes the sample table in a temporary
directory, then runs the three side by side with their output going to a
regular file: a warm-up, then ROUNDS interleaved rounds. Prints the medians,
the ratios, the output throughput, instruction counts (when valgrind is on the
machine) and peak RSS (when /usr/bin/time is), for a table of exactly the
needed size and for an 8 GiB sparse one.

This is a benchmark, not a test: it fails only if a program fails or the tool
and the baseline disagree.

Usage: bench/run.py [--build-dir DIR] [--rounds N]
"""

import argparse
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True)
    subprocess.run(["cmake", "--build", build_dir, "--target", "sine_table_dump", "sine_table_dump_baseline",
                    "make_sintab"], check=True)
    bin_dir = os.path.join(build_dir, "bin")
    return {name: os.path.join(bin_dir, name) for name in ("sine_table_dump", "sine_table_dump_baseline",
                                                           "make_sintab")}


def timed_run(command, cwd, output_path):
    """Wall time of one run with stdout going to a freshly truncated file."""
    with open(output_path, "wb") as output:
        start = time.perf_counter()
        subprocess.run(command, cwd=cwd, stdout=output, stdin=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def instructions(command, cwd):
    """Instructions of the whole process, counted by callgrind."""
    out_file = os.path.join(cwd, "callgrind.out")
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file, *command],
                            cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    os.remove(out_file)
    match = re.search(r"Collected : (\d+)", result.stderr)
    return int(match.group(1)) if match else None


def peak_rss_kib(command, cwd):
    result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")

    exe = build(os.path.abspath(args.build_dir))
    with tempfile.TemporaryDirectory(prefix="sine_table_dump_bench_") as work:
        subprocess.run([exe["make_sintab"]], cwd=work, check=True)
        reference = os.path.join(work, "reference.txt")
        timed_run([exe["sine_table_dump"]], work, reference)
        output_bytes = os.path.getsize(reference)

        programs = {
            "sine_table_dump": [exe["sine_table_dump"]],
            "baseline (fread+printf per line)": [exe["sine_table_dump_baseline"]],
            "cat of the same output": ["cat", reference],
        }
        outputs = {name: os.path.join(work, "out%d.txt" % k) for k, name in enumerate(programs)}

        for name, command in programs.items():  # warm-up
            timed_run(command, work, outputs[name])
        with open(outputs["sine_table_dump"], "rb") as a, open(outputs["baseline (fread+printf per line)"], "rb") as b:
            if a.read() != b.read():
                sys.exit("the tool and the baseline disagree")

        times = {name: [] for name in programs}
        for _ in range(args.rounds):
            for name, command in programs.items():
                times[name].append(timed_run(command, work, outputs[name]))
        medians = {name: statistics.median(values) for name, values in times.items()}

        counts = {}
        if shutil.which("valgrind"):
            for name in ("sine_table_dump", "baseline (fread+printf per line)"):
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
            rss["sine_table_dump, 8 GiB sparse table"] = peak_rss_kib(programs["sine_table_dump"], huge)

    print("machine: %s, %d CPUs, %s" % (platform.machine(), os.cpu_count(), cpu_model()))
    print("output: %d bytes, %d rounds after a warm-up, output to a regular file" % (output_bytes, args.rounds))
    print()
    print("%-36s %12s %12s %16s %12s" % ("program", "median ms", "MB/s", "instructions", "peak RSS"))
    for name in programs:
        print("%-36s %12.2f %12.0f %16s %12s" % (
            name, medians[name] * 1e3, output_bytes / medians[name] / 1e6,
            "{:,}".format(counts[name]) if counts.get(name) else "-",
            "%d KiB" % rss[name] if name in rss else "-"))
    for name, value in rss.items():
        if name not in programs:
            print("%-36s %12s %12s %16s %12s" % (name, "", "", "", "%d KiB" % value))
    print()
    tool, baseline, cat = medians.values()
    print("wall: tool / cat = %.2f, baseline / tool = %.1f" % (tool / cat, baseline / tool))
    if counts.get("sine_table_dump") and counts.get("baseline (fread+printf per line)"):
        print("instructions: baseline / tool = %.1f" % (
            counts["baseline (fread+printf per line)"] / counts["sine_table_dump"]))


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
