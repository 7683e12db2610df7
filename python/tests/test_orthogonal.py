"""Orthogonal indexing (lists, integer arrays, boolean masks per axis) on
reads and writes, against numpy's own oindex-style selection, and reading
char variables as str."""

import numpy as np
import pytest

import zarvo


def oindex(array, key):
    """numpy's equivalent of an orthogonal selection: np.ix_ on the array
    axes, done one axis at a time."""
    result = array
    axis = 0
    for item in key:
        if isinstance(item, int):
            result = np.take(result, item, axis=axis)
            continue
        if isinstance(item, slice):
            result = result[(slice(None),) * axis + (item,)]
        else:
            item = np.asarray(item)
            if item.dtype == bool:
                item = np.flatnonzero(item)
            result = np.take(result, item.astype(int), axis=axis)
        axis += 1
    return result


KEYS = [
    ([4, 0, 2], slice(None), slice(None)),
    (slice(None), [5, 1, 1], [0, -1]),
    (1, np.array([True, False, True, False, False, True]), slice(2, 6, 2)),
    (np.array([3]), 2, [6, 0, 3]),
    ([], slice(None), [1]),
    (slice(None, None, -1), [2, 3], 4),
]


@pytest.mark.parametrize("key", KEYS, ids=range(len(KEYS)))
def test_orthogonal_reads_match_numpy(grid_file, key):
    path, data = grid_file
    with zarvo.File(path) as f:
        got = f.variables["series"][key]
    expected = oindex(data["series"], key)
    assert got.shape == expected.shape
    assert np.array_equal(got, expected)


@pytest.mark.parametrize("key", KEYS, ids=range(len(KEYS)))
def test_orthogonal_writes_touch_only_the_selection(grid_file, key):
    path, data = grid_file
    expected = data["series"].copy()
    shape = oindex(expected, key).shape
    values = -np.arange(int(np.prod(shape)), dtype="f8").reshape(shape) - 1
    # What numpy would do: write through the index arrays of each axis.
    index = []
    for item, size in zip(key, expected.shape):
        if isinstance(item, int):
            index.append([item])
        elif isinstance(item, slice):
            index.append(range(size)[item])
        else:
            item = np.asarray(item)
            index.append(np.flatnonzero(item) if item.dtype == bool else item.astype(int))
    expected[np.ix_(*index)] = values.reshape([len(i) for i in index])
    with zarvo.File(path, "r+") as f:
        f.variables["series"][key] = values
        assert np.array_equal(f.variables["series"][...], expected)


def test_orthogonal_writes_repeat_last_wins_and_grow_records(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("t", None)
        f.define_dimension("x", 3)
        v = f.define_variable("v", "i4", ("t", "x"))
        v[[0, 0, 2], [2, 0]] = [[1, 2], [3, 4], [5, 6]]
        assert v.shape == (3, 3)
        fill = zarvo.FILL_VALUES[zarvo.constants.ZV_INT]
        assert v[...].tolist() == [[4, fill, 3], [fill] * 3, [6, fill, 5]]
        v.write(([4], slice(None)), np.int64(7), casting="same_kind")
        assert v.shape == (5, 3) and v[4].tolist() == [7, 7, 7]


def test_asstr_reads_strings(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("n", 3)
        f.define_dimension("len", 6)
        label = f.define_variable("label", "char", ("n", "len"))
        label[...] = ["a", "naïve", ""]
        assert label.asstr()[...].tolist() == ["a", "naïve", ""]
        assert label.asstr()[1] == "naïve"
        assert label.asstr()[[2, 0]].tolist() == ["", "a"]
        with pytest.raises(TypeError):
            f.define_variable("number", "i4", ("n",)).asstr()
