#!/usr/bin/python3
"""python_slices.py: the cost of many small reads from Python, against the
floor of calling the core directly.

    ZARVO_LIBRARY=build/core/libzarvo.so PYTHONPATH=python \\
        /usr/bin/python3 bench/python_slices.py [--reads 100000] [--rounds 5]

Writes one file holding a 1000 x 1000 double variable and a record variable
of 1000 records x 64 doubles, then times, round by round, interleaved:

    raw ctypes       zvvarget of a 1 x 4 slab into one reused buffer, called
                     through ctypes with prebuilt argument arrays (the floor:
                     no Python work but the call itself)
    v[i, j:j+4]      the package's read of the same slabs, which checks the
                     key, allocates its result and returns it
    r[i, j:j+4]      the same on the record variable, whose record count is
                     asked afresh on every read

The corners are the same random ones in every variant.  Prints seconds per
whole loop (median over rounds) and microseconds per read.
"""

import argparse
import ctypes
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))

import zarvo  # noqa: E402
from zarvo import _library  # noqa: E402

SIDE = 1000
WIDTH = 64


def write_file(path):
    with zarvo.File(path, "w", fill=False) as f:
        f.define_dimension("row", SIDE)
        f.define_dimension("col", SIDE)
        f.define_dimension("time", None)
        f.define_dimension("x", WIDTH)
        grid = f.define_variable("grid", "f8", ("row", "col"))
        rec = f.define_variable("rec", "f8", ("time", "x"))
        grid[...] = np.arange(SIDE * SIDE, dtype=np.float64).reshape(SIDE, SIDE)
        rec[0:SIDE] = np.arange(SIDE * WIDTH, dtype=np.float64).reshape(SIDE, WIDTH)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--reads", type=int, default=100000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--dir", default=None, help="folder for the data file")
    args = parser.parse_args()
    rng = random.Random(7)
    corners = [(rng.randrange(SIDE), rng.randrange(WIDTH - 4)) for _ in range(args.reads)]
    folder = tempfile.mkdtemp(prefix="zarvo-python-slices-", dir=args.dir)
    path = os.path.join(folder, "slices.zv")
    try:
        write_file(path)
        f = zarvo.File(path)
        grid, rec = f.variables["grid"], f.variables["rec"]
        lib = _library.lib
        fid = ctypes.c_int()
        assert lib.zv__open(path.encode(), 0, None, ctypes.byref(fid)) == 0
        out = np.empty(4)
        address = out.ctypes.data
        start = (ctypes.c_long * 2)()
        count = (ctypes.c_long * 2)(1, 4)
        get = lib.zvvarget
        grid_id = grid.id

        def raw():
            for i, j in corners:
                start[0] = i
                start[1] = j
                get(fid.value, grid_id, start, count, address)

        def package_fixed():
            for i, j in corners:
                grid[i, j:j + 4]

        def package_record():
            for i, j in corners:
                rec[i, j:j + 4]

        i, j = corners[-1]
        assert np.array_equal(grid[i, j:j + 4], np.arange(4) + i * SIDE + j)
        assert np.array_equal(rec[i, j:j + 4], np.arange(4) + i * WIDTH + j)
        variants = {"raw ctypes": raw, "v[i, j:j+4]": package_fixed,
                    "r[i, j:j+4]": package_record}
        times = {name: [] for name in variants}
        for function in variants.values():
            function()  # warm-up
        for round_number in range(args.rounds):
            order = list(variants.items())
            if round_number % 2:
                order.reverse()
            for name, function in order:
                began = time.perf_counter()
                function()
                times[name].append(time.perf_counter() - began)
        f.close()
        lib.zvclose(fid.value)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print("%d reads of a 1 x 4 double slab, %d rounds" % (args.reads, args.rounds))
    print("%-14s %10s %12s %10s" % ("variant", "median s", "us per read", "x raw"))
    floor = statistics.median(times["raw ctypes"])
    for name, values in times.items():
        median = statistics.median(values)
        print("%-14s %10.3f %12.2f %10.2f" % (name, median, median / args.reads * 1e6,
                                             median / floor))
    return 0


if __name__ == "__main__":
    sys.exit(main())
