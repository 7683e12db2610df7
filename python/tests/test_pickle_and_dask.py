"""Files and Datasets travel to other processes: a reader pickles as its
path, a writer refuses; open_mfdataset(parallel=True) on a cluster of worker
processes gives what a serial run gives."""

import pickle

import numpy as np
import pytest

import zarvo

xr = pytest.importorskip("xarray")


def test_a_reader_pickles_and_a_writer_refuses(grid_file, tmp_path):
    path, data = grid_file
    with zarvo.File(path) as f:
        series = f.variables["series"]
        copy = pickle.loads(pickle.dumps(series))
        assert copy._file is not f and copy._file.mode == "r"
        assert np.array_equal(copy[1:3, ::2], data["series"][1:3, ::2])
        copy._file.close()
    with zarvo.File(path, "r+") as writer, pytest.raises(TypeError, match="writing"):
        pickle.dumps(writer)
    closed = zarvo.File(path)
    closed.close()
    with pytest.raises(TypeError, match="closed"):
        pickle.dumps(closed)


def test_a_lazy_dataset_pickles_and_reads_after_eviction(tmp_path):
    paths = []
    for i in range(3):
        paths.append(str(tmp_path / ("part%d.zv" % i)))
        xr.Dataset({"v": ("x", np.arange(4, dtype="f4") + i)}).zarvo.to_file(paths[-1])
    # A cache of one file: each open evicts (closes) the one before.
    with xr.set_options(file_cache_maxsize=1):
        datasets = [xr.open_dataset(p, engine="zarvo") for p in paths]
        for i, ds in enumerate(datasets):
            travelled = pickle.loads(pickle.dumps(ds))
            assert travelled["v"].values.tolist() == [i, i + 1, i + 2, i + 3]
            assert ds["v"][[0, 2]].values.tolist() == [i, i + 2]
        for ds in datasets:
            ds.close()


@pytest.fixture(scope="module")
def parts(tmp_path_factory):
    folder = tmp_path_factory.mktemp("parts")
    rng = np.random.default_rng(7)
    paths = []
    for i in range(8):
        time = np.arange(i * 25, (i + 1) * 25, dtype="f8")
        ds = xr.Dataset({"tas": (("time", "y", "x"), rng.normal(280, 5, (25, 16, 12))
                                 .astype("f4"))},
                        coords={"time": ("time", time), "y": np.arange(16.0)})
        paths.append(str(folder / ("tas_%d.zv" % i)))
        zarvo.to_file(ds, paths[-1], unlimited_dims="time")
    return paths


def test_open_mfdataset_on_worker_processes_matches_serial(parts):
    distributed = pytest.importorskip("distributed")
    pytest.importorskip("dask")
    with xr.open_mfdataset(parts, engine="zarvo", combine="by_coords") as serial_ds:
        serial = serial_ds["tas"].mean("time").compute(scheduler="synchronous")
    with distributed.LocalCluster(processes=True, n_workers=4, threads_per_worker=1,
                                  dashboard_address=None, silence_logs=50) as cluster, \
            distributed.Client(cluster) as client:
        with xr.open_mfdataset(parts, engine="zarvo", combine="by_coords",
                               parallel=True) as ds:
            assert ds.sizes["time"] == 200
            result = client.compute(ds["tas"].mean("time")).result()
            workers = client.run(lambda: __import__("os").getpid())
    assert len(set(workers.values())) == 4
    xr.testing.assert_identical(result, serial)
