"""Black-box tests of make_sintab: each command line, the status it gives and
the files it makes, the tables' entries against Python's sines, and when it
replaces a file that exists.

Usage: test_make_sintab.py [--emulator=WORD]... EXECUTABLE [unittest arguments]
"""

import errno
import math
import os
import pty
import re
import resource
import struct
import subprocess
import unittest

import harness
from harness import ANGLES

EXE = None
NOMINAL_LENGTH = 360000
USAGE = ("Usage: make_sintab [OPTION]... [FILE]\n"
         "Try 'make_sintab --help' for more information.\n")


def close_to_the_sines(data, angles):
    """Whether the table holds one entry per angle, each within an ulp of
    the angle's sine in degrees (and within 1e-15 of a sine of 0, which
    radians in a double miss by that)."""
    if len(data) != 4 * len(angles):
        return False
    entries = struct.unpack("<%df" % len(angles), data)
    return all(abs(entry - math.sin(math.radians(angle))) <= max(abs(entry) * 2 ** -23, 1e-15)
               for entry, angle in zip(entries, angles))


NOMINAL_ANGLES = [k * 0.001 for k in range(NOMINAL_LENGTH)]


class MakeSintabTest(harness.TemporaryDirectoryTest):
    def run_make(self, *args, **kwargs):
        return self.run_tool(EXE, args, **kwargs)

    def files(self):
        return sorted(os.listdir(self.dir))

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def test_command_lines(self):
        # (arguments, status, the file made and its angles or None, the start
        # of stdout, stderr as a pattern)
        cases = [
            ([], 0, ("sintab.bin", ANGLES), b"", ""),
            (["out.bin"], 0, ("out.bin", ANGLES), b"", ""),
            (["--nominal"], 0, ("sintab.bin", NOMINAL_ANGLES), b"", ""),
            (["n.bin", "--nominal"], 0, ("n.bin", NOMINAL_ANGLES), b"", ""),
            (["--", "--nominal"], 0, ("--nominal", ANGLES), b"", ""),
            (["--help"], 0, None, b"Usage: make_sintab [OPTION]... [FILE]\n", ""),
            (["--version"], 0, None, b"make_sintab (sine-table-dump) ", ""),
            (["--bogus"], 2, None, b"", r"make_sintab: .*bogus.*\n" + re.escape(USAGE)),
            (["--nominal=yes"], 2, None, b"", r"make_sintab: .*nominal.*\n" + re.escape(USAGE)),
            (["-n"], 2, None, b"", r"make_sintab: .*n.*\n" + re.escape(USAGE)),
            (["a.bin", "b.bin"], 2, None, b"", re.escape("make_sintab: extra operand 'b.bin'\n" + USAGE)),
            (["missing/x.bin"], 1, None, b"",
             re.escape("make_sintab: missing/x.bin: %s\n" % os.strerror(errno.ENOENT))),
        ]
        for args, status, made, stdout, stderr in cases:
            with self.subTest(args=args):
                run = self.run_make(*args)
                self.assertEqual(run.status, status, run.stderr)
                self.assertTrue(run.stdout.startswith(stdout), run.stdout[:80])
                self.assertRegex(run.stderr, "^%s$" % stderr if stderr else "^$")
                self.assertEqual(self.files(), [made[0]] if made else [])
                if made:
                    self.assertTrue(close_to_the_sines(self.read(made[0]), made[1]), made[0])
                    os.remove(os.path.join(self.dir, made[0]))

    def test_the_help_names_every_option(self):
        run = self.run_make("--help")
        for option in [b"--force", b"--nominal", b"--help", b"--version"]:
            self.assertIn(option, run.stdout)

    def test_an_existing_file_is_replaced_only_with_force(self):
        # (what the path holds, the arguments, the status, stderr, whether
        # the file then holds the table)
        table = b"".join(struct.pack("<f", math.sin(math.radians(a))) for a in ANGLES)
        refused = "make_sintab: sintab.bin: File exists (--force replaces it)\n"
        cases = [
            (b"a maker's table", [], 1, refused, False),
            (b"", [], 1, refused, False),
            (table[:-4], [], 1, refused, False),
            (b"a maker's table", ["--force"], 0, "", True),
            (b"a maker's table", ["-f"], 0, "", True),
            (b"a maker's table", ["sintab.bin", "-f"], 0, "", True),
        ]
        for held, args, status, stderr, replaced in cases:
            with self.subTest(held=held[:20], args=args):
                with open(os.path.join(self.dir, "sintab.bin"), "wb") as f:
                    f.write(held)
                run = self.run_make(*args)
                self.assertEqual((run.status, run.stderr), (status, stderr))
                data = self.read("sintab.bin")
                self.assertEqual(close_to_the_sines(data, ANGLES), replaced)
                if not replaced:
                    self.assertEqual(data, held)
                self.assertEqual(self.files(), ["sintab.bin"])

    def test_a_file_that_holds_the_table_is_left_as_it_is(self):
        # Making the sample twice is no error, and the second time writes
        # nothing: the file keeps its inode and its time.
        self.assertEqual(self.run_make().status, 0)
        path = os.path.join(self.dir, "sintab.bin")
        os.utime(path, (1, 1))
        before = os.stat(path)
        for args in [[], ["--force"]]:
            with self.subTest(args=args):
                run = self.run_make(*args)
                self.assertEqual((run.status, run.stderr), (0, ""))
                after = os.stat(path)
                self.assertEqual((after.st_ino, after.st_mtime), (before.st_ino, before.st_mtime))
        # The nominal table is another table.
        run = self.run_make("--nominal")
        self.assertEqual(run.status, 1)

    def test_standard_output(self):
        # "-" and /dev/stdout, a pipe here, get the table as it is.
        for args in [["-"], ["/dev/stdout"], ["--nominal", "-"]]:
            with self.subTest(args=args):
                run = self.run_make(*args)
                self.assertEqual((run.status, run.stderr), (0, ""))
                self.assertTrue(close_to_the_sines(run.stdout, NOMINAL_ANGLES if "--nominal" in args else ANGLES))
                self.assertEqual(self.files(), [])

    def test_a_header_takes_no_memory(self):
        # A gigabyte of header, under a limit of a quarter of that on the
        # address space: written a block at a time, never built whole.
        if harness.EMULATOR:
            self.skipTest("the emulator takes more address space than the limit would leave")
        with open(EXE, "rb") as exe:
            if b"__asan_init" in exe.read():
                self.skipTest("AddressSanitizer reserves more address space than the limit would leave")

        def quarter_gibibyte():
            resource.setrlimit(resource.RLIMIT_AS, (1 << 28, 1 << 28))

        run = self.run_make("--angles=turn=4", "--header=1000000000", "-", stdout=subprocess.DEVNULL,
                            preexec_fn=quarter_gibibyte)
        self.assertEqual((run.status, run.stderr), (0, ""))

    def test_a_terminal_is_refused(self):
        controller, terminal = pty.openpty()
        try:
            run = self.run_make("-", stdout=terminal)
        finally:
            os.close(terminal)
            os.close(controller)
        self.assertEqual(run.status, 1)
        self.assertEqual(run.stderr, "make_sintab: standard output: is a terminal, and the table is binary\n")


if __name__ == "__main__":
    EXE = harness.executable_from_command_line(
        "usage: test_make_sintab.py [--emulator=WORD]... EXECUTABLE [unittest arguments]")
    unittest.main()
