#!/usr/bin/python3
"""python_dask_mean.py: a mean over many zarvo files with xarray and dask,
on 1 and on 4 worker processes.

    ZARVO_LIBRARY=build/core/libzarvo.so PYTHONPATH=python \\
        /usr/bin/python3 bench/python_dask_mean.py [--files 32] [--mib 128] [--dir D]

Writes FILES files of MIB MiB each (a float variable over time, y, x; the
record dimension is time) once into a scratch folder, then times
`xr.open_mfdataset(files, engine="zarvo", parallel=True)` followed by the
mean of the whole variable, on a distributed.LocalCluster of 1 and of 4
worker processes (one thread each), each twice; the scratch folder is removed
at the end.  The files are in the page cache after writing (the machine
permitting), so the figure is the cost of reading through the package and
of dask, not of the disk.  Both runs must give the same mean.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))

import xarray as xr  # noqa: E402
import distributed  # noqa: E402

import zarvo  # noqa: E402

Y, X = 256, 512  # one record: 512 KiB of float32


def write_files(folder, count, mib):
    records = max(1, (mib << 20) // (Y * X * 4))
    paths = []
    rng = np.random.default_rng(1)
    block = rng.random((records, Y, X), dtype=np.float32)
    for i in range(count):
        time_axis = np.arange(i * records, (i + 1) * records, dtype="f8")
        ds = xr.Dataset({"v": (("time", "y", "x"), block + np.float32(i))},
                        coords={"time": time_axis})
        path = os.path.join(folder, "part%03d.zv" % i)
        zarvo.to_file(ds, path, unlimited_dims="time")
        paths.append(path)
    return paths, records


def timed_mean(paths, workers, records):
    with distributed.LocalCluster(processes=True, n_workers=workers, threads_per_worker=1,
                                  dashboard_address=None, silence_logs=50) as cluster, \
            distributed.Client(cluster):
        times = []
        for _ in range(2):
            start = time.perf_counter()
            with xr.open_mfdataset(paths, engine="zarvo", combine="by_coords", parallel=True,
                                   chunks={"time": max(1, records // 2)}) as ds:
                mean = float(ds["v"].mean())
            times.append(time.perf_counter() - start)
    return min(times), mean


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=32)
    parser.add_argument("--mib", type=int, default=128)
    parser.add_argument("--dir", default=None, help="scratch folder parent")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="zarvo-dask-", dir=args.dir)
    try:
        start = time.perf_counter()
        paths, records = write_files(folder, args.files, args.mib)
        total = sum(os.path.getsize(p) for p in paths)
        print("wrote %d files, %.2f GiB in %.1f s" % (len(paths), total / 2 ** 30,
                                                      time.perf_counter() - start))
        results = {}
        for workers in (1, 4):
            seconds, mean = timed_mean(paths, workers, records)
            results[workers] = (seconds, mean)
            print("%d worker process%s: %.2f s, %.2f GiB/s, mean %.6f" % (
                workers, "" if workers == 1 else "es", seconds, total / 2 ** 30 / seconds, mean))
        if not np.isclose(results[1][1], results[4][1], rtol=1e-6):
            print("the means differ", file=sys.stderr)
            return 1
        print("speed-up on 4 workers: %.2fx" % (results[1][0] / results[4][0]))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
