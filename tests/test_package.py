"""Tests of what gets installed: `cmake --install` into a fresh prefix, and the
Debian package that cpack builds, extracted with dpkg-deb and run.

Usage: test_package.py [--emulator=WORD]... BUILD_DIR --tools=NAME,... [unittest arguments]

The --emulator words make up the command that runs the build's executables
on this host, when they are built for another target; --tools names the
tools that the build made (the checker is left out without MPFR).
"""

import glob
import gzip
import os
import re
import subprocess
import sys
import unittest

import harness
import test_sine_table_dump as dump

BUILD_DIR = None
TOOLS = []
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The tools with options, whose bash completion is installed.
COMPLETED = ("sine_table_check", "make_sintab")


def files_below(root):
    return sorted(os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names)


class InstalledTool(harness.TemporaryDirectoryTest):
    def assert_tools_work(self, bin_dir):
        """The tools in bin_dir run: the dump prints a table and the one
        make_sintab writes, the checker finds the one correctly rounded entry
        of a table of zeros (+0 at 0 degrees)."""
        table = harness.random_table(11)
        work = os.path.join(self.dir, "work")
        os.mkdir(work)
        with open(os.path.join(work, "sintab.bin"), "wb") as f:
            f.write(table)
        run = self.run_tool(os.path.join(bin_dir, "sine_table_dump"), cwd=work)
        self.assertEqual(run.stderr, "")
        self.assertEqual(run.status, 0)
        self.assertEqual(run.stdout, dump.expected_lines(table))
        if "make_sintab" in TOOLS:
            made = self.run_tool(os.path.join(bin_dir, "make_sintab"), ["--force"], cwd=work)
            self.assertEqual((made.status, made.stderr), (0, ""))
            with open(os.path.join(work, "sintab.bin"), "rb") as f:
                self.assertEqual(len(f.read()), harness.TABLE_BYTES)
        if "sine_table_check" in TOOLS:
            with open(os.path.join(work, "sintab.bin"), "wb") as f:
                f.write(bytes(harness.TABLE_BYTES))
            run = self.run_tool(os.path.join(bin_dir, "sine_table_check"), cwd=work)
            self.assertEqual((run.status, run.stderr), (1, ""))
            self.assertEqual(run.stdout.decode().splitlines()[:2], [
                "table: sintab.bin, 358428 entries, against the angles of the sweep",
                "correctly rounded: 1 of 358428"])

    @staticmethod
    def expected_files(bin_dir, man_dir, completion_dir, page_suffix=""):
        return sorted([bin_dir + tool for tool in TOOLS] + [man_dir + tool + ".1" + page_suffix for tool in TOOLS] +
                      [completion_dir + tool for tool in TOOLS if tool in COMPLETED])

    def assert_completions(self, completion_dir):
        """Each completion completes its tool's long options, which bash
        completion's _longopt reads from the tool's --help."""
        for tool in TOOLS:
            if tool in COMPLETED:
                with open(os.path.join(completion_dir, tool), encoding="utf-8") as completion:
                    self.assertIn("complete -F _longopt %s\n" % tool, completion.read())

    def assert_manual_pages(self, man_dir, read):
        for tool in TOOLS:
            self.assertTrue(read(os.path.join(man_dir, tool + ".1")).startswith(".TH %s 1" % tool.upper()), tool)


class InstallTest(InstalledTool):
    def test_install_puts_the_tool_and_its_manual_under_the_prefix(self):
        prefix = os.path.join(self.dir, "prefix")
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix],
                       check=True, capture_output=True, timeout=harness.TIMEOUT)
        self.assertEqual(files_below(prefix), self.expected_files("bin/", "share/man/man1/",
                                                                  "share/bash-completion/completions/"))
        self.assert_completions(os.path.join(prefix, "share/bash-completion/completions"))

        def read(path):
            with open(path, encoding="utf-8") as page:
                return page.read()

        self.assert_manual_pages(os.path.join(prefix, "share/man/man1"), read)
        self.assert_tools_work(os.path.join(prefix, "bin"))


class DebianPackageTest(InstalledTool):
    def package(self):
        packages = glob.glob(os.path.join(BUILD_DIR, "sine-table-dump_*.deb"))
        self.assertEqual(len(packages), 1, "exactly one .deb in %s (run cpack first)" % BUILD_DIR)
        return packages[0]

    def assert_copyright_is_the_licence(self, copyright_text):
        """The machine-readable copyright file carries the licence's notice
        and its whole permission text."""
        with open(os.path.join(SOURCE_DIR, "LICENSE"), encoding="utf-8") as licence:
            notice, text = licence.read().split("\n\n", 2)[1:]
        header, files = copyright_text.split("\n\n")
        self.assertTrue(header.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
        fields, licence_text = files.split("\nLicense: Expat\n")
        self.assertEqual(fields, "Files: *\nCopyright: " + notice.removeprefix("Copyright (c) "))
        self.assertEqual(licence_text.splitlines(), [" " + line if line else " ." for line in text.splitlines()])

    def test_package_contents_and_control_fields(self):
        deb = self.package()
        root = os.path.join(self.dir, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True, timeout=harness.TIMEOUT)
        docs = "usr/share/doc/sine-table-dump/"
        self.assertEqual(files_below(root), sorted(
            self.expected_files("usr/bin/", "usr/share/man/man1/", "usr/share/bash-completion/completions/", ".gz") +
            [docs + "changelog.gz", docs + "copyright"]))
        self.assert_completions(os.path.join(root, "usr/share/bash-completion/completions"))

        def read(path):
            with gzip.open(path + ".gz", "rt") as page:
                return page.read()

        self.assert_manual_pages(os.path.join(root, "usr/share/man/man1"), read)

        def field(name):
            return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True,
                                  text=True, timeout=harness.TIMEOUT).stdout.strip()

        self.assertIn("libc6", field("Depends"))
        if "sine_table_check" in TOOLS:
            self.assertIn("libmpfr6", field("Depends"))
        with gzip.open(os.path.join(root, docs + "changelog.gz"), "rt") as changelog:
            self.assertEqual(changelog.readline().split()[:2], ["sine-table-dump", "(%s)" % field("Version")])
        with open(os.path.join(root, docs + "copyright"), encoding="utf-8") as copyright_file:
            self.assert_copyright_is_the_licence(copyright_file.read())
        self.assertEqual(field("Package"), "sine-table-dump")
        self.assertRegex(field("Version"), r"^\d+\.\d+\.\d+$")
        self.assertIn("@", field("Maintainer"))
        self.assertTrue(field("Description"))
        self.assert_tools_work(os.path.join(root, "usr/bin"))
        self.assert_dump_links_libc_alone(os.path.join(root, "usr/bin/sine_table_dump"))

    def assert_dump_links_libc_alone(self, dump):
        """The packaged dump needs the C library and nothing else: each other
        library costs every run its loading, and the C++ runtime a tenth of
        the dump's time."""
        dynamic = subprocess.run(["readelf", "--dynamic", dump], check=True, capture_output=True, text=True,
                                 timeout=harness.TIMEOUT).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", dynamic)
        self.assertEqual([name for name in needed if not name.startswith(("libc.so", "ld-linux"))], [], dynamic)


if __name__ == "__main__":
    BUILD_DIR = harness.split_command_line(sys.argv)
    if BUILD_DIR is None or len(sys.argv) < 2 or not sys.argv[1].startswith("--tools="):
        sys.exit("usage: test_package.py [--emulator=WORD]... BUILD_DIR --tools=NAME,... [unittest arguments]")
    TOOLS = sys.argv.pop(1).removeprefix("--tools=").split(",")
    BUILD_DIR = os.path.abspath(BUILD_DIR)
    unittest.main()
