"""The way data goes through the sources, read off their #include lines: the
library that the tools link includes nothing of theirs, and each step of
sine_table_check (read, measure, diagnose, render, route, in that order)
includes nothing of a later step, so that each takes what the one before it
produced and knows nothing of those after it.

Usage: test_layers.py UTILITIES_DIRECTORY [unittest arguments]
"""

import os
import re
import sys
import unittest

UTILITIES = None
STEPS = ["read", "measure", "diagnose", "render", "route"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def sources(directory):
    for root, _, names in os.walk(directory):
        for name in sorted(names):
            if name.endswith((".cpp", ".hpp")):
                yield os.path.join(root, name)


def includes(path):
    with open(path, encoding="utf-8") as f:
        return INCLUDE.findall(f.read())


class LayersTest(unittest.TestCase):
    def test_the_library_includes_no_tool(self):
        for path in sources(os.path.join(UTILITIES, "sine_table")):
            for included in includes(path):
                with self.subTest(path=path, included=included):
                    self.assertTrue(included.startswith("sine_table/"), "the library includes " + included)

    def test_no_step_of_the_checker_includes_a_later_one(self):
        checker = os.path.join(UTILITIES, "sine_table_check")
        seen = set()
        for step in STEPS:
            for path in sources(os.path.join(checker, step)):
                seen.add(step)
                for included in includes(path):
                    parts = included.split("/")
                    if parts[0] != "sine_table_check":
                        continue
                    with self.subTest(path=path, included=included):
                        self.assertIn(len(parts), (2, 3), included)
                        self.assertEqual(len(parts), 3, "a step includes the run that holds all steps: " + included)
                        self.assertLessEqual(STEPS.index(parts[1]), STEPS.index(step),
                                             "%s, of %s, includes %s, of a later step" % (path, step, included))
        self.assertEqual(seen, set(STEPS), "a step's folder is missing")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__.split("\n\n", 1)[1].rstrip())
    UTILITIES = os.path.abspath(sys.argv.pop(1))
    unittest.main()
