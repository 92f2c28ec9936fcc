"""The hardening of the built executable, read off its ELF headers and
dynamic symbols with readelf: a position-independent executable, relocations
bound at start and made read-only after, stack protection and, where the
build is optimised and the compiler supports it, libc's checked calls.

With --libc-only, also that it needs no shared library but the C library
(and its dynamic loader), as the dump must: the C++ runtime alone costs it
a tenth of its time.

Usage: test_hardening.py READELF EXECUTABLE [--fortified=0|1] [--libc-only] [unittest arguments]
"""

import re
import subprocess
import sys
import unittest

READELF = None
EXE = None
FORTIFIED = False
LIBC_ONLY = False


def readelf(*options):
    return subprocess.run([READELF, "--wide", *options, EXE], check=True, capture_output=True, text=True,
                          timeout=60).stdout


def dynamic_tags():
    """The dynamic section as {tag: value text}, e.g. {"FLAGS_1": "Flags: NOW PIE"}."""
    tags = {}
    for line in readelf("--dynamic").splitlines():
        match = re.match(r"\s*0x[0-9a-f]+\s+\((\w+)\)\s+(.*)$", line)
        if match:
            tags[match.group(1)] = match.group(2)
    return tags


def undefined_functions():
    """The names of the functions the executable takes from shared libraries."""
    names = set()
    for line in readelf("--dyn-syms").splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[3] == "FUNC" and fields[6] == "UND":
            names.add(fields[7].split("@")[0])
    return names


class HardeningTest(unittest.TestCase):
    def test_position_independent_executable(self):
        self.assertRegex(readelf("--file-header"), r"Type:\s+DYN ")
        self.assertIn("PIE", dynamic_tags().get("FLAGS_1", "").split())

    def test_relocations_bound_at_start_and_read_only(self):
        tags = dynamic_tags()
        self.assertTrue("BIND_NOW" in tags.get("FLAGS", "").split() or "NOW" in tags.get("FLAGS_1", "").split(),
                        tags)
        self.assertRegex(readelf("--program-headers"), r"\bGNU_RELRO\b")

    def test_stack_protection(self):
        self.assertIn("__stack_chk_fail", undefined_functions())

    def test_checked_libc_calls(self):
        if not FORTIFIED:
            self.skipTest("this build is not optimised with GCC, so libc's checked calls are not expected")
        checked = sorted(name for name in undefined_functions() if re.fullmatch(r"__\w+_chk", name)
                         and name != "__stack_chk_fail")
        self.assertTrue(checked, "no __*_chk function among %s" % sorted(undefined_functions()))

    def test_needs_the_c_library_alone(self):
        if not LIBC_ONLY:
            self.skipTest("this executable may need other libraries")
        # (On aarch64 the dynamic loader, which is the C library's, gives
        # the stack protector's guard.)
        needed = [tag for tag in readelf("--dynamic").splitlines() if "(NEEDED)" in tag]
        self.assertEqual([tag for tag in needed if "[libc.so" not in tag and "[ld-linux" not in tag], [], needed)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: test_hardening.py READELF EXECUTABLE [--fortified=0|1] [--libc-only] [unittest arguments]")
    READELF, EXE = sys.argv.pop(1), sys.argv.pop(1)
    if len(sys.argv) > 1 and sys.argv[1].startswith("--fortified="):
        FORTIFIED = sys.argv.pop(1) == "--fortified=1"
    if len(sys.argv) > 1 and sys.argv[1] == "--libc-only":
        LIBC_ONLY = bool(sys.argv.pop(1))
    unittest.main()
