#!/usr/bin/python3
"""python_vs_h5py.py: small slices from Python, zarvo against h5py.

    ZARVO_LIBRARY=build/core/libzarvo.so PYTHONPATH=python \\
        /usr/bin/python3 bench/python_vs_h5py.py [--reads 100000] [--rounds 7]

A comparison script only: h5py (Debian's python3-h5py) is needed here and
nowhere else.  Writes a 1000 x 1000 double variable with zarvo and the same
values as a contiguous HDF5 dataset, then times, round by round, interleaved
(the order flips every round), the loop

    for i, j in corners: v[i, j:j+4]

on each, with the same random corners.  Prints the median seconds per loop
and the median over rounds of zarvo / h5py within the same round.
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

import h5py
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))

import zarvo  # noqa: E402

SIDE = 1000


def write_files(zarvo_path, h5_path, values):
    with zarvo.File(zarvo_path, "w", fill=False) as f:
        f.define_dimension("row", SIDE)
        f.define_dimension("col", SIDE)
        f.define_variable("grid", "f8", ("row", "col"))[...] = values
    with h5py.File(h5_path, "w") as f:
        f.create_dataset("grid", data=values)  # contiguous: no chunks given


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--reads", type=int, default=100000)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--dir", default=None, help="folder for the data files")
    args = parser.parse_args()
    rng = random.Random(7)
    corners = [(rng.randrange(SIDE), rng.randrange(SIDE - 4)) for _ in range(args.reads)]
    values = np.arange(SIDE * SIDE, dtype=np.float64).reshape(SIDE, SIDE)
    folder = tempfile.mkdtemp(prefix="zarvo-vs-h5py-", dir=args.dir)
    try:
        zarvo_path = os.path.join(folder, "grid.zv")
        h5_path = os.path.join(folder, "grid.h5")
        write_files(zarvo_path, h5_path, values)
        zf = zarvo.File(zarvo_path)
        hf = h5py.File(h5_path, "r")
        zgrid, hgrid = zf.variables["grid"], hf["grid"]
        assert hgrid.chunks is None

        def loop(v):
            for i, j in corners:
                v[i, j:j + 4]

        for i, j in corners[:1000]:
            assert np.array_equal(zgrid[i, j:j + 4], hgrid[i, j:j + 4])
        variants = {"zarvo": zgrid, "h5py": hgrid}
        times = {name: [] for name in variants}
        for v in variants.values():
            loop(v)  # warm-up
        for round_number in range(args.rounds):
            order = list(variants.items())
            if round_number % 2:
                order.reverse()
            for name, v in order:
                began = time.perf_counter()
                loop(v)
                times[name].append(time.perf_counter() - began)
        zf.close()
        hf.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    ratios = [z / h for z, h in zip(times["zarvo"], times["h5py"])]
    print("%d reads of v[i, j:j+4] from a %d x %d double variable, %d rounds"
          % (args.reads, SIDE, SIDE, args.rounds))
    for name, seconds in times.items():
        median = statistics.median(seconds)
        print("%-6s %8.3f s  %6.2f us per read" % (name, median, median / args.reads * 1e6))
    print("zarvo / h5py (median of per-round ratios): %.3f" % statistics.median(ratios))
    return 0


if __name__ == "__main__":
    sys.exit(main())
