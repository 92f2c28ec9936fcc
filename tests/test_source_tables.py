"""Tables kept as source: C arrays, Python and JSON lists, CSV, text and
.npy, read by sine_table_check and written by make_sintab.

The oracle of what a source table holds is the C compiler and Python's
own parser, not the checker's: a header is compiled into a program that
writes its array's bytes, a list is read with ast.literal_eval, a .npy with
numpy where it is installed. The checker's figures for the source must be
those it gives for those bytes, which test_layouts holds to mpmath; here
mpmath decides the counts of the small tables directly.

Usage: test_source_tables.py MAKE_SINTAB SINE_TABLE_CHECK [unittest arguments]
"""

import ast
import json
import math
import os
import resource
import shutil
import struct
import subprocess
import sys
import unittest

import mpmath

import harness

MAKE = None
CHECK = None
CC = shutil.which("cc") or shutil.which("gcc")
CXX = shutil.which("c++") or shutil.which("g++")
mpmath.mp.prec = 200


NUMPY = harness.numpy_python()


def np_loaded(path):
    """The bytes of the array that np.load reads from path, little-endian."""
    script = ("import sys, numpy; a = numpy.load(sys.argv[1]); "
              "sys.stdout.buffer.write(a.astype(a.dtype.newbyteorder('<')).tobytes())")
    return subprocess.run([NUMPY, "-c", script, path], capture_output=True, check=True).stdout


def exact_sine(k, n):
    return mpmath.sin(2 * mpmath.pi * k / n)


def q15(k, n, scale=32768):
    """The correctly rounded Q15 entry, ties away from zero, saturated."""
    value = exact_sine(k, n) * scale
    nearest = int(mpmath.floor(abs(value) + mpmath.mpf(0.5))) * (1 if value >= 0 else -1)
    return max(-32768, min(32767, nearest))


def rows_of(values, per_row=8):
    return [values[i:i + per_row] for i in range(0, len(values), per_row)]


class SourceCase(harness.TemporaryDirectoryTest):

    def check(self, *args, stdin=None):
        return subprocess.run([*harness.tool_command(CHECK), *args], input=stdin, capture_output=True,
                              timeout=harness.TIMEOUT, cwd=self.dir)

    def check_json(self, *args):
        run = self.check("--json", *args)
        self.assertIn(run.returncode, (0, 1), run.stderr)
        return json.loads(run.stdout)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(text.encode() if isinstance(text, str) else text)
        return path

    def compiled_bytes(self, header, array, compiler=None, language="c"):
        """The bytes of the array as the C compiler stores them."""
        self.write("table.h", header)
        program = self.write("dump." + language, '#include <stdio.h>\n#include "table.h"\n'
                             'int main(void) { fwrite(&%s, sizeof %s, 1, stdout); return 0; }\n' % (array, array))
        exe = os.path.join(self.dir, "dump")
        subprocess.run([compiler or CC, "-o", exe, program], check=True, capture_output=True)
        return subprocess.run([exe], check=True, capture_output=True).stdout

    def same_figures(self, source, binary, *layout):
        """The checker's figures of the source and of the bytes alike."""
        of_source = self.check_json(*layout, os.path.basename(source))
        of_binary = self.check_json(*layout, os.path.basename(binary))
        for key in ("correctly_rounded", "beyond_tolerance", "status"):
            self.assertEqual(of_source[key], of_binary[key], key)
        self.assertEqual(of_source["max_error"]["ulps"], of_binary["max_error"]["ulps"])
        return of_source


@unittest.skipIf(CC is None, "no C compiler")
class CompiledHeaderTest(SourceCase):
    """Headers as makers write them, checked against the compiled array."""

    def test_headers_read_as_the_compiler_stores_them(self):
        n = 1024
        sines = [q15(k, n) for k in range(n)]
        sines[129] += 1
        rows = rows_of(sines)
        q15_header = ("/* Generated long ago. */\n#include <stdint.h>\n#define N 1024\n"
                      "static const int16_t cos_q15[4] = {0x7FFF, 0, -0x7FFF, 0};\n"
                      "static const int16_t sine_q15[N] = {\n" +
                      "".join("    // row %d\n    %s,\n" % (r, ", ".join(
                          ("(int16_t)%d" % v) if (r + j) % 5 == 0 else ("0x%X" % v if v > 0 and j % 3 == 0 else str(v))
                          for j, v in enumerate(row))) for r, row in enumerate(rows)) + "};\n")
        floats = [math.sin(2 * math.pi * k / 512) for k in range(513)]
        float_header = ("const float sinTable_f32[513] = {\n" +
                        "".join("  %.8ff,\n" % v for v in floats) + "};\n")
        offset = [max(0, min(255, round(128 + 127 * math.sin(2 * math.pi * k / 256)))) for k in range(256)]
        progmem_header = ("#define PROGMEM\nconst uint8_t sine256[256] PROGMEM = {" +
                          ",".join(str(v) for v in offset) + "};\n")
        int8 = [round(127 * math.sin(2 * math.pi * k / 1024)) for k in range(1024)]
        macro_header = ("#define TABLE_STORAGE(t) static const t\n/* the table */\n"
                        "TABLE_STORAGE(int8_t) SIN1024 [] = {\n" +
                        ",\n".join(", ".join("%+d" % v for v in row) for row in rows_of(int8, 16)) + "\n};\n")
        doubles = [math.sin(2 * math.pi * k / 360) for k in range(360)]
        double_header = ("double table[] = {" + ", ".join(repr(v) for v in doubles) + "};\n")
        cases = [
            ("Q15, two arrays, casts, hex", q15_header, "sine_q15", ["--array=sine_q15"],
             ["--angles=turn=1024", "--format=q15"], "int16"),
            ("binary32 printed with 8 digits", float_header, "sinTable_f32", [], ["--angles=turn=512", "--closed"],
             "binary32"),
            ("uint8 PROGMEM", "#include <stdint.h>\n" + progmem_header, "sine256", [], ["--angles=turn=256"],
             "uint8"),
            ("int8 behind a storage macro", "#include <stdint.h>\n" + macro_header, "SIN1024", [],
             ["--angles=turn=1024"], "int8"),
            ("binary64 unsuffixed", double_header, "table", [], ["--angles=step=1"], "binary64"),
        ]
        for name, header, array, picks, layout, storage in cases:
            with self.subTest(name):
                binary = self.write("table.bin", self.compiled_bytes(header, array))
                source = self.write("table.h", header)
                report = self.same_figures(source, binary, *layout, *picks,
                                           *(["--format=" + storage] if "--format=q15" not in layout else []))
                self.assertEqual(report["table"]["source"]["array"], array)
                text = self.check(*layout, *picks, "table.h").stdout.decode()
                self.assertIn("table: table.h, array %s, " % array, text)
        # The Q15 table's one slip, by its line, from mpmath's count.
        report = self.check_json("--angles=turn=1024", "--format=q15", "--array=sine_q15", "--list",
                                 self.write("q.h", q15_header))
        self.assertEqual(report["correctly_rounded"], n - 1)
        self.assertEqual([(e["entry"], e["line"]) for e in report["beyond"]],
                         [(129, 6 + 2 * (129 // 8) + 1)])

    def test_a_large_array(self):
        """A large initialiser of plain numbers is read on several threads;
        with a comment in it, a token at a time: both as compiled."""
        n = 1 << 18
        sines = [harness.to_binary32(math.sin(2 * math.pi * k / n)) for k in range(n)]
        for k in (1, 70001, n - 1):
            sines[k] = -sines[k]
        rows = rows_of(["%.8ef" % v for v in sines])
        first_line = 3
        for name, comment in [("plain", ""), ("with a comment", "/* the rows */")]:
            with self.subTest(name):
                header = ("/* made by a script */\nconst float big[%d] = {\n" % n +
                          "".join("    %s,\n" % ", ".join(row) for row in rows) + comment + "};\n")
                binary = self.write("big.bin", self.compiled_bytes(header, "big"))
                source = self.write("big.h", header)
                of_binary = self.check_json("--angles=turn=%d" % n, "--list", os.path.basename(binary))
                of_source = self.check_json("--angles=turn=%d" % n, "--list", os.path.basename(source))
                self.assertEqual(of_source["correctly_rounded"], of_binary["correctly_rounded"])
                self.assertEqual([(e["entry"], e["value"]) for e in of_source["beyond"]],
                                 [(e["entry"], e["value"]) for e in of_binary["beyond"]])
                self.assertEqual([e["line"] for e in of_source["beyond"]],
                                 [first_line + e["entry"] // 8 for e in of_binary["beyond"]])
        # A macro among them, deep in the array, is said where it is.
        rows[20000][3] = "SIN_0"
        header = "const float big[] = {\n" + "".join("    %s,\n" % ", ".join(row) for row in rows) + "};\n"
        run = self.check("--angles=turn=%d" % n, os.path.basename(self.write("big.h", header)))
        self.assertEqual(run.returncode, 2)
        column = len("    ") + sum(len(v) + 2 for v in rows[20000][:3]) + 1
        self.assertIn("line %d, column %d: \"SIN_0\" where a number should be" % (20002, column),
                      run.stderr.decode())

    def test_several_arrays_need_a_name(self):
        header = "int16_t a[] = {1, 2};\nint16_t b[2] = {3, 4};\n"
        run = self.check(self.write("two.h", header))
        self.assertEqual(run.returncode, 2)
        self.assertIn("2 arrays of numbers, a (line 1), b (line 2): --array=NAME picks one", run.stderr.decode())
        run = self.check("--array=c", self.write("two.h", header))
        self.assertIn("no array named c, only a (line 1), b (line 2)", run.stderr.decode())

    @unittest.skipIf(CXX is None, "no C++ compiler")
    def test_std_array(self):
        n = 64
        values = [q15(k, n) for k in range(n)]
        header = ("#include <array>\n#include <cstdint>\nconstexpr std::array<int16_t, %d> sine{{%s}};\n"
                  % (n, ", ".join(map(str, values))))
        binary = self.write("t.bin", self.compiled_bytes(header, "sine", CXX, "cpp"))
        report = self.same_figures(self.write("t.hpp", header), binary, "--angles=turn=64", "--format=q15")
        self.assertEqual(report["correctly_rounded"], n)


class ListAndRowsTest(SourceCase):
    """Python and JSON lists, CSV and text, against Python's own parser."""

    def test_lists_read_as_python_reads_them(self):
        n = 720
        sines = [math.sin(2 * math.pi * k / n) for k in range(n)]
        ints = [round(32767 * s) for s in sines]
        cases = [
            ("Python floats", "import math\n# made by hand\nSINE = [\n%s]\n" % "".join(
                "    %r,\n" % s for s in sines), "SINE", "<d", ["--angles=turn=720"]),
            ("np.array of int16", "import numpy as np\nSINE = np.array([%s], dtype=np.int16)\n" % ", ".join(
                map(str, ints)), "SINE", "<h", ["--angles=turn=720", "--format=int16"]),
            ("a JSON object", json.dumps({"made_by": "a script", "sine": ints}), "sine", "<h",
             ["--angles=turn=720"]),
        ]
        for name, text, array, code, layout in cases:
            with self.subTest(name):
                tree = ast.parse(text if not text.startswith("{") else "x = " + text)
                node = next(n.value for n in tree.body if isinstance(n, ast.Assign))
                if isinstance(node, ast.Call):
                    node = node.args[0]
                if isinstance(node, ast.Dict):
                    node = node.values[1]
                values = ast.literal_eval(node)
                binary = self.write("t.bin", struct.pack("<%d%s" % (len(values), code[1]), *values))
                suffix = ".json" if text.startswith("{") else ".py"
                if code == "<d":
                    fmt = ["--format=binary64"]
                else:
                    fmt = [] if "--format=int16" in layout else ["--format=int16"]
                report = self.same_figures(self.write("t" + suffix, text), binary, *layout, *fmt)
                self.assertEqual(report["table"]["source"]["array"], array)

    def test_text_and_csv(self):
        n = 360
        sines = [struct.unpack("<f", struct.pack("<f", float(mpmath.sin(mpmath.radians(k)))))[0] for k in range(n)]
        binary = self.write("t.bin", struct.pack("<%df" % n, *sines))
        cases = [
            ("%.9g a line", "".join("%.9g\n" % s for s in sines), "t.txt", []),
            ("angle,value with a header", "angle,value\n" + "".join("%d,%.9g\n" % (k, s) for k, s in enumerate(sines)),
             "t.csv", []),
            ("a third column picked", "deg;x;value\n" + "".join("%d;7;%.9g\n" % (k, s) for k, s in enumerate(sines)),
             "t.csv", ["--column=value"]),
            ("values separated by commas", ", ".join("%.9g" % s for s in sines), "t.txt", []),
        ]
        for name, text, file, picks in cases:
            with self.subTest(name):
                report = self.same_figures(self.write(file, text), binary, "--angles=step=1", *picks)
                self.assertEqual(report["correctly_rounded"], n)

    def test_what_detection_used_to_call_text(self):
        """A JSON list on one line, and values printed with %f, are read as
        the tables they are; --kind=binary reads their bytes."""
        sines = [math.sin(math.radians(k * 0.001)) for k in range(360000)]
        for name, text in [("JSON", json.dumps(sines)), ("%f", "".join("%f\n" % s for s in sines))]:
            with self.subTest(name):
                path = os.path.basename(self.write("t.txt", text))
                run = self.check("--angles=nominal", path)
                self.assertNotIn("holds text", run.stderr.decode() + run.stdout.decode())
                self.assertIn("table: t.txt, ", run.stdout.decode())
                run = self.check("--kind=binary", path)
                self.assertIn("note: the file holds text, not binary32 values", run.stdout.decode())


class AsForBinaryTest(SourceCase):
    """Recognition, the slips, --list=all and the plot of a source table."""

    def test_a_slip_listed_and_plotted(self):
        n = 64
        cosines = [round(32767 * math.cos(2 * math.pi * k / n)) for k in range(n)]
        header = "// cosines by mistake\nconst int16_t t[%d] = {\n%s\n};\n" % (
            n, ",\n".join(", ".join(map(str, row)) for row in rows_of(cosines)))
        path = os.path.basename(self.write("cos.h", header))
        run = self.check(path)
        self.assertEqual(run.returncode, 1)
        self.assertIn("note: the entries are the cosines of their angles, not the sines, and the table holds 16-bit "
                      "integers", run.stdout.decode())
        # Numbers written in source have no byte order.
        self.assertNotIn("endian", run.stdout.decode())
        listed = self.check("--angles=turn=64", "--format=int16", "--list=all", path).stdout.decode().splitlines()
        self.assertEqual(len(listed), n)
        # Index, angle, entry, correctly rounded, ulps, absolute error, line.
        self.assertEqual([[line.split("\t")[k] for k in (0, 2, 3, 6)] for line in listed[:9:8]],
                         [["0", "32767", "0", "3"], ["8", "23170", str(round(32767 * math.sin(math.pi / 4))), "4"]])
        run = self.check("--angles=turn=64", "--format=int16", "--plot=cos.svg", path)
        self.assertEqual(run.returncode, 1)
        with open(os.path.join(self.dir, "cos.svg")) as svg:
            self.assertTrue(svg.read().rstrip().endswith("</svg>"))

    def test_a_big_endian_npy(self):
        q15s = [q15(k, 64) for k in range(64)]
        header = "{'descr': '>i2', 'fortran_order': False, 'shape': (64,), }".ljust(117) + "\n"
        data = b"\x93NUMPY\x01\x00" + struct.pack("<H", len(header)) + header.encode() + struct.pack(">64h", *q15s)
        report = self.check_json("--angles=turn=64", "--format=q15", os.path.basename(self.write("t.npy", data)))
        self.assertEqual((report["correctly_rounded"], report["table"]["source"]["type"]), (64, ">i2"))

    @unittest.skipIf(NUMPY is None, "no numpy, in this Python or Debian's")
    def test_npy_as_numpy_writes_and_reads_it(self):
        """np.save's files, read; make_sintab's, as np.load reads them."""
        q15s = [q15(k, 64) for k in range(64)]
        for dtype in ["<i2", ">i2", "<f8"]:
            with self.subTest(dtype):
                path = os.path.join(self.dir, "saved.npy")
                values = q15s if dtype.endswith("i2") else [v / 32768 for v in q15s]
                subprocess.run([NUMPY, "-c", "import sys, numpy; numpy.save(sys.argv[1], numpy.array(%r, dtype=%r))"
                                % (values, dtype), path], check=True)
                run = self.check_json("--angles=turn=64", "--format=q15" if dtype.endswith("i2") else
                                      "--format=binary64", "saved.npy")
                self.assertEqual(run["table"]["entries"], 64)
                self.assertEqual(run["table"]["source"]["format"], "int16" if dtype.endswith("i2") else "binary64")
        subprocess.run([*harness.tool_command(MAKE), "--angles=turn=64", "--format=q15", "--big-endian", "be.npy"],
                       cwd=self.dir, check=True)
        self.assertEqual(np_loaded(os.path.join(self.dir, "be.npy")), struct.pack("<64h", *q15s))


class SourceNoteTest(SourceCase):
    """Each note only source can have, from a table that has the fault."""

    def test_notes(self):
        n = 1024
        good = [q15(k, n) for k in range(n)]
        short = "int16_t t[1024] = {%s};\n" % ", ".join(map(str, good[:1000]))
        wide = "int16_t t[] = {%s};\n" % ", ".join(map(str, good[:5] + [40000] + good[6:]))
        sample = range(0, 360000, 7)
        printed = "".join("%f\n" % struct.unpack("<f", struct.pack("<f", math.sin(math.radians(k / 1000))))[0]
                          for k in sample)
        angles_off = "angle,value\n" + "".join("%g,%d\n" % (k * 0.5, v) for k, v in enumerate(good))
        cases = [
            ("declared size", short, "t.h", ["--angles=turn=1024", "--format=q15"],
             "note: the array t is declared with 1024 entries, and its initialiser gives 1000: the compiler fills "
             "the last 24 with zeros; give all 1024 values, or declare it t[] to size it by them"),
            ("out of range", wide, "t.h", ["--angles=turn=1024", "--format=q15"],
             "note: entry 5 (line 1): 40000 is out of the range of int16_t, and the compiler stores -25536; write "
             "each value as the type holds it"),
        ]
        for name, text, file, layout, note in cases:
            with self.subTest(name):
                run = self.check(*layout, self.write(file, text))
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(note + "\n", run.stdout.decode())
        # The angles disagree, though every value is right.
        run = self.check("--angles=turn=1024", "--format=q15", self.write("t.csv", angles_off))
        self.assertEqual(run.returncode, 0)
        self.assertRegex(run.stdout.decode(), "note: the angle column angle disagrees with the layout's angles in "
                         "[0-9]+ of 1024 rows: the first, entry 1 [(]line 3[)], gives 0.5 where the layout's angle "
                         "is 0.3515625 degrees; check it with the --angles it was made for\n")
        run = self.check("--angles=step=0.007", self.write("p.txt", printed))

        # mpmath: how many binary32 sines survive "%f".
        def survives(k):
            # The correctly rounded binary32 sine of k * 0.007 degrees,
            # printed with %f and rounded straight to binary32 again.
            exact = mpmath.sin(mpmath.radians(mpmath.mpf(7 * k) / 1000))
            with mpmath.workprec(24):
                right = +exact
                printed = mpmath.mpf("%f" % float(right))
            return printed == right

        right = sum(1 for k in range(len(sample)) if survives(k))
        self.assertIn('note: the values are printed with "%%.6f", too few digits for binary32: printed so, %d of %d '
                      'entries can be correctly rounded; print them with "%%.9g", whose digits read back bit for bit'
                      % (right, len(sample)), run.stdout.decode())


class SourceErrorTest(SourceCase):
    """Bad source is refused with its line and column, status 2."""

    def test_errors(self):
        cases = [
            ("unbalanced", "int16_t t[] = {1, 2, 3;\n", "t.h", "line 1, column 15: the { here is never closed"),
            ("closed twice", "int16_t t[] = {1, 2}};\n", "t.h", "line 1, column 21: a } with no { before it"),
            ("no number", "int16_t t[] = {1, two, 3};\n", "t.h",
             'line 1, column 19: "two" where a number should be'),
            ("array of arrays", "int16_t t[2][2] = {{1, 2}, {3, 4}};\n", "t.h",
             "line 1, column 13: the array t is an array of arrays"),
            ("list of lists", "T = [[1, 2], [3]]\n", "t.py", "line 1, column 6: a list of lists"),
            ("empty", "int16_t t[] = {};\n", "t.h", "line 1, column 15: the array t is empty"),
            ("bad literal", "float t[] = {0.5f, 1.2.3f};\n", "t.h", 'line 1, column 20: "1.2.3f" is no number'),
            ("CSV word", "angle,value\n0,0\n1,zero\n", "t.csv", 'line 3, column 3: "zero" is no number'),
            ("text", "0.0\n0.5\n\xc3\x28\n", "t.txt", "line 3, column 1: byte \\xC3 is not UTF-8 text"),
        ]
        for name, text, file, message in cases:
            with self.subTest(name):
                data = text.encode("latin-1") if "\xc3" in text else text.encode()
                path = self.write(file, data)
                run = self.check(*(["--kind=text"] if file == "t.txt" else []), path)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, b"")
                self.assertTrue(run.stderr.decode().splitlines()[0].split(": ", 2)[2].startswith(message),
                                run.stderr)

    def test_a_gigabyte_of_digits_in_bounded_memory(self):
        limit = 512 << 20

        def bounded():
            # A sanitizer's run-time wants more address space than this.
            if not os.environ.get("ASAN_OPTIONS"):
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        digits = subprocess.Popen("head -c 1073741824 /dev/zero | tr '\\0' 7", shell=True, stdout=subprocess.PIPE)
        run = subprocess.run([*harness.tool_command(CHECK), "--kind=text", "-"], stdin=digits.stdout,
                             capture_output=True, timeout=harness.TIMEOUT, preexec_fn=bounded)
        digits.stdout.close()
        digits.kill()
        digits.wait()
        self.assertEqual(run.returncode, 2)
        self.assertIn("line 1, column 1: a token of more than 1100 characters", run.stderr.decode())


class MadeSourceTest(SourceCase):
    """make_sintab's source: compiled or parsed, it is the table bit for bit."""

    def make(self, *args):
        return subprocess.run([*harness.tool_command(MAKE), *args], capture_output=True, timeout=harness.TIMEOUT,
                              cwd=self.dir, check=True)

    def test_every_kind_is_the_table(self):
        for fmt, code in [("q15", "h"), ("binary32", "f"), ("uint8", "B"), ("binary64", "d")]:
            layout = ["--angles=turn=4096", "--format=" + fmt]
            self.make(*layout, "--force", "t.bin")
            with open(os.path.join(self.dir, "t.bin"), "rb") as f:
                binary = f.read()
            values = list(struct.unpack("<%d%s" % (len(binary) // struct.calcsize(code), code), binary))
            for ext in ["h", "py", "json", "csv", "txt", "npy"]:
                with self.subTest(fmt=fmt, kind=ext):
                    path = os.path.join(self.dir, "t." + ext)
                    if os.path.exists(path):
                        os.remove(path)
                    self.make(*layout, "--name=sine", "t." + ext)
                    with open(path, "rb") as f:
                        made = f.read()
                    command = "make_sintab %s --name=sine t.%s" % (" ".join(layout), ext)
                    if ext == "json":
                        self.assertEqual(json.loads(made)["made_by"], command)
                    elif ext != "npy":
                        lines = made.decode().splitlines()
                        self.assertTrue(all(len(line) <= 80 for line in lines))
                        self.assertIn("made by: " + command, lines[0])
                    if ext == "h" and CC is not None:
                        self.assertEqual(self.compiled_bytes(made.decode(), "sine"), binary)
                    elif ext == "py":
                        tree = ast.parse(made.decode())
                        parsed = ast.literal_eval(tree.body[0].value)
                        if code == "f":
                            parsed = [harness.to_binary32(v) for v in parsed]
                        self.assertEqual(parsed, values)
                    elif ext == "json":
                        parsed = json.loads(made)["sine"]
                        if code == "f":
                            parsed = [harness.to_binary32(v) for v in parsed]
                        self.assertEqual(parsed, values)
                    elif ext == "npy" and NUMPY is not None:
                        self.assertEqual(np_loaded(path), binary)
                    elif ext == "npy":
                        self.assertEqual(made[-len(binary):], binary)
                    run = self.check("--json", *layout, path)
                    self.assertEqual(run.returncode, 0, run.stdout[:400])
                    self.assertEqual(json.loads(run.stdout)["beyond_tolerance"], 0)

    def test_refused(self):
        for args, message in [(["--format=bfloat16", "t.h"], "--format=bfloat16: C has no standard type for it"),
                              (["--big-endian", "t.py"], "--big-endian: a Python list holds numbers"),
                              (["--name=2x", "t.h"], "--name=2x: not a name that C and Python take")]:
            with self.subTest(args):
                run = subprocess.run([*harness.tool_command(MAKE), *args], capture_output=True, cwd=self.dir)
                self.assertEqual(run.returncode, 2)
                self.assertIn(message, run.stderr.decode())


if __name__ == "__main__":
    MAKE = os.path.abspath(sys.argv.pop(1))
    CHECK = os.path.abspath(sys.argv.pop(1))
    unittest.main()
