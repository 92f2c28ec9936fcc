"""Makes the fuzz targets' seed corpora: for fuzz_check, short tables of
true sines and of each slip that the checker names, odd lengths, zeros,
NaNs, infinities and random bytes, each under a few choices of options,
small tables of every format and layout, and each value that an option
refuses; apart (fuzz_check_whole) whole tables, the sweep's and of every
format, which CI fuzzes with libFuzzer's -len_control=0; for fuzz_make,
make_sintab's command lines of every format and each refused value; for
fuzz_lines, runs of special, boundary and random entries at angles across
the sweep. Nothing here is kept in the sources: the seeds are made at build
time, into the directory given.

Usage: make_seeds.py DIRECTORY
"""

import math
import os
import random
import struct
import sys

# The sweep's first angles, as the dump makes them: binary32, advanced by
# the binary64 0.001 and rounded back.
ENTRIES = 2048


def to_binary32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def sweep_angles(count):
    angles, i = [], 0.0
    while len(angles) < count:
        angles.append(i)
        i = to_binary32(i + 0.001)
    return angles


def floats(values, order="<"):
    return struct.pack("%s%df" % (order, len(values)), *values)


def tables():
    """(name, bytes) of each table."""
    angles = sweep_angles(ENTRIES + 16)
    sines = [math.sin(math.radians(a)) for a in angles]
    nominal = [math.sin(math.radians(k * 0.001)) for k in range(ENTRIES)]
    rng = random.Random(1)
    specials = [0.0, -0.0, math.inf, -math.inf, math.nan, 1.0, -1.0, 3.4028234663852886e38, 1.401298464324817e-45]
    yield "sines", floats(sines[:ENTRIES])
    yield "sines-odd-length", floats(sines[:ENTRIES])[:-1]
    yield "one-entry", floats(sines[:1])
    yield "partial-entry", floats(sines[:1])[:3]
    yield "nominal", floats(nominal)
    yield "big-endian", floats(sines[:ENTRIES], ">")
    yield "shifted", floats(sines[2:ENTRIES + 2])
    yield "cosines", floats([math.cos(math.radians(a)) for a in angles[:ENTRIES]])
    yield "radians", floats([math.sin(a) for a in angles[:ENTRIES]])
    yield "negated", floats([-s for s in sines[:ENTRIES]])
    yield "scaled", floats([32767 * s for s in sines[:ENTRIES]])
    yield "q15", struct.pack("<%dh" % ENTRIES, *(round(32767 * s) for s in sines[:ENTRIES]))
    yield "q31", struct.pack("<%di" % ENTRIES, *(round(2147483647 * s) for s in sines[:ENTRIES]))
    yield "binary64", struct.pack("<%dd" % ENTRIES, *sines[:ENTRIES])
    yield "single-precision", floats([to_binary32(math.sin(to_binary32(a * to_binary32(math.pi) / 180)))
                                      for a in angles[:ENTRIES]])
    yield "six-decimals", floats([float("%.6f" % s) for s in sines[:ENTRIES]])
    yield "zeros", bytes(4 * ENTRIES)
    yield "specials", floats([rng.choice(specials) for _ in range(ENTRIES)])
    payloads = [0x7F800001 + rng.getrandbits(22) | rng.getrandbits(1) << 31 for _ in range(256)]
    yield "nan-payloads", struct.pack("<%dI" % len(payloads), *payloads)
    yield "random", bytes(rng.getrandbits(8) for _ in range(4 * ENTRIES))
    yield "empty", b""


# The checker's options as fuzz_check picks them, by their place among its
# rows (but --help and --version): the layout's, then its own.
CHECK_OPTIONS = ["angles", "wave", "closed", "format", "scale", "offset", "big-endian", "header", "list", "json",
                 "max-ulp", "plot", "kind", "array", "column"]
# make_sintab's, as fuzz_make picks them.
MAKE_OPTIONS = ["force", "nominal", "kind", "name", "angles", "wave", "closed", "format", "scale", "offset",
                "big-endian", "header"]
TAKE_NO_VALUE = {"closed", "big-endian", "json", "force", "nominal"}
PLOT = 0x08


def options(names, *given):
    """The bytes that give these options, each (name, value) or a name: the
    count, with the plot bit where "plot" is among them, then each."""
    words = b""
    plot = 0
    for option in given:
        name, value = option if isinstance(option, tuple) else (option, None)
        if name == "plot!":
            plot = PLOT
            continue
        words += bytes([names.index(name)])
        if name not in TAKE_NO_VALUE:
            value = (value or "").encode()
            words += bytes([len(value)]) + value
    return bytes([len(given) - (1 if plot else 0) | plot]) + words


def check_input(given, name, table):
    return options(CHECK_OPTIONS, *given) + bytes([len(name)]) + name + table


# Options for the small tables: each family of what the checker prints.
CHOICES = [
    (),
    (("angles", "nominal"),),
    (("list", ""),),
    ("json",),
    (("list", ""), "json"),
    ("plot!",),
    (("list", "all"), "plot!"),
    (("max-ulp", "0"),),
    (("max-ulp", "4"), "json", "plot!"),
    (("max-ulp", "1e300"), ("list", "")),
]


def check_seeds():
    names = [b"", b"sintab.bin", b"caf\xe9\x01\\.bin"]
    for n, (name, table) in enumerate(tables()):
        for c, choice in enumerate(CHOICES):
            yield "%s-%d" % (name, c), check_input(choice, names[(n + c) % len(names)], table)
    for f, (layout, table) in enumerate(layout_tables(64)):
        yield "layout-%d" % f, check_input(layout, b"", table)
        yield "layout-%d-json" % f, check_input(layout + ("json",), b"", table)
    for b, bad in enumerate(BAD_VALUES):
        yield "bad-%d" % b, check_input(bad, b"", floats([0.0] * 64))
    # Tables kept as source, read from their text.
    q15 = [round(32767 * math.sin(2 * math.pi * k / 64)) for k in range(64)]
    sources = [
        ((("angles", "turn=64"),), b"static const int16_t t[64] = {%s};\n" % ", ".join(map(str, q15)).encode()),
        ((("angles", "turn=64"), ("kind", "python")), b"T = [%s]\n" % ", ".join(map(str, q15)).encode()),
        ((("angles", "step=5.625"), ("column", "2")),
         b"angle,value\n" + b"".join(b"%g,%d\n" % (k * 5.625, v) for k, v in enumerate(q15))),
        ((("angles", "turn=64"), ("format", "q15"), ("array", "t")), b"int16_t t[] = {%s};\nint16_t u[] = {1};"
         % ", ".join(map(str, q15)).encode()),
    ]
    for s, (given, text) in enumerate(sources):
        yield "source-%d" % s, check_input(given, b"t.h", text)


# Values that each option refuses, and their conflicts.
BAD_VALUES = [
    (("angles", "step=0.00003"),), (("angles", "step=0.0000000001"),), (("angles", "turn=0"),),
    (("angles", "bogus"),), (("wave", "eighth"),), (("format", "float"),), (("format", "q15"), ("scale", "0")),
    (("format", "q15"), ("scale", "0x10")), (("format", "q15"), ("scale", " 2")),
    (("format", "q15"), ("scale", "9e307")),
    (("format", "q15"), ("offset", "1e308")), (("header", "x"),), ("closed",),
    (("angles", "turn=1023"), ("wave", "half"), "closed"), (("angles", "step=0.7"), ("wave", "quarter"), "closed"),
    (("angles", "turn=16777216"), "closed"), (("scale", "2"),), (("plot", ""),), (("plot", "-"), ("list", "")),
    (("plot", "-"), "json"), (("list", "some"),), (("max-ulp", "-1"),), (("max-ulp", "x"),),
]

# Every format, with how Python packs it: struct's code (3 for the 3-byte
# words), and for integers the scale and offset of its own.
FORMATS = {"binary32": "f", "binary64": "d", "binary16": "e", "bfloat16": "bfloat16", "int8": ("b", 127, 0),
           "int16": ("h", 32767, 0), "int32": ("i", 2 ** 31 - 1, 0), "q7": ("b", 128, 0), "q15": ("h", 32768, 0),
           "q31": ("i", 2 ** 31, 0), "uint8": ("B", 127, 128), "uint16": ("H", 32767, 32768),
           "uint32": ("I", 2 ** 31 - 1, 2 ** 31), "int24": ("3s", 2 ** 23 - 1, 0),
           "uint24": ("3u", 2 ** 23 - 1, 2 ** 23)}


def packed(format, values, order="<"):
    code = FORMATS[format]
    if code == "bfloat16":
        return b"".join(struct.pack(order + "H", struct.unpack("<I", struct.pack("<f", v))[0] >> 16)
                        for v in values)
    if isinstance(code, str):
        return struct.pack("%s%d%s" % (order, len(values), code), *values)
    code, scale, offset = code
    lowest, highest = {"b": (-128, 127), "h": (-32768, 32767), "i": (-2 ** 31, 2 ** 31 - 1), "B": (0, 255),
                       "H": (0, 65535), "I": (0, 2 ** 32 - 1), "3s": (-2 ** 23, 2 ** 23 - 1),
                       "3u": (0, 2 ** 24 - 1)}[code]
    whole = [min(max(round(scale * v + offset), lowest), highest) for v in values]
    if code.startswith("3"):
        return b"".join(w.to_bytes(3, "big" if order == ">" else "little", signed=code == "3s") for w in whole)
    return struct.pack("%s%d%s" % (order, len(whole), code), *whole)


def layout_tables(count):
    """A table of count entries a turn of every format, in either byte order,
    the odd ones after a header of 3 bytes, and a quarter wave with its end,
    each with the options that read it."""
    sines = [math.sin(2 * math.pi * k / count) for k in range(count)]
    quarter = [math.sin(math.pi / 2 * k / count) for k in range(count + 1)]
    for f, format in enumerate(FORMATS):
        big = f % 2 == 1 and format not in ("int8", "q7", "uint8")
        order = ">" if big else "<"
        given = (("angles", "turn=%d" % count), ("format", format)) + (("big-endian",) if big else ())
        header = 3 if f % 3 == 2 else 0
        yield given + ((("header", str(header)),) if header else ()), bytes(header) + packed(format, sines, order)
        yield ((("angles", "turn=%d" % (4 * count)), ("wave", "quarter"), "closed", ("format", format)),
               packed(format, quarter))


def lines_seeds():
    rng = random.Random(2)
    specials = [0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000, 0x7F800001, 0x7F7FFFFF,
                0x00000001, 0x3F800000, 0xBF800000, 0x358637BD, 0x3F7FFFF8, 0x4B800000, 0x4CBEBC20]
    for first in [0, 1, 314, 315, 1000, 10000, 100000, 358400, 358427]:
        for count in [1, 3, 4, 7, 8, 9, 16, 33, 100]:
            patterns = [rng.choice(specials) if rng.random() < 0.3 else
                        struct.unpack("<I", struct.pack("<f", to_binary32(rng.uniform(-1, 1))))[0]
                        if rng.random() < 0.7 else rng.getrandbits(32) for _ in range(count)]
            yield "lines-%d-%d" % (first, count), struct.pack("<I%dI" % count, first, *patterns)


def source_seeds():
    """(name, bytes) for fuzz_source: a byte that picks the kind, then a
    table of that kind as makers write it."""
    q15 = [round(32767 * math.sin(2 * math.pi * k / 64)) for k in range(64)]
    sines = [math.sin(2 * math.pi * k / 64) for k in range(64)]
    texts = [
        (0, "/* t */\n#include <stdint.h>\nstatic const int16_t t[64] = {\n  %s\n};\n" % ", ".join(map(str, q15))),
        (0, "#define S(t) const t\nS(int8_t) t[] PROGMEM = {0x00, (int8_t)-1, +3, 07, 0b1};\nint x[] = {1};"),
        (0, "const float t[64] = {%s};" % ", ".join("%.8ff" % s for s in sines)),
        (0, "std::array<double, 2> t{{0x1.8p-1, 1e-3L}};"),
        (1, "import numpy as np\nt = np.array([%s], dtype=np.int16)\n" % ", ".join(map(str, q15))),
        (1, "T = [%s]  # comment\n" % ", ".join(repr(s) for s in sines)),
        (2, '{"made_by": "x", "t": [%s]}' % ", ".join(map(str, q15))),
        (3 | 16, "angle,value\n" + "".join("%g,%.9g\n" % (k * 5.625, s) for k, s in enumerate(sines))),
        (4, "".join("%f\n" % s for s in sines)),
        (6, "# made by\n" + " ".join("%.17g" % s for s in sines)),
    ]
    for n, (pick, text) in enumerate(texts):
        yield "source-%d" % n, bytes([pick]) + text.encode()
    header = "{'descr': '<i2', 'fortran_order': False, 'shape': (64,), }".ljust(117) + "\n"
    npy = b"\x93NUMPY\x01\x00" + struct.pack("<H", len(header)) + header.encode() + struct.pack("<64h", *q15)
    yield "source-npy", bytes([5]) + npy


def write(directory, seeds):
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds:
        with open(os.path.join(directory, name), "wb") as seed:
            seed.write(data)


def whole_table_seeds():
    """Whole tables, as the checker meets them and as libFuzzer's growing
    inputs never reach: the sweep's 358,428 true sines, and the same
    big-endian, shifted and as Q15, each plainly checked and listed as
    JSON; 4096 Q15 entries a turn, checked plainly and as their layout; a
    table of 4096 entries a turn of every format, checked with its options;
    tables of other layouts, recognised; and tables of 1024 entries a turn
    with a maker's slip, checked plainly and with their layout's options."""
    angles = sweep_angles(358428)
    sines = [math.sin(math.radians(a)) for a in angles]
    quarter = [math.sin(2 * math.pi * k / 4096) for k in range(4096)]
    q15 = struct.pack("<4096h", *[round(32767 * s) for s in quarter])
    tables = [
        ("sweep", floats(sines)),
        ("big-endian", floats(sines, ">")),
        ("shifted", floats(sines[1:] + [0.0])),
        ("q15", struct.pack("<358428h", *[round(32767 * s) for s in sines])),
    ]
    for name, table in tables:
        for c, choice in enumerate([(), (("list", ""), "json")]):
            yield "whole-%s-%d" % (name, c), check_input(choice, b"", table)
    yield "whole-q15-4096", check_input((), b"", q15)
    yield "whole-q15-4096-as-1024", check_input((("angles", "turn=1024"), ("format", "int16")), b"", q15)
    for f, (layout, table) in enumerate(layout_tables(4096)):
        yield "whole-layout-%d" % f, check_input(layout, b"", table)
    # Tables of other layouts, plainly checked: recognised, as floating
    # point and as integers found signed with an offset.
    turn = [2 * math.pi * k / 1024 for k in range(1024)]
    closed = [math.pi / 2 * k / 1024 for k in range(1025)]
    for name, format, angles in [("binary32", "binary32", closed), ("binary16", "binary16", turn),
                                 ("uint16-quarter", "uint16", closed), ("uint8", "uint8", turn)]:
        yield "whole-recognised-%s" % name, check_input((), b"", packed(format, [math.sin(a) for a in angles]))
    # And with a maker's slip on top, plainly and with their options:
    # cosines, truncated and wrapped integers, radians, a length before.
    q15_turn = (("angles", "turn=1024"), ("format", "int16"))
    q15_sines = struct.pack("<1024h", *[round(32767 * math.sin(a)) for a in turn])
    slipped = [
        ("q15-cosines", q15_turn, struct.pack("<1024h", *[round(32767 * math.cos(a)) for a in turn])),
        ("q15-truncated", q15_turn, struct.pack("<1024h", *[int(32767 * math.sin(a)) for a in turn])),
        ("q7-wrapped", (("angles", "turn=1024"), ("format", "q7")),
         struct.pack("<1024b", *[(lambda r: r - 256 if r > 127 else r)(round(128 * math.sin(a))) for a in turn])),
        ("binary32-radians", (("angles", "turn=1024"),), floats([math.sin(360 * k / 1024) for k in range(1024)])),
        ("q15-length", q15_turn, struct.pack("<I", 1024) + q15_sines),
    ]
    for name, given, table in slipped:
        yield "whole-slipped-%s" % name, check_input((), b"", table)
        yield "whole-slipped-%s-as-layout" % name, check_input(given, b"", table)


def make_seeds():
    """make_sintab's command lines: every format, each family of angles, the
    waves, scales, offsets, headers, and each refused value."""
    for f, format in enumerate(FORMATS):
        for angles in ["turn=64", "step=45", "turn=1000"]:
            yield "make-%s-%s" % (format, angles), options(MAKE_OPTIONS, ("angles", angles), ("format", format))
        yield "make-%s-quarter" % format, options(MAKE_OPTIONS, ("angles", "turn=256"), ("wave", "quarter"),
                                                  "closed", ("format", format), "big-endian", ("header", "5"))
    yield "make-dac12", options(MAKE_OPTIONS, ("angles", "turn=4096"), ("format", "uint16"), ("scale", "2047"),
                                ("offset", "2048"))
    yield "make-half-scale", options(MAKE_OPTIONS, ("angles", "turn=512"), ("format", "uint8"), ("scale", "127.5"),
                                     ("offset", "127.5"))
    yield "make-largest-scale", options(MAKE_OPTIONS, ("angles", "turn=64"), ("format", "q31"),
                                        ("scale", "9007199254740992"), ("offset", "-9007199254740992"))
    yield "make-nominal", options(MAKE_OPTIONS, "nominal", ("angles", "turn=8"))
    for b, bad in enumerate(BAD_VALUES):
        given = tuple(option for option in bad if (option[0] if isinstance(option, tuple) else option) in MAKE_OPTIONS)
        if given:
            yield "make-bad-%d" % b, options(MAKE_OPTIONS, *given)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.split("\n\n")[-1].strip())
    write(os.path.join(argv[1], "fuzz_check"), check_seeds())
    write(os.path.join(argv[1], "fuzz_check_whole"), whole_table_seeds())
    write(os.path.join(argv[1], "fuzz_lines"), lines_seeds())
    write(os.path.join(argv[1], "fuzz_make"), make_seeds())
    write(os.path.join(argv[1], "fuzz_source"), source_seeds())


if __name__ == "__main__":
    main(sys.argv)
