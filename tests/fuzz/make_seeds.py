"""Makes the fuzz targets' seed corpora: for fuzz_check, short tables of
true sines and of each slip that the checker names, odd lengths, zeros,
NaNs, infinities and random bytes, each under a few choices of options, and
apart (fuzz_check_whole) whole tables, which CI fuzzes with libFuzzer's
-len_control=0; for fuzz_lines, runs of special, boundary and random
entries at angles across the sweep. Nothing here is kept in the sources: the seeds are made at build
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


# The options byte: bit 0 the nominal angles, 1 --list, 2 --json, 3 a plot,
# 4-6 the tolerance's index, 7 another layout, which the next byte's top 3
# bits choose.
CHOICES = [0x00, 0x01, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x18, 0x2C, 0x7F, 0x80, 0x86, 0x8A]


def check_seeds():
    names = [b"", b"sintab.bin", b"caf\xe9\x01\\.bin"]
    for n, (name, table) in enumerate(tables()):
        for choice in CHOICES:
            table_name = names[(n + choice) % len(names)]
            layout = (n % 8) << 5 if choice & 0x80 else 0
            yield "%s-%02x" % (name, choice), bytes([choice, len(table_name) | layout]) + table_name + table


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


def write(directory, seeds):
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds:
        with open(os.path.join(directory, name), "wb") as seed:
            seed.write(data)


def whole_table_seeds():
    """Whole tables, as the checker meets them and as libFuzzer's growing
    inputs never reach: the sweep's 358,428 true sines, and the same
    big-endian, shifted and as Q15, each plainly checked and listed as
    JSON; 4096 Q15 entries a turn, checked plainly and as their layout."""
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
        for choice in (0x00, 0x06):
            yield "whole-%s-%02x" % (name, choice), bytes([choice, 0]) + table
    # Bit 7 with the name's length byte 0: the first other layout, 1024
    # Q15 entries a turn; this table is 4096.
    yield "whole-q15-4096", bytes([0x00, 0]) + q15
    yield "whole-q15-4096-as-1024", bytes([0x80, 0]) + q15


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.split("\n\n")[-1].strip())
    write(os.path.join(argv[1], "fuzz_check"), check_seeds())
    write(os.path.join(argv[1], "fuzz_check_whole"), whole_table_seeds())
    write(os.path.join(argv[1], "fuzz_lines"), lines_seeds())


if __name__ == "__main__":
    main(sys.argv)
