"""Black-box tests of how make_sintab and sine_table_check's --plot write a
file, as a user runs them: what a shell's ">" would refuse is refused, a
replaced file keeps its mode and owner, links are followed, and no signal
that ends a run leaves its temporary file behind.

Usage: test_file_replacement.py [--emulator=WORD]... MAKE_SINTAB [--check=SINE_TABLE_CHECK] [unittest arguments]

Each test runs every tool it is given: make_sintab, and the checker where
the build has it.
"""

import errno
import os
import resource
import signal
import subprocess
import sys
import time
import unittest

import harness
from harness import TABLE_BYTES

TOOLS = []


class Tool:
    """A tool that writes a file: the arguments that make it write path,
    its status when it has written it, its status when it cannot, and
    whether bytes are what it writes."""

    def __init__(self, name, exe, writes, written_statuses, failed_status, looks_made):
        self.name, self.exe, self.writes = name, exe, writes
        self.written_statuses, self.failed_status, self.looks_made = written_statuses, failed_status, looks_made

    def __repr__(self):
        return self.name


def make_sintab(exe):
    return Tool("make_sintab", exe, lambda path: ["--force", path], (0,), 1,
                lambda data: len(data) == TABLE_BYTES)


def sine_table_check(exe):
    # The table in each test's directory is all ones: every entry is beyond
    # the tolerance, and the check ends with status 1.
    return Tool("sine_table_check", exe, lambda path: ["--plot=" + path], (1,), 2,
                lambda data: data.startswith(b"<?xml") and data.rstrip().endswith(b"</svg>"))


class ReplacementCase(harness.TemporaryDirectoryTest):
    def setUp(self):
        super().setUp()
        with open(self.path("sintab.bin"), "wb") as table:
            table.write(harness.ones_table())
        os.chmod(self.path("sintab.bin"), 0o644)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def files(self, *directory):
        """The names in the test's directory, or in one below it."""
        return sorted(os.listdir(self.path(*directory)))

    def read(self, *names):
        with open(self.path(*names), "rb") as f:
            return f.read()

    def make_old_file(self, *names, mode=0o644):
        with open(self.path(*names), "wb") as f:
            f.write(b"old file")
        os.chmod(self.path(*names), mode)

    def run_writing(self, tool, target, **kwargs):
        return self.run_tool(tool.exe, tool.writes(target), **kwargs)

    def assert_written(self, tool, run, *names):
        self.assertIn(run.status, tool.written_statuses, run.stderr)
        self.assertNotIn(": ", run.stderr)
        self.assertTrue(tool.looks_made(self.read(*names)), names)

    def assert_refused(self, tool, run, target, error):
        self.assertEqual(run.status, tool.failed_status, run.stderr)
        self.assertEqual(run.stderr, "%s: %s: %s\n" % (tool.name, target, os.strerror(error)))


class ReplacementTest(ReplacementCase):
    def test_a_replaced_file_keeps_its_mode_and_a_new_one_gets_the_umask(self):
        # (the old file's mode or None for no file, the umask, the mode after)
        cases = [
            (None, 0o022, 0o644),
            (None, 0o077, 0o600),
            (0o600, 0o022, 0o600),
            (0o640, 0o077, 0o640),
            (0o604, 0o000, 0o604),
        ]
        if os.geteuid() == 0:
            # Root may write a file that no one may, as ">" does.
            cases.append((0o444, 0o022, 0o444))
        for tool in TOOLS:
            for old_mode, umask, mode in cases:
                with self.subTest(tool=tool, old_mode=old_mode and oct(old_mode), umask=oct(umask)):
                    if old_mode is not None:
                        self.make_old_file("out", mode=old_mode)
                    run = self.run_writing(tool, "out", preexec_fn=lambda mask=umask: os.umask(mask))
                    self.assert_written(tool, run, "out")
                    self.assertEqual(oct(os.stat(self.path("out")).st_mode & 0o7777), oct(mode))
                    self.assertEqual(self.files(), ["out", "sintab.bin"])
                    os.remove(self.path("out"))

    @unittest.skipUnless(os.geteuid() == 0, "only root may give a file to another user")
    def test_a_replaced_file_keeps_its_owner_and_group(self):
        for tool in TOOLS:
            with self.subTest(tool=tool):
                self.make_old_file("out", mode=0o664)
                os.chown(self.path("out"), 65534, 65534)
                run = self.run_writing(tool, "out")
                self.assert_written(tool, run, "out")
                status = os.stat(self.path("out"))
                self.assertEqual((status.st_uid, status.st_gid, status.st_mode & 0o7777), (65534, 65534, 0o664))

    def test_links_are_followed_and_kept(self):
        os.mkdir(self.path("a"))
        os.mkdir(self.path("b"))
        # (the links to make, each a name and its text, the path the tool is
        # given, the file that is written, whether it exists beforehand)
        cases = [
            ([("link", "old")], "link", ["old"], True),
            ([("link", "a/new")], "link", ["a", "new"], False),
            # A link's text is read from the link's own directory.
            ([("a/link", "../b/hop"), ("b/hop", "new")], "a/link", ["b", "new"], False),
            ([("link", self.path("b", "new"))], "link", ["b", "new"], False),
        ]
        for tool in TOOLS:
            for links, given, written, exists in cases:
                with self.subTest(tool=tool, links=links):
                    if exists:
                        self.make_old_file(*written)
                    for name, text in links:
                        os.symlink(text, self.path(name))
                    run = self.run_writing(tool, given)
                    self.assert_written(tool, run, *written)
                    for name, text in links:
                        self.assertEqual(os.readlink(self.path(name)), text)
                        os.remove(self.path(name))
                    os.remove(self.path(*written))
                    self.assertEqual([self.files(), self.files("a"), self.files("b")],
                                     [["a", "b", "sintab.bin"], [], []])

    def test_what_cannot_be_written_is_refused(self):
        os.mkdir(self.path("d"))
        os.symlink("d", self.path("to-d"))
        os.symlink("loop", self.path("loop"))
        cases = [
            ("d", errno.EISDIR),
            ("to-d", errno.EISDIR),
            ("loop", errno.ELOOP),
            ("missing/out", errno.ENOENT),
        ]
        for tool in TOOLS:
            for target, error in cases:
                with self.subTest(tool=tool, target=target):
                    run = self.run_writing(tool, target)
                    self.assert_refused(tool, run, target, error)
                    self.assertEqual(self.files(), ["d", "loop", "sintab.bin", "to-d"])
                    self.assertEqual(self.files("d"), [])

    def test_a_file_the_user_may_not_write_is_refused(self):
        # As a user without privileges, on root's files: one that only root
        # may write, in a directory that anyone may write (where a rename
        # could replace it), and one that no one may write, in root's own.
        cases = [(0o777, 0o644), (0o755, 0o440)]
        if os.geteuid() != 0:
            self.skipTest("needs root, to run as another user on root's files")
        for tool in TOOLS:
            for directory_mode, mode in cases:
                with self.subTest(tool=tool, directory=oct(directory_mode), mode=oct(mode)):
                    os.mkdir(self.path("d"))
                    os.chmod(self.path("d"), directory_mode)
                    self.make_old_file("d", "out", mode=mode)
                    run = self.run_unprivileged(tool.exe, tool.writes("d/out"))
                    self.assert_refused(tool, run, "d/out", errno.EACCES)
                    self.assertEqual(self.read("d", "out"), b"old file")
                    status = os.stat(self.path("d", "out"))
                    self.assertEqual((status.st_uid, status.st_mode & 0o7777), (0, mode))
                    self.assertEqual(self.files("d"), ["out"])
                    os.remove(self.path("d", "out"))
                    os.rmdir(self.path("d"))

    def test_a_file_too_large_for_the_limit_fails_and_the_old_one_stays(self):
        # As "ulimit -f" leaves it: SIGXFSZ at its default, which would end
        # the tool, unless it ignores the signal itself.
        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (20 << 10, resource.RLIM_INFINITY))

        for tool in TOOLS:
            with self.subTest(tool=tool):
                self.make_old_file("out")
                run = self.run_writing(tool, "out", preexec_fn=small_files)
                self.assert_refused(tool, run, "out", errno.EFBIG)
                self.assertEqual(self.read("out"), b"old file")
                self.assertEqual(self.files(), ["out", "sintab.bin"])


# The signals that end a run by default and that a program may catch.
ENDING_SIGNALS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGPIPE, signal.SIGALRM,
                  signal.SIGUSR1, signal.SIGUSR2, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU]


class SignalTest(harness.StraceTest, ReplacementCase):
    """A signal arrives while the new file is being written: strace holds
    the tool in its sync of the new file, which the signal then follows."""

    def start_held(self, tool, preexec_fn=None):
        """Starts the tool writing "out" under strace, which holds its sync
        for a while, and returns the process and the tool's own pid, once
        its temporary file is there."""
        strace = [harness.STRACE, "-qq", "-o", os.devnull, "-e", "trace=fsync",
                  "-e", "inject=fsync:delay_enter=300000"]
        process = subprocess.Popen([*strace, *harness.tool_command(tool.exe), *tool.writes("out")], cwd=self.dir,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   preexec_fn=preexec_fn)
        deadline = time.monotonic() + harness.TIMEOUT
        while not any(name.startswith(".out.") for name in self.files()):
            self.assertIsNone(process.poll(), "the tool ended before it made its temporary file")
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.002)
        with open("/proc/%d/task/%d/children" % (process.pid, process.pid), encoding="ascii") as children:
            return process, int(children.read().split()[0])

    def test_each_ending_signal_removes_the_temporary_file(self):
        for tool in TOOLS:
            for signal_number in ENDING_SIGNALS:
                with self.subTest(tool=tool, signal=signal.Signals(signal_number).name):
                    self.make_old_file("out")
                    process, pid = self.start_held(tool)
                    os.kill(pid, signal_number)
                    _, stderr = process.communicate(timeout=harness.TIMEOUT)
                    # strace ends with the signal that ended the tool.
                    self.assertEqual(process.returncode, -signal_number, stderr)
                    self.assertEqual(self.read("out"), b"old file")
                    self.assertEqual(self.files(), ["out", "sintab.bin"])

    def test_an_ignored_signal_stays_ignored(self):
        for tool in TOOLS:
            with self.subTest(tool=tool):
                self.make_old_file("out")
                process, pid = self.start_held(tool, lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
                os.kill(pid, signal.SIGHUP)
                _, stderr = process.communicate(timeout=harness.TIMEOUT)
                self.assertIn(process.returncode, tool.written_statuses, stderr)
                self.assertTrue(tool.looks_made(self.read("out")))
                self.assertEqual(self.files(), ["out", "sintab.bin"])


if __name__ == "__main__":
    MAKE = harness.executable_from_command_line(
        "usage: test_file_replacement.py [--emulator=WORD]... MAKE_SINTAB [--check=SINE_TABLE_CHECK] "
        "[unittest arguments]")
    TOOLS.append(make_sintab(MAKE))
    if len(sys.argv) > 1 and sys.argv[1].startswith("--check="):
        TOOLS.append(sine_table_check(os.path.abspath(sys.argv.pop(1).removeprefix("--check="))))
    unittest.main()
