"""scripts/prerequisites, run with nothing on PATH but stand-ins for the
commands it uses: dpkg-query answers from a list of installed packages,
apt-get logs what it is asked and installs into that list, sudo logs and runs
its command, id says who is running, python3 imports mpmath only where it has
it. Each case says what is installed and who runs the script, and what it
must install, say and exit with.

Usage: test_prerequisites.py SCRIPT [unittest arguments]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = None
BASH = shutil.which("bash")

# Each stand-in is a Python program; STATE is the directory of its files:
# installed (a package a line), modules (what python3 can import), log (each
# command run, its words joined by spaces).
COMMON = """\
    import os, sys
    state = os.environ["STATE"]
    def lines(name):
        try:
            with open(os.path.join(state, name)) as f:
                return f.read().split()
        except FileNotFoundError:
            return []
    def add(name, words):
        with open(os.path.join(state, name), "a") as f:
            f.write("".join(word + "\\n" for word in words))
    add("log", [" ".join([os.path.basename(sys.argv[0])] + sys.argv[1:])])
"""
FAKES = {
    "dpkg-query": """\
        installed = lines("installed")
        unknown = False
        for package in [word for word in sys.argv[1:] if not word.startswith("-")]:
            if package in installed:
                print("ii  " + package)
            else:
                print("dpkg-query: no packages found matching " + package, file=sys.stderr)
                unknown = True
        sys.exit(1 if unknown else 0)
    """,
    "apt-get": """\
        words = [word for word in sys.argv[1:] if not word.startswith("-")]
        if os.environ.get("APT_FAILS"):
            sys.exit(100)
        if words[0] == "install":
            add("installed", words[1:])
            if "python3-mpmath" in words and not os.environ.get("FOREIGN_PYTHON"):
                add("modules", ["mpmath"])
    """,
    "sudo": """\
        if sys.argv[1:] == ["-n", "true"]:
            sys.exit(0 if os.environ.get("SUDO_WITHOUT_PASSWORD") else 1)
        os.execvp(sys.argv[1], sys.argv[1:])
    """,
    "id": """\
        print(os.environ.get("UID_OF_USER", "0"))
    """,
    "python3": """\
        if sys.argv[1:3] == ["-c", "import mpmath"]:
            sys.exit(0 if "mpmath" in lines("modules") else 1)
    """,
}


def without(packages, *missing):
    return [package for package in packages if package not in missing]


def cases(build, test, everything):
    """(name, argument, installed packages, importable modules, stand-ins
    left out, environment, status, commands run, words stderr must hold)"""
    return [
        ("nothing missing: silent, no apt-get",
         None, everything, ["mpmath"], [], {}, 0, [], []),
        ("nothing missing for --test, though --ci lacks some",
         "--test", test, ["mpmath"], [], {}, 0, [], []),
        ("the build's one missing package, as root",
         None, without(everything, "libmpfr-dev"), [], [], {}, 0,
         ["apt-get -q update", "apt-get -q -y install --no-install-recommends libmpfr-dev"],
         ["installing libmpfr-dev"]),
        ("the build level does not install what only the tests need",
         None, without(build, "cmake"), [], [], {}, 0,
         ["apt-get -q update", "apt-get -q -y install --no-install-recommends cmake"], ["installing cmake"]),
        ("--test: only the missing ones, mpmath by what python3 imports",
         "--test", without(test, "strace"), [], [], {}, 0,
         ["apt-get -q update", "apt-get -q -y install --no-install-recommends python3-mpmath strace"],
         ["installing python3-mpmath strace"]),
        ("--test: mpmath from pip counts, though dpkg does not know it",
         "--test", without(test, "python3-mpmath"), ["mpmath"], [], {}, 0, [], []),
        ("--ci: what only CI needs",
         "--ci", without(everything, "lintian", "qemu-user"), ["mpmath"], [], {}, 0,
         ["apt-get -q update", "apt-get -q -y install --no-install-recommends lintian qemu-user"],
         ["installing lintian qemu-user"]),
        ("not root: through sudo, which asks no password",
         None, without(everything, "libmpfr-dev"), [], [], {"UID_OF_USER": "1000", "SUDO_WITHOUT_PASSWORD": "1"}, 0,
         ["sudo -n true", "sudo apt-get -q update", "apt-get -q update",
          "sudo apt-get -q -y install --no-install-recommends libmpfr-dev",
          "apt-get -q -y install --no-install-recommends libmpfr-dev"],
         ["installing libmpfr-dev"]),
        ("not root, sudo wants a password, no terminal: refused",
         None, without(everything, "libmpfr-dev", "g++"), [], [], {"UID_OF_USER": "1000"}, 1,
         ["sudo -n true"],
         ["missing Debian packages: g++ libmpfr-dev", "no terminal",
          "to install them: sudo apt-get install --no-install-recommends g++ libmpfr-dev"]),
        ("not root and no sudo: refused",
         None, without(everything, "libmpfr-dev"), [], ["sudo"], {"UID_OF_USER": "1000"}, 1, [],
         ["missing Debian packages: libmpfr-dev", "sudo not found",
          "to install them: apt-get install --no-install-recommends libmpfr-dev (as root)"]),
        ("no apt-get: refused",
         None, without(everything, "libmpfr-dev"), [], ["apt-get"], {}, 1, [],
         ["missing Debian packages: libmpfr-dev", "apt-get not found",
          "to install them: apt-get install --no-install-recommends libmpfr-dev"]),
        ("no dpkg-query: not a Debian system",
         None, [], [], ["dpkg-query"], {}, 1, [], ["dpkg-query not found", " ".join(build)]),
        ("apt-get fails",
         None, without(everything, "libmpfr-dev"), [], [], {"APT_FAILS": "1"}, 1,
         ["apt-get -q update"], ["installing libmpfr-dev", "apt-get failed to install: libmpfr-dev"]),
        ("mpmath installed, but the python3 on PATH is another one",
         "--test", without(everything, "python3-mpmath"), [], [], {"FOREIGN_PYTHON": "1"}, 1,
         ["apt-get -q update", "apt-get -q -y install --no-install-recommends python3-mpmath"],
         ["still missing after apt-get: python3-mpmath", "cannot import mpmath"]),
        ("a wrong argument",
         "--all", everything, ["mpmath"], [], {}, 2, [], ["usage: scripts/prerequisites"]),
    ]


class PrerequisitesTest(unittest.TestCase):
    def run_script(self, argument, installed, modules, left_out, environment):
        state = tempfile.mkdtemp(prefix="prerequisites-")
        self.addCleanup(shutil.rmtree, state)
        bin_dir = os.path.join(state, "bin")
        os.mkdir(bin_dir)
        for name, body in FAKES.items():
            if name in left_out:
                continue
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write("#!%s\n%s%s" % (sys.executable, textwrap.dedent(COMMON), textwrap.dedent(body)))
            os.chmod(path, 0o755)
        for name, words in (("installed", installed), ("modules", modules)):
            with open(os.path.join(state, name), "w") as f:
                f.write("".join(word + "\n" for word in words))
        env = {"PATH": bin_dir, "STATE": state, **environment}
        completed = subprocess.run([BASH, SCRIPT] + ([argument] if argument else []), env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        log_path = os.path.join(state, "log")
        log = []
        if os.path.exists(log_path):
            with open(log_path) as f:
                log = f.read().splitlines()
        # Which packages dpkg-query was asked about is the script's own business.
        return completed, [line for line in log if not line.startswith(("dpkg-query", "id", "python3"))]

    def packages_of(self, argument):
        """The packages that the script wants at this level, as it asks
        dpkg-query about them on a machine without apt-get or Python."""
        completed, _ = self.run_script(argument, [], [], ["apt-get", "python3"], {})
        self.assertEqual(completed.returncode, 1, completed.stderr)
        prefix = "prerequisites: missing Debian packages: "
        line = next(line for line in completed.stderr.splitlines() if line.startswith(prefix))
        return line.removeprefix(prefix).split()

    def test_levels(self):
        """Each level holds the one below it and what it adds: the checker's
        MPFR in the build, mpmath and GoogleTest for the tests, the cross
        compilers and lintian for CI."""
        build, test, ci = (self.packages_of(argument) for argument in (None, "--test", "--ci"))
        self.assertEqual(test[:len(build)], build)
        self.assertEqual(ci[:len(test)], test)
        for level, packages in ((build, ["cmake", "g++", "libmpfr-dev"]),
                                (test, ["python3", "python3-mpmath", "libgtest-dev", "strace"]),
                                (ci, ["lintian", "qemu-user", "g++-s390x-linux-gnu", "flake8", "clang-tidy"])):
            for package in packages:
                self.assertIn(package, level)
        self.assertNotIn("python3-mpmath", build)
        self.assertNotIn("lintian", test)

    def test_cases(self):
        build, test, everything = (self.packages_of(argument) for argument in (None, "--test", "--ci"))
        for name, argument, installed, modules, left_out, environment, status, commands, words in \
                cases(build, test, everything):
            with self.subTest(name):
                completed, log = self.run_script(argument, installed, modules, left_out, environment)
                self.assertEqual(completed.returncode, status, completed.stderr)
                self.assertEqual(log, commands)
                self.assertEqual(completed.stdout, "")
                if not words:
                    self.assertEqual(completed.stderr, "")
                for word in words:
                    self.assertIn(word, completed.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__.split("\n\n", 1)[1].rstrip())
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
