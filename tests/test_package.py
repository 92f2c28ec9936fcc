"""Tests of what gets installed: `cmake --install` into a fresh prefix, and the
Debian package that cpack builds, extracted with dpkg-deb and run.

Usage: test_package.py [--emulator=WORD]... BUILD_DIR [unittest arguments]

The --emulator words make up the command that runs the build's executables
on this host, when they are built for another target.
"""

import glob
import gzip
import os
import subprocess
import sys
import unittest

import harness
import test_sine_table_dump as dump

BUILD_DIR = None
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def files_below(root):
    return sorted(os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names)


class InstalledTool(harness.TemporaryDirectoryTest):
    def assert_dumps_a_table(self, exe):
        table = harness.random_table(11)
        work = os.path.join(self.dir, "work")
        os.mkdir(work)
        with open(os.path.join(work, "sintab.bin"), "wb") as f:
            f.write(table)
        run = self.run_tool(exe, cwd=work)
        self.assertEqual(run.stderr, "")
        self.assertEqual(run.status, 0)
        self.assertEqual(run.stdout, dump.expected_lines(table))


class InstallTest(InstalledTool):
    def test_install_puts_the_tool_and_its_manual_under_the_prefix(self):
        prefix = os.path.join(self.dir, "prefix")
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix],
                       check=True, capture_output=True, timeout=harness.TIMEOUT)
        self.assertEqual(files_below(prefix), ["bin/sine_table_dump", "share/man/man1/sine_table_dump.1"])
        with open(os.path.join(prefix, "share/man/man1/sine_table_dump.1"), encoding="utf-8") as page:
            self.assertTrue(page.read().startswith(".TH SINE_TABLE_DUMP 1"))
        self.assert_dumps_a_table(os.path.join(prefix, "bin/sine_table_dump"))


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
        self.assertEqual(files_below(root), ["usr/bin/sine_table_dump", docs + "changelog.gz", docs + "copyright",
                                             "usr/share/man/man1/sine_table_dump.1.gz"])
        with gzip.open(os.path.join(root, "usr/share/man/man1/sine_table_dump.1.gz"), "rt") as page:
            self.assertTrue(page.read().startswith(".TH SINE_TABLE_DUMP 1"))

        def field(name):
            return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True,
                                  text=True, timeout=harness.TIMEOUT).stdout.strip()

        self.assertIn("libc6", field("Depends"))
        with gzip.open(os.path.join(root, docs + "changelog.gz"), "rt") as changelog:
            self.assertEqual(changelog.readline().split()[:2], ["sine-table-dump", "(%s)" % field("Version")])
        with open(os.path.join(root, docs + "copyright"), encoding="utf-8") as copyright_file:
            self.assert_copyright_is_the_licence(copyright_file.read())
        self.assertEqual(field("Package"), "sine-table-dump")
        self.assertRegex(field("Version"), r"^\d+\.\d+\.\d+$")
        self.assertIn("@", field("Maintainer"))
        self.assertTrue(field("Description"))
        self.assert_dumps_a_table(os.path.join(root, "usr/bin/sine_table_dump"))


if __name__ == "__main__":
    BUILD_DIR = harness.split_command_line(sys.argv)
    if BUILD_DIR is None:
        sys.exit("usage: test_package.py [--emulator=WORD]... BUILD_DIR [unittest arguments]")
    BUILD_DIR = os.path.abspath(BUILD_DIR)
    unittest.main()
