"""Black-box tests of make_sintab: each command line, the status it gives and
the files it makes, the tables' entries against Python's sines, and how a
table replaces the file at its path.

Usage: test_make_sintab.py [--emulator=WORD]... EXECUTABLE [unittest arguments]
"""

import errno
import math
import os
import re
import resource
import signal
import struct
import unittest

import harness
from harness import ANGLES, SWEEP_LENGTH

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
        for option in [b"--nominal", b"--help", b"--version"]:
            self.assertIn(option, run.stdout)

    def test_a_table_replaces_the_file_whole(self):
        path = os.path.join(self.dir, "sintab.bin")
        with open(path, "wb") as f:
            f.write(b"old table")
        os.chmod(path, 0o600)
        os.symlink("sintab.bin", os.path.join(self.dir, "link.bin"))
        run = self.run_make("link.bin")
        self.assertEqual((run.status, run.stderr), (0, ""))
        # The link is kept and the file it names replaced, with the mode of
        # a new file.
        self.assertTrue(os.path.islink(os.path.join(self.dir, "link.bin")))
        self.assertTrue(close_to_the_sines(self.read("sintab.bin"), ANGLES))
        umask = os.umask(0)
        os.umask(umask)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o666 & ~umask)
        self.assertEqual(self.files(), ["link.bin", "sintab.bin"])

    def test_a_failed_write_leaves_the_old_file(self):
        path = os.path.join(self.dir, "sintab.bin")
        with open(path, "wb") as f:
            f.write(b"old table")

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (100000, resource.RLIM_INFINITY))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        run = self.run_make(preexec_fn=small_files)
        self.assertEqual(run.status, 1)
        self.assertEqual(run.stderr, "make_sintab: sintab.bin: %s\n" % os.strerror(errno.EFBIG))
        self.assertEqual(self.read("sintab.bin"), b"old table")
        self.assertEqual(self.files(), ["sintab.bin"])

    def test_a_file_that_is_not_regular_is_written_in_place(self):
        # /dev/stdout is the pipe to this test: it stays what it is and gets
        # the table.
        run = self.run_make("/dev/stdout")
        self.assertEqual((run.status, run.stderr), (0, ""))
        self.assertTrue(close_to_the_sines(run.stdout, ANGLES))
        self.assertEqual(len(run.stdout), 4 * SWEEP_LENGTH)


if __name__ == "__main__":
    EXE = harness.executable_from_command_line(
        "usage: test_make_sintab.py [--emulator=WORD]... EXECUTABLE [unittest arguments]")
    unittest.main()
