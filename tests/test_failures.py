"""Black-box tests of how make_sintab and sine_table_check fail: each
failure said with its true reason, in the tools' "<tool>: <what>: <reason>"
form, with every name escaped so that none can play tricks on a terminal;
no abort when memory runs out; names as long as a shell's ">" makes; and the
manual pages' examples, whose printed output must be what the tools print.

Usage: test_failures.py MAKE_SINTAB SINE_TABLE_CHECK MANUAL... [unittest arguments]
"""

import os
import re
import resource
import subprocess
import sys
import unittest

import harness

MAKE = None
CHECK = None
MANUALS = []
# A name of bytes that a terminal would act on: clear the screen, red, a
# line of its own.
TRICKY = "\x1b[2J\x1b[31mgone\nbin"
TRICKY_SHOWN = "\\x1B[2J\\x1B[31mgone\\x0Abin"
USAGE = ("Usage: sine_table_check [OPTION]... [TABLE]\n"
         "Try 'sine_table_check --help' for more information.\n")


def memory_limit(limit):
    """For preexec_fn: the address space held to limit bytes."""
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


def stdout_closed():
    os.close(1)


class FailureTest(harness.TemporaryDirectoryTest):
    def path(self, *names):
        return os.path.join(self.dir, *names)

    def run_tool(self, exe, args=(), **kwargs):
        return super().run_tool(exe, args, **kwargs)

    def test_each_failure_is_said_truly(self):
        """(what, tool, arguments, how it is run, status, stderr): each row
        fails without its mend."""
        long_name = "a" * 250
        long_plot = "b" * 251 + ".svg"
        harness.ones_table()
        with open(self.path("sintab.bin"), "wb") as table:
            table.write(harness.ones_table())
        with open(self.path("short.bin"), "wb") as table:
            table.write(bytes(400))
        cases = [
            # A temporary name 14 bytes longer than these would be too long.
            ("a name of 250 bytes", MAKE, [long_name], {}, 0, ""),
            ("a plot of 255 bytes", CHECK, ["--plot=" + long_plot], {}, 1, ""),
            ("a table named with control characters", CHECK, [TRICKY], {}, 2,
             "sine_table_check: %s: No such file or directory\n" % TRICKY_SHOWN),
            ("a file named with control characters", MAKE, [os.path.join("missing", TRICKY)], {}, 1,
             "make_sintab: missing/%s: No such file or directory\n" % TRICKY_SHOWN),
            ("an extra operand with control characters", CHECK, ["sintab.bin", TRICKY], {}, 2,
             "sine_table_check: extra operand '%s'\n" % TRICKY_SHOWN + USAGE),
            ("a short table named with control characters", CHECK, ["--list", TRICKY + "-short"], {}, 1,
             "sine_table_check: %s-short: table too short: 100 whole entries, 358428 needed\n" % TRICKY_SHOWN),
            # The table would take descriptor 1, and /dev/stdout name it.
            ("the plot on a closed stdout", CHECK, ["--plot=/dev/stdout", "sintab.bin"],
             {"preexec_fn": stdout_closed}, 2, "sine_table_check: write error: Bad file descriptor\n"),
        ]
        os.symlink("short.bin", self.path(TRICKY + "-short"))
        if not harness.EMULATOR and not os.environ.get("ASAN_OPTIONS"):
            # A sanitizer's run-time wants more address space than this.
            cases.append(("no memory for the table", MAKE, ["--force", "sintab.bin"],
                          {"preexec_fn": memory_limit(8 << 20)}, 1,
                          "make_sintab: sintab.bin: Cannot allocate memory\n"))
        for what, exe, args, how, status, stderr in cases:
            with self.subTest(what):
                run = self.run_tool(exe, args, **how)
                self.assertEqual((run.status, run.stderr), (status, stderr))
        self.assertTrue(os.path.exists(self.path(long_name)))
        self.assertTrue(os.path.exists(self.path(long_plot)))
        self.assertEqual(sorted(name for name in os.listdir(self.dir) if name.startswith(".")), [])

    def test_what_the_user_may_not_do_is_said_truly(self):
        """As a user without privileges: a file that may be written but not
        read is not said to hold something else, and a directory that may
        not be written is named, not the file in it that may."""
        with open(self.path("unreadable.bin"), "wb") as table:
            table.write(harness.ones_table())
        os.chmod(self.path("unreadable.bin"), 0o200)
        os.mkdir(self.path("locked"))
        with open(self.path("locked", "table.bin"), "wb") as table:
            table.write(harness.ones_table())
        os.chmod(self.path("locked", "table.bin"), 0o666)
        os.chmod(self.path("locked"), 0o555)
        run = self.run_unprivileged(MAKE, ["unreadable.bin"])
        self.assertEqual((run.status, run.stderr), (1, "make_sintab: unreadable.bin: Permission denied, so whether it "
                                                       "holds the table cannot be told (--force replaces it)\n"))
        run = self.run_unprivileged(MAKE, ["--force", os.path.join("locked", "table.bin")])
        self.assertEqual((run.status, run.stderr), (1, "make_sintab: locked: Permission denied\n"))


def transcripts(manual):
    """The examples of a manual page that are transcripts: blocks of lines
    between .nf and .fi with commands after "$ ", each followed by what it
    prints, after the setup that a comment ('.\\" example setup: ...') before
    the block gives. As (setup, [(command, expected lines)])."""
    with open(manual, encoding="utf-8") as f:
        lines = f.read().split("\n")
    text = "\n".join(lines)
    section = text[text.index(".SH EXAMPLES"):text.index(".SH SEE ALSO")].split("\n")
    found = []
    setup = None
    block = None
    for line in section:
        if line.startswith('.\\" example setup: '):
            setup = unroff(line.split(": ", 1)[1])
        elif line == ".nf":
            block = []
        elif line == ".fi":
            if block and any(command for command, _ in block):
                found.append((setup, block))
            block = None
            setup = None
        elif block is not None:
            if line.startswith("$ "):
                block.append((unroff(line[2:]), []))
            elif block:
                block[-1][1].append(unroff(line))
    return found


def unroff(line):
    """A line of roff as it reads: its escapes undone."""
    for escape, char in (("\\-", "-"), ("\\(ha", "^"), ("\\(rs", "\\"), ("\\(mu", "*"), ("\\&", ""), ("\\e", "\\")):
        line = line.replace(escape, char)
    return line


def matches(expected, printed):
    """Whether printed reads as the expected lines, lines broken anywhere
    for the page, "..." standing for lines left out."""
    pattern = r"\s*".join(r"(?:.|\n)*" if word == "..." else re.escape(word)
                          for line in expected for word in line.split())
    return re.fullmatch(r"\s*" + pattern + r"\s*", printed) is not None


class ManualExampleTest(harness.TemporaryDirectoryTest):
    def test_the_manuals_transcripts_are_what_the_tools_print(self):
        tools = os.path.dirname(CHECK)
        env = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""))
        ran = 0
        for manual in MANUALS:
            for setup, block in transcripts(manual):
                for name in os.listdir(self.dir):
                    os.remove(os.path.join(self.dir, name))
                if setup:
                    subprocess.run(setup, shell=True, cwd=self.dir, env=env, check=True, timeout=harness.TIMEOUT)
                for command, expected in block:
                    with self.subTest(manual=os.path.basename(manual), command=command):
                        run = subprocess.run(command, shell=True, cwd=self.dir, env=env, capture_output=True,
                                             text=True, timeout=harness.TIMEOUT, check=False)
                        self.assertTrue(matches(expected, run.stdout), (expected, run.stdout))
                        ran += 1
        self.assertGreater(ran, 0, "no manual has a transcript")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__.split("\n\n")[-1].rstrip())
    MAKE = os.path.abspath(sys.argv.pop(1))
    CHECK = os.path.abspath(sys.argv.pop(1))
    while len(sys.argv) > 1 and sys.argv[1].endswith(".1"):
        MANUALS.append(os.path.abspath(sys.argv.pop(1)))
    unittest.main()
