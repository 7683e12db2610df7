#!/usr/bin/python3
"""python_read.py: the cost of reading a large float variable from Python,
against the C API's cost for the same read.

    ZARVO_LIBRARY=build/core/libzarvo.so PYTHONPATH=python \\
        /usr/bin/python3 bench/python_read.py [--mib 256] [--rounds 7] [--dir D]

Writes one file holding a float variable of the given size, then times whole
reads of it, the variants interleaved round by round, the file in the page
cache (warmed by a first untimed read):

    C via ctypes     zvvarget called directly into a new numpy array
    Python v[...]    the package's read, which allocates its result
    C warm buffer    zvvarget into one array reused every round
    Python get(out)  the package's read into that same reused array
    C program warm   a small C program compiled here, reading into a buffer
                     whose pages it has touched (a C caller's best case)

The first two allocate the result every time, as a program that reads a
variable does, with the same allocator, so they include the kernel's cost
of providing fresh pages alike.  The target: Python v[...] within 1.2x of
the C API's time for the same read, i.e. of C via ctypes; the warm variants
show the same comparison without the allocation.
"""

import argparse
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))

import zarvo  # noqa: E402
from zarvo import _library  # noqa: E402

C_PROGRAM = r"""
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include "zarvo.h"
/* c_read FILE ROWS COLS: seconds for one whole read of variable 0 into a
 * buffer that has been read into before (its pages are mapped). */
static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}
int main(int argc, char** argv) {
  int id;
  long start[2] = {0, 0}, count[2];
  if (argc != 4 || zv__open(argv[1], ZV_NOWRITE, NULL, &id) != 0) return 1;
  count[0] = atol(argv[2]);
  count[1] = atol(argv[3]);
  size_t n = (size_t)count[0] * (size_t)count[1];
  float* values = malloc(n * sizeof(float));
  if (!values) return 1;
  memset(values, 0xff, n * sizeof(float)); /* not 0: that would become calloc */
  double began = now();
  if (zvvarget(id, 0, start, count, values) == -1) return 1;
  printf("%.9f\n", now() - began);
  free(values);
  return zvclose(id) != 0;
}
"""

def pattern(begin, end):
    """Exact in float32, so that a read can be checked."""
    return (np.arange(begin, end, dtype=np.int64) % 4093).astype(np.float32)


def write_file(path, rows, cols):
    with zarvo.File(path, "w", large=True, fill=False) as f:
        f.define_dimension("row", rows)
        f.define_dimension("col", cols)
        v = f.define_variable("data", "f4", ("row", "col"))
        block = max(1, rows // 16)
        for first in range(0, rows, block):
            n = min(block, rows - first)
            v[first:first + n] = pattern(first * cols, (first + n) * cols).reshape(n, cols)


def build_c_program(folder):
    compiler = shutil.which("cc") or shutil.which("gcc")
    library = os.path.realpath(_library.path) if os.sep in _library.path else None
    if compiler is None or library is None:
        return None
    source = os.path.join(folder, "c_read.c")
    program = os.path.join(folder, "c_read")
    with open(source, "w") as out:
        out.write(C_PROGRAM)
    include = os.path.join(os.path.dirname(HERE), "core", "include")
    subprocess.run([compiler, "-O2", "-I", include, source, library, "-o", program,
                    "-Wl,-rpath," + os.path.dirname(library)], check=True)
    return program


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--dir", default=None, help="folder for the data file")
    args = parser.parse_args()

    cols = 256 * 1024  # 1 MiB of floats per row
    rows = args.mib
    folder = tempfile.mkdtemp(prefix="zarvo-python-read-", dir=args.dir)
    path = os.path.join(folder, "read.zv")
    try:
        write_file(path, rows, cols)
        c_program = build_c_program(folder)
        lib = _library.lib
        fid = ctypes.c_int()
        assert lib.zv__open(path.encode(), 0, None, ctypes.byref(fid)) == 0
        start = (ctypes.c_long * 2)(0, 0)
        count = (ctypes.c_long * 2)(rows, cols)
        f = zarvo.File(path)
        v = f.variables["data"]
        warm = np.empty((rows, cols), dtype=np.float32)
        warm.fill(0)

        def c_ctypes():
            out = np.empty((rows, cols), dtype=np.float32)
            assert lib.zvvarget(fid.value, 0, start, count, out.ctypes.data) == 0

        def c_warm():
            assert lib.zvvarget(fid.value, 0, start, count, warm.ctypes.data) == 0

        def python_read():
            v[...]

        def python_into():
            v.get(out=warm)

        def timed(function):
            began = time.perf_counter()
            function()
            return time.perf_counter() - began

        variants = {}
        if c_program:
            variants["C program warm"] = lambda: float(subprocess.run(
                [c_program, path, str(rows), str(cols)], check=True, capture_output=True,
                text=True).stdout)
        variants["C via ctypes"] = lambda: timed(c_ctypes)
        variants["Python v[...]"] = lambda: timed(python_read)
        variants["C warm buffer"] = lambda: timed(c_warm)
        variants["Python get(out)"] = lambda: timed(python_into)

        assert np.array_equal(v[-1, -4:], pattern(rows * cols - 4, rows * cols))
        for run in variants.values():
            run()  # warm the page cache and the code paths
        times = {name: [] for name in variants}
        for _ in range(args.rounds):
            for name, run in variants.items():
                times[name].append(run())
        f.close()
        lib.zvclose(fid.value)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print("read of a %d MiB float variable, %d rounds, page cache warm" % (args.mib, args.rounds))
    print("%-16s %10s %10s %10s" % ("variant", "median ms", "min ms", "GiB/s"))
    for name, values in times.items():
        median = statistics.median(values)
        print("%-16s %10.1f %10.1f %10.2f" % (name, median * 1e3, min(values) * 1e3,
                                              args.mib / 1024 / median))
    ratio = statistics.median(times["Python v[...]"]) / statistics.median(times["C via ctypes"])
    print("Python v[...] / C via ctypes: %.3fx (target <= 1.2x: %s)"
          % (ratio, "met" if ratio <= 1.2 else "MISSED"))
    for reference in ("C warm buffer", "C program warm"):
        if reference in times:
            print("Python get(out) / %s: %.3fx" % (reference, statistics.median(
                times["Python get(out)"]) / statistics.median(times[reference])))
    return 0 if ratio <= 1.2 else 1


if __name__ == "__main__":
    sys.exit(main())
