"""The unittest classes of a test module that hold tests, found by importing
the module, so that every one of them becomes a CTest test of its own.

Usage: unittest_classes.py MODULE
         prints their names, one per line
       unittest_classes.py MODULE --registered NAME...
         fails, naming them, if the module has classes that are not among
         the names: they would never run (the build was configured before
         they were added)
"""

import importlib
import os
import sys
import unittest


def classes_with_tests(module_name):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    module = importlib.import_module(module_name)
    names = []
    for suite in unittest.TestLoader().loadTestsFromModule(module):
        tests = list(suite)
        if tests and type(tests[0]).__module__ == module.__name__:
            names.append(type(tests[0]).__name__)
    return names


def main(argv):
    if len(argv) < 2 or (len(argv) > 2 and argv[2] != "--registered"):
        sys.exit(__doc__.split("\n\n", 1)[1].rstrip())
    classes = classes_with_tests(argv[1])
    if len(argv) == 2:
        print("\n".join(classes))
        return
    unregistered = sorted(set(classes) - set(argv[3:]))
    if unregistered:
        sys.exit("%s has test classes that CTest does not run: %s; configure the build again"
                 % (argv[1], ", ".join(unregistered)))
    print("all %d test classes of %s are registered" % (len(classes), argv[1]))


if __name__ == "__main__":
    main(sys.argv)
