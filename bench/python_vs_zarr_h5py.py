#!/usr/bin/python3
"""python_vs_zarr_h5py.py: a chunked, compressed field from Python, zarvo
against zarr and h5py.

    ZARVO_LIBRARY=build/core/libzarvo.so PYTHONPATH=python \\
        /usr/bin/python3 bench/python_vs_zarr_h5py.py [--rounds 5] [--cores 0-3]

A comparison script only: zarr (Debian's python3-zarr) and h5py
(python3-h5py) are needed here and nowhere else.  Writes and reads back the
smooth 256 MiB float32 field of bench/chunk_bench.cpp, shape (time, y, x) =
(512, 256, 512), values rounded to 0.01, in chunks of 8 x 256 x 512:

    zarvo  zstd level 3, shuffle (the record dimension is time)
    zarr   Blosc zstd clevel 3, byte shuffle, as many Blosc threads as cores
    h5py   deflate level 4, shuffle

Each trial (one write, or one read of the whole field) is a fresh process
pinned to the same cores with taskset; the field is made before the clock
starts.  Rounds are interleaved and the order of the three rotates every
round.  The first round's reads are checked against the field.  Reads
follow their writes, so the files are in the page cache for all three:
these are the costs of the codecs and the libraries, not of the disk.
Prints the median seconds of each, the stored bytes, zarvo / zarr (median
of the per-round ratios) and each one's stored size against HDF5's.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SHAPE = (512, 256, 512)
CHUNKS = (8, 256, 512)
LIBRARIES = ("zarvo", "zarr", "h5py")
SUFFIXES = {"zarvo": ".zv", "zarr": ".zarr", "h5py": ".h5"}


def smooth_field():
    """The field of bench/chunk_bench.cpp, made slab by slab in double as
    there, so that the temporaries stay small."""
    times, ny, nx = SHAPE
    field = np.empty(SHAPE, dtype=np.float32)
    y = np.arange(ny, dtype=np.float64)[:, None]
    x = np.arange(nx, dtype=np.float64)[None, :]
    for t in range(times):
        v = (15.0 + 8.0 * np.sin(2 * np.pi * (x / 512.0 + t / 365.0))
             + 5.0 * np.cos(2 * np.pi * y / 256.0)
             + 2.0 * np.sin(2 * np.pi * (3.0 * x / 512.0 + 2.0 * y / 256.0 + t / 97.0))
             + 0.002 * t)
        field[t] = np.round(v * 100.0) / 100.0
    return field


def write_zarvo(path, field):
    sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))
    import zarvo
    began = time.perf_counter()
    with zarvo.File(path, "w", fill=False) as f:
        f.define_dimension("time", None)
        f.define_dimension("y", SHAPE[1])
        f.define_dimension("x", SHAPE[2])
        v = f.define_variable("field", "f4", ("time", "y", "x"), chunks=CHUNKS,
                              compression="zstd", level=3, shuffle=True)
        v[0:SHAPE[0]] = field
    return time.perf_counter() - began


def read_zarvo(path):
    sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))
    import zarvo
    began = time.perf_counter()
    with zarvo.File(path) as f:
        values = f.variables["field"][...]
    return time.perf_counter() - began, values


def _blosc_threads():
    from numcodecs import blosc
    blosc.set_nthreads(len(os.sched_getaffinity(0)))


def write_zarr(path, field):
    import zarr
    from numcodecs import Blosc
    _blosc_threads()
    began = time.perf_counter()
    z = zarr.open(path, mode="w", shape=SHAPE, chunks=CHUNKS, dtype="f4",
                  compressor=Blosc(cname="zstd", clevel=3, shuffle=Blosc.SHUFFLE))
    z[...] = field
    return time.perf_counter() - began


def read_zarr(path):
    import zarr
    _blosc_threads()
    began = time.perf_counter()
    values = zarr.open(path, mode="r")[...]
    return time.perf_counter() - began, values


def write_h5py(path, field):
    import h5py
    began = time.perf_counter()
    with h5py.File(path, "w") as f:
        f.create_dataset("field", data=field, chunks=CHUNKS, compression="gzip",
                         compression_opts=4, shuffle=True)
    return time.perf_counter() - began


def read_h5py(path):
    import h5py
    began = time.perf_counter()
    with h5py.File(path, "r") as f:
        values = f["field"][...]
    return time.perf_counter() - began, values


def stored_bytes(path):
    if not os.path.isdir(path):
        return os.path.getsize(path)
    return sum(os.path.getsize(os.path.join(folder, name))
               for folder, _, names in os.walk(path) for name in names)


def trial(library, operation, path, check):
    """One trial in this process: its result as JSON on standard output."""
    result = {}
    if operation == "write":
        field = smooth_field()
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)
        result["seconds"] = globals()["write_" + library](path, field)
        result["bytes"] = stored_bytes(path)
    else:
        result["seconds"], values = globals()["read_" + library](path)
        if check and not np.array_equal(values, smooth_field()):
            raise SystemExit("%s read back other values than it wrote" % library)
    print(json.dumps(result))


def run_trial(cores, library, operation, path, check):
    command = ["taskset", "-c", cores, sys.executable, os.path.abspath(__file__),
               "--trial", library, operation, path] + (["--check"] if check else [])
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise SystemExit("%s %s failed:\n%s%s" % (library, operation, done.stdout, done.stderr))
    return json.loads(done.stdout.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cores", default="0-3", help="the cores of every trial (taskset -c)")
    parser.add_argument("--dir", default=None, help="folder for the data files")
    parser.add_argument("--trial", nargs=3, metavar=("LIBRARY", "OPERATION", "PATH"),
                        help=argparse.SUPPRESS)
    parser.add_argument("--check", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.trial:
        trial(*args.trial, args.check)
        return 0
    folder = tempfile.mkdtemp(prefix="zarvo-vs-zarr-h5py-", dir=args.dir)
    paths = {name: os.path.join(folder, "field" + SUFFIXES[name]) for name in LIBRARIES}
    writes = {name: [] for name in LIBRARIES}
    reads = {name: [] for name in LIBRARIES}
    stored = {}
    try:
        for round_number in range(args.rounds):
            shift = round_number % len(LIBRARIES)
            order = LIBRARIES[shift:] + LIBRARIES[:shift]
            for name in order:
                done = run_trial(args.cores, name, "write", paths[name], False)
                writes[name].append(done["seconds"])
                stored[name] = done["bytes"]
            for name in order:
                done = run_trial(args.cores, name, "read", paths[name], round_number == 0)
                reads[name].append(done["seconds"])
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    raw = 4 * SHAPE[0] * SHAPE[1] * SHAPE[2]
    print("%d MiB float32 %s in chunks of %s, %d rounds, cores %s"
          % (raw >> 20, "x".join(map(str, SHAPE)), "x".join(map(str, CHUNKS)), args.rounds,
             args.cores))
    print("%-6s %9s %9s %13s %9s %9s" % ("", "write s", "read s", "stored bytes",
                                         "stored/raw", "vs HDF5"))
    for name in LIBRARIES:
        print("%-6s %9.3f %9.3f %13d %9.3f %9.3f"
              % (name, statistics.median(writes[name]), statistics.median(reads[name]),
                 stored[name], stored[name] / raw, stored[name] / stored["h5py"]))
    write_ratio = statistics.median(z / r for z, r in zip(writes["zarvo"], writes["zarr"]))
    read_ratio = statistics.median(z / r for z, r in zip(reads["zarvo"], reads["zarr"]))
    print("zarvo / zarr write: %.3f (target at most 0.5)" % write_ratio)
    print("zarvo / zarr read:  %.3f (target at most 0.7)" % read_ratio)
    print("zarvo / HDF5 stored: %.3f (target at most 1)" % (stored["zarvo"] / stored["h5py"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
