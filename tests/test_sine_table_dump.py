"""Black-box tests of sine_table_dump: the built executable is run in a
temporary directory on crafted tables and its output is compared with the
oracles of harness.py: the sweep recomputed with binary32 rounding, and the
values formatted by Python.

Usage: test_sine_table_dump.py [--emulator=WORD]... EXECUTABLE [--line-writers=EXECUTABLE] [unittest arguments]

An executable built for another target runs under the emulator whose command
the --emulator words make up (qemu-s390x -L /usr/s390x-linux-gnu, say). The
--line-writers executable is the same program built for the tests, which
takes the name of its line writer as its one argument.
"""

import errno
import itertools
import math
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time
import unittest

import harness
from harness import (ANGLES, ANGLE_TEXTS, BLOCK_BYTES, SWEEP_LENGTH, TABLE_BYTES, TIMEOUT, bits_of, c_fixed,
                     entries, ones_table, random_table, table_of, to_binary32)

EXE = None
LINE_WRITERS_EXE = None


def sine_table():
    """Each angle's sine in degrees, rounded to binary32: a table as its
    makers mean it."""
    return table_of([bits_of(to_binary32(math.sin(math.radians(a)))) for a in ANGLES])


def expected_lines(table):
    """The lines the dump prints for the whole entries of a table (at most
    one per angle), as bytes."""
    values = entries(table)[:SWEEP_LENGTH]
    return "".join(
        "sin(%s) = %s\n" % (ANGLE_TEXTS[k], c_fixed(bits)) for k, bits in enumerate(values)
    ).encode()


def too_short(table):
    """The dump's words for a table shorter than the sweep."""
    count = len(table) // 4
    noun = "entry" if count == 1 else "entries"
    return "sintab.bin: table too short: %d whole %s, %d needed" % (count, noun, SWEEP_LENGTH)


class DumpTestCase(harness.TemporaryDirectoryTest):
    """Each test gets a fresh working directory of its own, where the tool
    finds its table."""

    def setUp(self):
        super().setUp()
        self.table_path = os.path.join(self.dir, "sintab.bin")

    def write_table(self, data):
        with open(self.table_path, "wb") as f:
            f.write(data)

    def run_dump(self, args=(), wrapper=(), exe=None, **kwargs):
        """Runs the tool (or a copy of it) in the test's directory, under the
        wrapper command if there is one."""
        return self.run_tool(exe or EXE, args, wrapper, **kwargs)

    def assert_full_sweep(self, run, table):
        self.assertEqual(run.stderr, "")
        self.assertEqual(run.status, 0)
        self.assertEqual(run.stdout, expected_lines(table))

    def assert_failure(self, run, message):
        self.assertEqual(run.status, 1)
        self.assertEqual(run.stderr, "sine_table_dump: %s\n" % message)


class OracleTest(unittest.TestCase):
    """The oracles themselves, against the sweep's known figures, so that the
    tests below do not share a mistake with the tool."""

    def test_sweep_figures(self):
        self.assertEqual(struct.pack("<d", 0.001).hex(), struct.pack("<Q", 0x3F50624DD2F1A9FC).hex())
        self.assertEqual(len(ANGLES), SWEEP_LENGTH)
        self.assertEqual("%f" % to_binary32(ANGLES[-1] + 0.001), "360.000305")
        samples = {0: "0.000000", 1: "0.001000", 315: "0.314999", 999: "0.998991",
                   1000: "0.999991", 10000: "10.000411", 90000: "89.962189",
                   180000: "180.309036", 270000: "270.946228", 358427: "359.999298"}
        for index, text in samples.items():
            self.assertEqual(ANGLE_TEXTS[index], text, index)
        self.assertEqual(len(set(ANGLE_TEXTS)), SWEEP_LENGTH)
        self.assertEqual(ANGLE_TEXTS[:315], ["%f" % (k * 0.001) for k in range(315)])

    def test_value_texts(self):
        cases = {
            0x3F800000: "1.000000", 0xBF000000: "-0.500000", 0x80000000: "-0.000000",
            0x7F800000: "inf", 0xFF800000: "-inf", 0x7FC00000: "nan", 0xFFC00000: "-nan",
            0x7F7FFFFF: "340282346638528859811704183484516925440.000000",
            0x00000001: "0.000000", 0x80000001: "-0.000000",
            0x3C000000: "0.007812", 0x3CC00000: "0.023438",
        }
        for bits, text in cases.items():
            self.assertEqual(c_fixed(bits), text, hex(bits))


class SweepTest(DumpTestCase):
    def test_tables_print_line_for_line(self):
        tables = {
            "sine": sine_table(),
            "ones": ones_table(),
            "random": random_table(1),
        }
        for name, table in tables.items():
            with self.subTest(table=name):
                self.write_table(table)
                self.assert_full_sweep(self.run_dump(), table)

    def test_line_layout_and_angles(self):
        self.write_table(ones_table())
        run = self.run_dump()
        self.assertEqual(run.status, 0)
        lines = run.stdout.decode().split("\n")
        self.assertEqual(lines[-1], "", "the output ends in a newline")
        lines = lines[:-1]
        self.assertEqual(len(lines), SWEEP_LENGTH)
        self.assertEqual(lines[0], "sin(0.000000) = 1.000000")
        self.assertEqual(lines[315], "sin(0.314999) = 1.000000")
        self.assertEqual(lines[10000], "sin(10.000411) = 1.000000")
        self.assertEqual(lines[-1], "sin(359.999298) = 1.000000")

    def test_entry_byte_patterns(self):
        # Little-endian bytes as they stand in the file, and the text printed.
        cases = [
            (b"\x00\x00\x80\x3f", "1.000000"),
            (b"\x00\x00\x00\xbf", "-0.500000"),
            (b"\x00\x00\x00\x80", "-0.000000"),
            (b"\x00\x00\x80\x7f", "inf"),
            (b"\x00\x00\x80\xff", "-inf"),
            (b"\x00\x00\xc0\x7f", "nan"),
            (b"\x00\x00\xc0\xff", "-nan"),
            (b"\x01\x00\x80\x7f", "nan"),
            (b"\xff\xff\x7f\x7f", "340282346638528859811704183484516925440.000000"),
            (b"\xff\xff\x7f\xff", "-340282346638528859811704183484516925440.000000"),
            (b"\x01\x00\x00\x00", "0.000000"),
            (b"\xff\xff\x7f\x00", "0.000000"),
            (b"\x00\x00\x00\x3c", "0.007812"),
            (b"\x00\x00\xc0\x3c", "0.023438"),
            (b"\xbd\x37\x06\x35", "0.000000"),  # just below 5e-7
            (b"\xbe\x37\x06\x35", "0.000001"),  # just above
            (b"\x00\x00\x80\x4f", "4294967296.000000"),
            (b"\xff\xff\x7f\x4f", "4294967040.000000"),
            (b"\xf0\xff\x7f\x3f", "0.999999"),
            (b"\xff\xff\x7f\x3f", "1.000000"),
        ]
        # Spread over the table, the last entry included.
        positions = [17 * k + 3 for k in range(len(cases) - 1)] + [SWEEP_LENGTH - 1]
        table = bytearray(ones_table())
        for position, (raw, _) in zip(positions, cases):
            table[4 * position: 4 * position + 4] = raw
        self.write_table(bytes(table))
        run = self.run_dump()
        self.assertEqual(run.status, 0)
        lines = run.stdout.decode().splitlines()
        for position, (raw, text) in zip(positions, cases):
            self.assertEqual(lines[position], "sin(%s) = %s" % (ANGLE_TEXTS[position], text), raw.hex())

    def test_swapping_entries_swaps_only_their_lines(self):
        table = bytearray(random_table(2))
        first, second = 12345, 300000
        swapped = bytearray(table)
        swapped[4 * first: 4 * first + 4], swapped[4 * second: 4 * second + 4] = (
            table[4 * second: 4 * second + 4], table[4 * first: 4 * first + 4])
        self.write_table(bytes(table))
        before = self.run_dump().stdout.splitlines()
        self.write_table(bytes(swapped))
        after = self.run_dump().stdout.splitlines()
        differing = [k for k in range(SWEEP_LENGTH) if before[k] != after[k]]
        self.assertEqual(differing, [first, second])
        self.assertEqual(after, expected_lines(bytes(swapped)).splitlines())

    def test_arguments_change_nothing(self):
        table = random_table(3)
        self.write_table(table)
        for args in [["--help"], ["-h"], ["--version"], ["other.bin"], [""], ["-", "x", "--", "-n", "5"]]:
            with self.subTest(args=args):
                self.assert_full_sweep(self.run_dump(args), table)


class InputTest(DumpTestCase):
    """The table is read in order and never past the entries the sweep uses."""

    def test_longer_file_prints_its_first_entries(self):
        table = random_table(4)
        self.write_table(table + b"\x00\x00\xc0\x7f" * 1000 + b"\x01\x02\x03")
        self.assert_full_sweep(self.run_dump(), table)

    def test_endless_file(self):
        os.symlink("/dev/zero", self.table_path)
        self.assert_full_sweep(self.run_dump(), bytes(TABLE_BYTES))

    def test_huge_sparse_file(self):
        table = random_table(5)
        with open(self.table_path, "wb") as f:
            f.write(table)
            f.truncate(8 << 30)
        self.assert_full_sweep(self.run_dump(), table)

    def test_table_arriving_slowly_through_a_fifo(self):
        # The writer sends exactly the table in odd-sized pieces with pauses,
        # so that reads come back short, and then holds the FIFO open until
        # the run is over: a read past the table's end would block, and the
        # run would time out.
        table = random_table(6)
        os.mkfifo(self.table_path)
        run_over = threading.Event()

        def feed():
            sizes = [1, 3, 7, 4093, 65537, 5, 131071]
            with open(self.table_path, "wb", buffering=0) as fifo:
                position, piece = 0, 0
                while position < len(table):
                    size = sizes[piece % len(sizes)]
                    fifo.write(table[position: position + size])
                    position += size
                    piece += 1
                    if piece % 3 == 0:
                        time.sleep(0.002)
                run_over.wait(TIMEOUT)

        feeder = threading.Thread(target=feed)
        feeder.start()
        try:
            run = self.run_dump(timeout=30)
        finally:
            run_over.set()
            feeder.join(TIMEOUT)
        self.assert_full_sweep(run, table)


class TableFailureTest(DumpTestCase):
    def test_unopenable_or_unreadable_table(self):
        cases = [
            ("missing", lambda: None, errno.ENOENT),
            ("directory", lambda: os.mkdir(self.table_path), errno.EISDIR),
            ("dangling link", lambda: os.symlink("nowhere.bin", self.table_path), errno.ENOENT),
        ]
        for name, make, code in cases:
            with self.subTest(name):
                make()
                run = self.run_dump()
                self.assertEqual(run.stdout, b"")
                self.assert_failure(run, "sintab.bin: %s" % os.strerror(code))
                if os.path.isdir(self.table_path):
                    os.rmdir(self.table_path)
                elif os.path.lexists(self.table_path):
                    os.remove(self.table_path)

    def test_table_without_read_permission(self):
        self.write_table(ones_table())
        os.chmod(self.table_path, 0)
        run = self.run_unprivileged(EXE)
        self.assertEqual(run.stdout, b"")
        self.assert_failure(run, "sintab.bin: %s" % os.strerror(errno.EACCES))

    def test_short_tables_print_their_whole_entries_then_fail(self):
        full = random_table(7)
        cases = {
            "empty": b"",
            "one entry": full[:4],
            "partial first entry": full[:3],
            "ten entries and a partial one": full[:42],
            "four blocks and two entries": full[:4 * BLOCK_BYTES + 8],
            "one entry short": full[:-4],
            "one byte short": full[:-1],
        }
        for name, table in cases.items():
            with self.subTest(name):
                self.write_table(table)
                run = self.run_dump()
                self.assertEqual(run.stdout, expected_lines(table))
                self.assert_failure(run, too_short(table))


class OutputFailureTest(DumpTestCase):
    def test_full_device(self):
        cases = {"full table": random_table(8), "one entry, written only at exit": b"\x00\x00\x80\x3f"}
        for name, table in cases.items():
            with self.subTest(name):
                self.write_table(table)
                with open("/dev/full", "wb") as full:
                    run = self.run_dump(stdout=full)
                self.assert_failure(run, "write error: %s" % os.strerror(errno.ENOSPC))

    def test_closed_stdout(self):
        self.write_table(random_table(9))
        run = self.run_dump(stdout=None, preexec_fn=lambda: os.close(1))
        self.assertEqual(run.status, 1)
        self.assertEqual(run.stderr, "sine_table_dump: write error: %s\n" % os.strerror(errno.EBADF))

    def test_reader_closing_early_ends_the_run_quietly(self):
        self.write_table(ones_table())
        process = subprocess.Popen(harness.tool_command(EXE), cwd=self.dir, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = process.stdout.readline()
        process.stdout.close()
        stderr = process.stderr.read()
        process.stderr.close()
        status = process.wait(TIMEOUT)
        self.assertEqual(first, b"sin(0.000000) = 1.000000\n")
        self.assertEqual(stderr, b"")
        self.assertEqual(status, -signal.SIGPIPE)


class LineWriterTest(DumpTestCase):
    """The whole tool through each line writer that this CPU supports, from
    the test build that runs the one it is told to: every table's output byte
    for byte as the oracle's."""

    def supported_line_writers(self):
        """The line writers this CPU supports, as the test build lists them,
        fastest first; the scalar one, last, everywhere."""
        if LINE_WRITERS_EXE is None:
            self.skipTest("no --line-writers executable was given")
        run = self.run_dump(["--list"], exe=LINE_WRITERS_EXE)
        self.assertEqual((run.status, run.stderr), (0, ""))
        writers = run.stdout.decode().split()
        self.assertEqual(writers[-1:], ["scalar"])
        return writers

    def test_every_line_writer_prints_every_table_alike(self):
        rng = random.Random(21)
        sine_like = table_of([bits_of(to_binary32(rng.uniform(-1, 1))) for _ in range(SWEEP_LENGTH)])
        tables = {
            "sine": sine_table(),
            "sine-like": sine_like,
            "random": random_table(22),
            "ones": ones_table(),
            "short": random_table(23)[:4 * 100003],
        }
        for writer in self.supported_line_writers():
            for name, table in tables.items():
                with self.subTest(line_writer=writer, table=name):
                    self.write_table(table)
                    run = self.run_dump([writer], exe=LINE_WRITERS_EXE)
                    self.assertEqual(run.stdout, expected_lines(table))
                    if len(table) == TABLE_BYTES:
                        self.assertEqual((run.status, run.stderr), (0, ""))
                    else:
                        self.assert_failure(run, too_short(table))


# The size of every write to stdout but the last.
WRITE_BYTES = 262144


class FaultInjectionTest(harness.StraceTest, DumpTestCase):
    """Failures of the tool's own system calls at chosen points, made by the
    kernel through strace's fault injection: a read of the table, a write to
    stdout or its close. strace's -P limits the tracing and the injection to
    the calls on one file, so that a count is of the tool's calls on that
    file alone, not of the dynamic loader's. stdout is a regular file."""

    def setUp(self):
        super().setUp()
        self.output_path = os.path.join(self.dir, "out.txt")
        self.log_path = os.path.join(self.dir, "strace.log")

    def run_traced(self, syscall, path, inject=None, also=()):
        """Runs the tool under strace, tracing its calls of syscall on path
        and, with inject ("error=EIO:when=3", say), failing some of them.
        also adds more (syscall, path, inject) triples to trace and fail.
        Returns the run, with what reached out.txt as its stdout, and the
        traced calls, one line each."""
        traced = [(syscall, path, inject), *also]
        strace = [harness.STRACE, "-qq", "-s", "0", "-o", self.log_path, "-e",
                  "trace=" + ",".join(sorted({call for call, _, _ in traced}))]
        for call, where, failure in traced:
            strace += ["-P", os.path.realpath(where)]
            if failure:
                strace += ["-e", "inject=%s:%s" % (call, failure)]
        with open(self.output_path, "wb") as output:
            run = self.run_dump(wrapper=strace, stdout=output)
        with open(self.output_path, "rb") as output:
            run.stdout = output.read()
        with open(self.log_path, encoding="utf-8") as log:
            return run, log.read().splitlines()

    @staticmethod
    def results(calls):
        """The values that the traced calls returned, as numbers."""
        return [int(re.search(r"\)\s+= (-?\d+)", call).group(1)) for call in calls]

    def assert_injected(self, calls, count):
        self.assertEqual(sum("(INJECTED)" in call for call in calls), count, calls[-3:])

    def test_failed_read_of_the_table(self):
        table = random_table(12)
        self.write_table(table)
        # Where each of the tool's reads of the table starts, from a run
        # without faults: a read at the start of each of its 64 KiB blocks.
        run, calls = self.run_traced("read", self.table_path)
        self.assert_full_sweep(run, table)
        starts = list(itertools.accumulate([0] + self.results(calls)[:-1]))
        last_block = (len(table) - 1) // BLOCK_BYTES * BLOCK_BYTES
        for where, offset in [("first", 0), ("middle", 10 * BLOCK_BYTES), ("last block", last_block)]:
            with self.subTest(where):
                self.assertIn(offset, starts, "no read starts at byte %d" % offset)
                run, calls = self.run_traced("read", self.table_path,
                                             "error=EIO:when=%d" % (starts.index(offset) + 1))
                self.assert_injected(calls, 1)
                self.assert_failure(run, "sintab.bin: %s" % os.strerror(errno.EIO))
                # The lines of every entry before the failed block, and no more.
                self.assertEqual(run.stdout, expected_lines(table[:offset]))

    def test_failed_read_then_failed_flush(self):
        # The lines still buffered when a read fails are written out before
        # the read error is reported; if that write fails, it is the error.
        table = random_table(15)
        self.write_table(table)
        read = "error=EIO:when=11"
        run, calls = self.run_traced("read", self.table_path, read, also=[("write", self.output_path, None)])
        self.assert_failure(run, "sintab.bin: %s" % os.strerror(errno.EIO))
        writes = [call for call in calls if call.startswith("write(")]
        run, calls = self.run_traced("read", self.table_path, read,
                                     also=[("write", self.output_path, "error=ENOSPC:when=%d" % len(writes))])
        self.assertEqual([call.split("(")[0] for call in calls if "(INJECTED)" in call], ["read", "write"])
        self.assert_failure(run, "write error: %s" % os.strerror(errno.ENOSPC))
        self.assertEqual(len(run.stdout), sum(self.results(writes[:-1])))

    def test_writes_are_whole_and_aligned(self):
        # Every write but the last is of exactly WRITE_BYTES, and so starts
        # at a multiple of it, whatever the lines' lengths; the last takes
        # the rest.
        for name, table in {"sine": sine_table(), "random": random_table(16),
                            "short": random_table(17)[:4 * 100003]}.items():
            with self.subTest(table=name):
                self.write_table(table)
                run, calls = self.run_traced("write", self.output_path)
                self.assertEqual(run.stdout, expected_lines(table))
                sizes = self.results(calls)
                self.assertEqual(sizes[:-1], [WRITE_BYTES] * (len(sizes) - 1))
                self.assertTrue(0 < sizes[-1] <= WRITE_BYTES, sizes[-1])

    def test_failed_write_to_stdout(self):
        table = random_table(13)
        expected = expected_lines(table)
        self.write_table(table)
        for error, when in itertools.product(["EIO", "ENOSPC"], [1, 10]):
            with self.subTest(error=error, write=when):
                run, calls = self.run_traced("write", self.output_path, "error=%s:when=%d" % (error, when))
                self.assert_injected(calls, 1)
                self.assert_failure(run, "write error: %s" % os.strerror(getattr(errno, error)))
                # Exactly the bytes of the writes before the failed one, which
                # may end inside a line.
                self.assertEqual(run.stdout, expected[:WRITE_BYTES * (when - 1)])
                self.assertEqual(len(calls), when)

    def test_failed_close_of_stdout(self):
        # A network file system may report a failed write only at the close.
        table = random_table(14)
        self.write_table(table)
        run, calls = self.run_traced("close", self.output_path, "error=EIO")
        self.assert_injected(calls, 1)
        self.assert_failure(run, "write error: %s" % os.strerror(errno.EIO))
        self.assertEqual(run.stdout, expected_lines(table))


class FullDiskTest(DumpTestCase):
    """A real full disk: a small tmpfs mounted in a mount namespace of the
    test's own, where the kernel writes what fits of the last write and then
    fails the next. Skipped only where the machine refuses the mount."""

    # Not a multiple of WRITE_BYTES, so that a write is cut short.
    DISK_BYTES = 275 * 4096

    def namespace_command(self):
        """unshare's command for a mount namespace of our own: as root, or
        as a user who is root in a user namespace of their own."""
        unshare = shutil.which("unshare")
        if unshare is None:
            self.skipTest("unshare is not installed (Debian's package util-linux)")
        return [unshare, "--mount"] + (["--map-root-user"] if os.geteuid() != 0 else [])

    def test_output_to_a_file_system_that_fills(self):
        table = sine_table()
        self.write_table(table)
        disk = os.path.join(self.dir, "disk")
        os.mkdir(disk)
        mount = "mount -t tmpfs -o size=%d tmpfs \"$1\"" % self.DISK_BYTES
        probe = subprocess.run([*self.namespace_command(), "sh", "-c", mount, "sh", disk], capture_output=True,
                               text=True, timeout=TIMEOUT, check=False)
        if probe.returncode != 0:
            self.skipTest("this machine refuses to mount a file system here: " + probe.stderr.strip())
        # The output is copied out of the file system before the namespace,
        # and with it the mount, goes away.
        script = mount + '; shift; "$@" >"$0/out.txt"; status=$?; cp "$0/out.txt" "$0.txt"; exit $status'
        run = self.run_dump(wrapper=[*self.namespace_command(), "sh", "-c", script, disk, disk])
        self.assert_failure(run, "write error: %s" % os.strerror(errno.ENOSPC))
        with open(disk + ".txt", "rb") as written:
            output = written.read()
        self.assertTrue(expected_lines(table).startswith(output), "the file is not a prefix of the correct output")
        # All that fitted, the cut-short write included.
        self.assertEqual(len(output), self.DISK_BYTES)


if __name__ == "__main__":
    EXE = harness.executable_from_command_line(
        "usage: test_sine_table_dump.py [--emulator=WORD]... EXECUTABLE [--line-writers=EXECUTABLE] "
        "[unittest arguments]")
    if len(sys.argv) > 1 and sys.argv[1].startswith("--line-writers="):
        LINE_WRITERS_EXE = os.path.abspath(sys.argv.pop(1).removeprefix("--line-writers="))
    unittest.main()
