"""Small reads of integers and unit-step slices take a short path that keeps
what cannot change about a variable (type, dimensions, fixed lengths) and
asks afresh what can (the record count, the name): it must agree with numpy
and with the general path, and follow a file that changes under it."""

import numpy as np
import pytest

import zarvo

SIMPLE_KEYS = [
    0, -1, 3, (2, 3), (-1, -6), (2, slice(1, 4)), (slice(None), 5), (slice(-3, None), 0),
    (slice(4, 2), 1), (slice(0, 100), slice(-100, 3)), (1, slice(5, 5)), (slice(2, 3),),
]


@pytest.mark.parametrize("key", SIMPLE_KEYS, ids=repr)
@pytest.mark.parametrize("name", ["grid", "series"])
def test_simple_keys_match_numpy(grid_file, name, key):
    path, data = grid_file
    with zarvo.File(path) as f:
        v = f.variables[name]
        for _ in range(2):  # the first read fills what the variable keeps
            got, want = v[key], data[name][key]
            assert type(got) is type(want)
            assert np.shape(got) == np.shape(want) and np.array_equal(got, want)
            if isinstance(got, np.ndarray):
                assert got.dtype == want.dtype
                assert got.base is None and got.flags.owndata and got.flags.writeable


@pytest.mark.parametrize("name, key", [("series", 5), ("series", (5, 0, 0)),
                                       ("series", (100, slice(1, 3))), ("series", -6),
                                       ("grid", 6), ("grid", (0, 7))], ids=repr)
def test_indexes_past_the_end_raise_index_errors(grid_file, name, key):
    path, _ = grid_file
    with zarvo.File(path) as f:
        v = f.variables[name]
        v[0]
        with pytest.raises(IndexError):
            v[key]


def test_a_held_variable_follows_records_renames_and_redefinitions(grid_file):
    path, data = grid_file
    series = data["series"]
    with zarvo.File(path) as reader:
        v = reader.variables["series"]
        assert np.array_equal(v[-1, 2], series[-1, 2])
        with zarvo.File(path, "r+") as writer:
            w = writer.variables["series"]
            w.append(np.full((6, 7), 7.5))
            writer.sync()
            with pytest.raises(IndexError):
                v[5, 0]  # not synced yet: the reader still sees five records
            reader.sync()
            assert v[5, 0].tolist() == [7.5] * 7 and v[-1, 1, 2] == 7.5
            assert v.shape == (6, 6, 7)
            w.rename("s")
            writer.define_variable("late", "i2", ("time", "x"))
            writer.variables["late"][6] = np.arange(7, dtype="i2")
            writer.sync()
        reader.sync()
        assert v.name == "s" and v.shape == (7, 6, 7)
        assert np.array_equal(v[2, 1:4, -1], series[2, 1:4, -1])
        assert np.isnan(v[6, 0, 0]) or v[6, 0, 0] > 1e36  # a record only "late" wrote
        late = reader.variables["late"]
        assert late[6, 2:5].tolist() == [2, 3, 4] and late[0, 0] == -32767
