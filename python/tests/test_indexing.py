"""Reads and writes through every kind of index agree with numpy on the same
data."""

import numpy as np
import pytest

import zarvo

READ_KEYS = [
    Ellipsis, (), 0, -1, 4, (2, 3, 4), (-1, -2, -3), (slice(2, 5), slice(None), 6),
    (slice(2, 5), Ellipsis, 6), (Ellipsis, 0), (1, Ellipsis), (slice(None, None, -1),),
    (slice(None, None, 2), slice(1, None, 3), slice(None, None, -2)),
    (slice(4, 0, -3), slice(-1, -7, -1), 3), (slice(-3, None), slice(-100, 100)),
    (slice(3, 1),), (slice(1, 2), slice(5, 5), slice(None)), (np.int64(2), np.int8(-1)),
    (slice(None), slice(None, None, 5), slice(6, None, -4)),
]


@pytest.mark.parametrize("key", READ_KEYS, ids=repr)
def test_read_matches_numpy(grid_file, key):
    path, data = grid_file
    with zarvo.File(path) as f:
        got = f.variables["series"][key]
        want = data["series"][key]
        assert type(got) is type(want)
        assert np.shape(got) == np.shape(want) and np.array_equal(got, want)
        if isinstance(got, np.ndarray):
            assert got.dtype == np.float64


def test_plain_read_is_the_buffer_the_core_filled(grid_file):
    path, data = grid_file
    with zarvo.File(path) as f:
        got = f.variables["series"][1:3, 2:4]
        assert got.base is None and got.flags.c_contiguous and got.flags.owndata
        # A strided result does not keep the whole covering slab alive.
        assert f.variables["series"][::4, ::3].base is None
        out = np.empty((2, 7))
        assert f.variables["series"].get((slice(1, 3), 2), out=out) is out
        assert np.array_equal(out, data["series"][1:3, 2])
        for wrong in (np.empty((2, 7), "f4"), np.empty((7, 2)).T, np.empty((3, 7))):
            with pytest.raises(ValueError):
                f.variables["series"].get((slice(1, 3), 2), out=wrong)


@pytest.mark.parametrize("key", [5, -6, (0, 6), (0, 0, 7), (0, 0, 0, 0), "a",
                                 (slice(None), [1, 9]), (slice(None), [True, False]),
                                 (slice(None), [[1]]), (slice(None), [1.0]), None,
                                 (Ellipsis, Ellipsis), 1.0, True])
def test_bad_read_indexes_raise_index_errors(grid_file, key):
    path, _ = grid_file
    with zarvo.File(path) as f:
        with pytest.raises(IndexError):
            f.variables["series"][key]


def test_zero_step_is_refused(grid_file):
    path, _ = grid_file
    with zarvo.File(path) as f:
        with pytest.raises(ValueError):
            f.variables["grid"][::0]


WRITE_KEYS = [
    (Ellipsis, 0), (slice(1, 4), slice(2, 6)), (slice(None, None, -1), 3),
    (slice(None, None, 2), slice(None, None, -3)), (-1, slice(1, None, 2)), (2, 3),
    (slice(5, 0, -2), Ellipsis),
]


@pytest.mark.parametrize("key", WRITE_KEYS, ids=repr)
def test_write_matches_numpy(grid_file, key):
    path, data = grid_file
    want = data["grid"].copy()
    values = -np.arange(np.asarray(want[key]).size, dtype="i4").reshape(np.shape(want[key]))
    want[key] = values
    with zarvo.File(path, "r+") as f:
        f.variables["grid"][key] = values
    with zarvo.File(path) as f:
        assert np.array_equal(f.variables["grid"][...], want)


def test_writes_broadcast_like_numpy(grid_file):
    path, data = grid_file
    want = data["grid"].copy()
    want[1:3] = np.arange(7)
    want[5] = 9
    with zarvo.File(path, "r+") as f:
        f.variables["grid"][1:3] = np.arange(7, dtype="i2")
        f.variables["grid"][5] = 9
        with pytest.raises(ValueError):
            f.variables["grid"][1:3] = np.arange(6, dtype="i4")
        assert np.array_equal(f.variables["grid"][...], want)


def test_record_writes_past_the_end_add_records(grid_file):
    path, data = grid_file
    with zarvo.File(path, "r+") as f:
        series = f.variables["series"]
        series[7] = np.ones((6, 7))
        series[8:] = np.zeros((2, 6, 7))  # open end: length from the value
        assert f.dimensions["time"].size == 10
        got = series[...]
    assert np.array_equal(got[:5], data["series"])
    assert (got[5:7] == zarvo.FILL_VALUES[6]).all()
    assert (got[7] == 1).all() and (got[8:] == 0).all()


def test_reads_past_the_records_are_index_errors(grid_file):
    path, _ = grid_file
    with zarvo.File(path) as f:
        with pytest.raises(IndexError):
            f.variables["series"][5]
        assert f.variables["series"][5:9].shape == (0, 6, 7)
