#!/usr/bin/env python3
"""Benchmark of sine_table_dump against its straightforward per-line form,
against cat copying the same output and against writing as many bytes with no
formatting at all (the limit), with each of its line writers, and of
sine_table_check beside it.

Builds the tools, the baseline (one fread and one printf per angle), the bare
write, the sample-table generator and the dump's test build that runs a named
line writer, in BUILD_DIR; makes the sample table in a temporary directory;
then runs everything side by side with its output going to a regular file
(truncated before each run, outside the timing): a warm-up, then ROUNDS
interleaved rounds. Prints the medians, the ratios, the output throughput,
instruction counts (when valgrind is on the machine; it cannot run AVX-512
code) and peak RSS (when /usr/bin/time is), for a table of exactly the needed
size and for an 8 GiB sparse one; then each line writer again with its output
to /dev/null.

This is a benchmark, not a test: it fails only if a program fails or two of
them disagree.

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
TARGETS = ("sine_table_dump", "sine_table_dump_path", "sine_table_dump_baseline", "bare_write", "make_sintab",
           "sine_table_check")
PATHS = ("scalar", "avx2", "avx512")


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True)
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as cache:
        has_checker = "MPFR_LIBRARY:FILEPATH=/" in cache.read()
    targets = [target for target in TARGETS if target != "sine_table_check" or has_checker]
    subprocess.run(["cmake", "--build", build_dir, "--parallel", "--target", *targets], check=True)
    bin_dir = os.path.join(build_dir, "bin")
    return {name: os.path.join(bin_dir, name) for name in targets}


def timed_run(command, cwd, output_path):
    """Wall time of one run with stdout going to a freshly truncated file
    (or to /dev/null)."""
    with open(output_path, "wb") as output:
        start = time.perf_counter()
        result = subprocess.run(command, cwd=cwd, stdout=output, stdin=subprocess.DEVNULL, check=False)
        elapsed = time.perf_counter() - start
    # The checker's status is 1 for a table beyond its tolerance; the sample
    # table is not.
    if result.returncode != 0:
        sys.exit("%s failed with status %d" % (" ".join(command), result.returncode))
    return elapsed


def instructions(command, cwd):
    """Instructions of the whole process, counted by callgrind."""
    out_file = os.path.join(cwd, "callgrind.out")
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file, *command],
                            cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    if os.path.exists(out_file):
        os.remove(out_file)
    match = re.search(r"Collected : (\d+)", result.stderr)
    return int(match.group(1)) if match and result.returncode == 0 else None


def peak_rss_kib(command, cwd):
    result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1])


def supported_paths(exe, work):
    """The line writers that this CPU supports, as the test build says."""
    return [path for path in PATHS
            if subprocess.run([exe, path], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              check=False).returncode == 0]


def interleaved_medians(programs, work, outputs, rounds):
    for name, command in programs.items():  # warm-up
        timed_run(command, work, outputs[name])
    times = {name: [] for name in programs}
    for _ in range(rounds):
        for name, command in programs.items():
            times[name].append(timed_run(command, work, outputs[name]))
    return {name: statistics.median(values) for name, values in times.items()}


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
        paths = supported_paths(exe["sine_table_dump_path"], work)

        tool = "sine_table_dump"
        programs = {tool: [exe["sine_table_dump"]]}
        programs.update({"%s, %s path" % (tool, path): [exe["sine_table_dump_path"], path] for path in paths})
        programs.update({
            "baseline (fread+printf per line)": [exe["sine_table_dump_baseline"]],
            "cat of the same output": ["cat", reference],
            "bare write of as many bytes": [exe["bare_write"], str(output_bytes)],
        })
        if "sine_table_check" in exe:
            programs["sine_table_check"] = [exe["sine_table_check"]]
        outputs = {name: os.path.join(work, "out%d.txt" % k) for k, name in enumerate(programs)}
        to_null = {name: os.devnull for name in programs}

        medians = interleaved_medians(programs, work, outputs, args.rounds)
        for name in programs:
            if name.startswith(tool) or name.startswith("baseline"):
                with open(outputs[name], "rb") as a, open(reference, "rb") as b:
                    if a.read() != b.read():
                        sys.exit("%s disagrees with the tool" % name)
        dumps = [name for name in programs if name.startswith(tool + ", ")]
        null_medians = interleaved_medians({name: programs[name] for name in dumps}, work, to_null, args.rounds)

        counts = {}
        if shutil.which("valgrind"):
            for name in [tool, *dumps, "baseline (fread+printf per line)", "sine_table_check"]:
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
            rss["sine_table_dump, 8 GiB sparse table"] = peak_rss_kib(programs[tool], huge)

    print("machine: %s, %d CPUs, %s" % (platform.machine(), os.cpu_count(), cpu_model()))
    print("output: %d bytes, %d rounds after a warm-up, output to a regular file" % (output_bytes, args.rounds))
    print("the tool chose: %s" % (fastest(paths) if paths else "?"))
    print()
    print("%-40s %10s %8s %16s %10s" % ("program", "median ms", "MB/s", "instructions", "peak RSS"))
    for name in programs:
        print("%-40s %10.2f %8.0f %16s %10s" % (
            name, medians[name] * 1e3, output_bytes / medians[name] / 1e6,
            "{:,}".format(counts[name]) if counts.get(name) else "-",
            "%d KiB" % rss[name] if name in rss else "-"))
    for name, value in rss.items():
        if name not in programs:
            print("%-40s %10s %8s %16s %10s" % (name, "", "", "", "%d KiB" % value))
    print()
    cat, bare = medians["cat of the same output"], medians["bare write of as many bytes"]
    print("wall, output to a file:")
    for name in [tool, *dumps]:
        print("  %-38s tool / cat = %.2f, tool / bare write = %.2f" % (name, medians[name] / cat, medians[name] / bare))
    print("  baseline / tool = %.1f" % (medians["baseline (fread+printf per line)"] / medians[tool]))
    if "sine_table_check" in medians:
        print("  sine_table_check / sine_table_dump = %.2f" % (medians["sine_table_check"] / medians[tool]))
    print("wall, output to /dev/null:")
    for name in dumps:
        print("  %-38s %.2f ms" % (name, null_medians[name] * 1e3))
    if counts.get(tool) and counts.get("baseline (fread+printf per line)"):
        print("instructions: baseline / tool = %.1f" % (counts["baseline (fread+printf per line)"] / counts[tool]))


def fastest(paths):
    return paths[-1] + " (under valgrind, which hides AVX-512: avx2)" if paths[-1] == "avx512" else paths[-1]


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
