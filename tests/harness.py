"""What the black-box tests share: running a built executable (through the
emulator of a cross build), a temporary directory per test, tables and the
oracles of the sweep and of printf's "%f", computed here in Python and
independent of the tools' own code.

The oracle of the sweep recomputes it with binary32 rounding (struct
round-trips a Python float through single precision); "%f" is Python's own,
which is exact and independent of the C library; only the spelling of a
negative NaN ("-nan") is glibc's and is added by hand.
"""

import errno
import functools
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

# The words of the command that runs the target's executables on this host
# (qemu-s390x -L /usr/s390x-linux-gnu, say), empty for a native build.
EMULATOR = []
SWEEP_LENGTH = 358428
TABLE_BYTES = 4 * SWEEP_LENGTH
# The tools read their table in blocks of this size.
BLOCK_BYTES = 65536
# A guard against a hang, not a speed limit: every run here takes well under
# a second.
TIMEOUT = 120


def split_command_line(argv):
    """Takes the leading --emulator=WORD arguments of argv (after the program
    name) and the positional argument after them out of argv, sets EMULATOR
    from the former and returns the latter, or None if there is none."""
    while len(argv) > 1 and argv[1].startswith("--emulator="):
        EMULATOR.append(argv.pop(1).removeprefix("--emulator="))
    return argv.pop(1) if len(argv) > 1 else None


def executable_from_command_line(usage):
    """The executable that the command line names after the --emulator
    words, as an absolute path, taken out of sys.argv; exits with usage if
    there is none."""
    exe = split_command_line(sys.argv)
    if exe is None:
        sys.exit(usage)
    return os.path.abspath(exe)


def tool_command(exe):
    """The command that runs a target executable on this host."""
    return [*EMULATOR, exe]


def to_binary32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def bits_of(x):
    """The binary32 bit pattern of x, which must be a binary32 value."""
    return struct.unpack("<I", struct.pack("<f", x))[0]


def value_of(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def sweep_angles():
    """The angles of the sweep: a binary32 angle, advanced by the binary64
    0.001 and rounded back to binary32 after every step, while below 360."""
    angles = []
    i = 0.0
    while i < 360.0:
        angles.append(i)
        i = to_binary32(i + 0.001)
    return angles


ANGLES = sweep_angles()
ANGLE_TEXTS = ["%f" % a for a in ANGLES]


def c_fixed(bits):
    """What printf("%f") prints for the binary32 value with these bits."""
    x = value_of(bits)
    if math.isnan(x):
        return "-nan" if bits >> 31 else "nan"
    return "%f" % x


def entries(table):
    """The whole little-endian entries of a table, as bit patterns."""
    return struct.unpack("<%dI" % (len(table) // 4), table[: len(table) // 4 * 4])


def table_of(bit_patterns):
    return struct.pack("<%dI" % len(bit_patterns), *bit_patterns)


ONE = 0x3F800000


def ones_table():
    return table_of([ONE] * SWEEP_LENGTH)


def random_table(seed):
    """Entries of every kind: random bit patterns, with some specials and
    values near the rounding boundaries mixed in."""
    rng = random.Random(seed)
    specials = [0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000,
                0x7F800001, 0x7F7FFFFF, 0xFF7FFFFF, 0x00000001, 0x80000001, 0x3C000000]
    patterns = []
    for _ in range(SWEEP_LENGTH):
        pick = rng.random()
        if pick < 0.05:
            patterns.append(rng.choice(specials))
        elif pick < 0.5:
            patterns.append(rng.getrandbits(32))
        else:
            # Mostly values of sine-like magnitude, where most lines fall.
            patterns.append(bits_of(to_binary32(rng.uniform(-1.0, 1.0))))
    return table_of(patterns)


def numpy_python():
    """An interpreter that imports numpy, an oracle of several tests: this
    one, or Debian's (python3-numpy), or none."""
    for python in [sys.executable, "/usr/bin/python3"]:
        if os.access(python, os.X_OK) and subprocess.run([python, "-c", "import numpy"],
                                                         capture_output=True).returncode == 0:
            return python
    return None


class Run:
    """A finished run: its exit status, stdout as bytes and stderr as text."""

    def __init__(self, completed):
        self.status = completed.returncode
        self.stdout = completed.stdout
        self.stderr = completed.stderr.decode()


class TemporaryDirectoryTest(unittest.TestCase):
    """Each test gets a fresh directory of its own, self.dir."""

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="sine_table_test_")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def run_tool(self, exe, args=(), wrapper=(), **kwargs):
        """Runs a target executable in the test's directory, under the
        wrapper command if there is one, with stdin empty unless input is
        given, and returns the Run."""
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("timeout", TIMEOUT)
        if "input" not in kwargs:
            kwargs.setdefault("stdin", subprocess.DEVNULL)
        completed = subprocess.run([*wrapper, *tool_command(exe), *args], cwd=kwargs.pop("cwd", self.dir),
                                   stderr=subprocess.PIPE, check=False, **kwargs)
        return Run(completed)

    def run_unprivileged(self, exe, args=(), **kwargs):
        """Runs a target executable in the test's directory as a user
        without privileges, for whom a file without read permission is
        unreadable. As root, that is user and group 65534 (nobody), running
        a copy of the executable in the test's directory: the build may be
        where that user cannot reach it (under a home directory of mode 700,
        say). Skips the test where the machine has no such user."""
        if os.geteuid() != 0:
            return self.run_tool(exe, args, **kwargs)
        os.chmod(self.dir, 0o755)
        copy = os.path.join(self.dir, os.path.basename(exe))
        shutil.copy2(exe, copy)
        try:
            return self.run_tool(copy, args, user=65534, group=65534, extra_groups=[], **kwargs)
        except OSError as error:
            # Only the change of user may fail: a directory it cannot reach
            # is an error of the test.
            if error.errno not in (errno.EPERM, errno.EINVAL) or error.filename is not None:
                raise
            self.skipTest("this machine has no unprivileged user to run a process as: %s" % error)


STRACE = shutil.which("strace")
# Set to 1 (CI does) to make the fault-injection tests fail, not skip, on a
# host where they cannot trace.
FAULT_TESTS_REQUIRED = os.environ.get("SINE_TABLE_DUMP_REQUIRE_FAULT_TESTS") == "1"


@functools.lru_cache(maxsize=None)
def why_strace_cannot_run():
    """None if strace can trace a process here, else the reason."""
    if STRACE is None:
        return "strace is not installed (Debian's package strace)"
    probe = subprocess.run([STRACE, "-o", os.devnull, "true"], capture_output=True, text=True, timeout=TIMEOUT,
                           check=False)
    if probe.returncode != 0:
        return "this host forbids tracing: " + (probe.stderr.strip().splitlines() or ["strace failed"])[0]
    return None


class StraceTest(unittest.TestCase):
    """Tests that fail a tool's system calls through strace's fault
    injection: skipped where strace cannot trace, unless
    SINE_TABLE_DUMP_REQUIRE_FAULT_TESTS=1 requires them."""

    def setUp(self):
        reason = why_strace_cannot_run()
        if reason and FAULT_TESTS_REQUIRED:
            self.fail(reason + ", and SINE_TABLE_DUMP_REQUIRE_FAULT_TESTS=1 requires these tests")
        if reason:
            self.skipTest(reason)
        super().setUp()
