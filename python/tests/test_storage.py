"""Chunked and compressed variables through File.define_variable: what is
asked is what the file reports after reopening, values read back exactly
through every codec and filter, and refusals leave no variable behind."""

import numpy as np
import pytest

import zarvo
from zarvo import constants as c

# (compression, level asked, shuffle, level reported)
STORAGE = [
    ("zstd", None, False, 3),
    ("zstd", 19, True, 19),
    ("lz4", None, True, 1),
    ("lz4", 9, False, 9),  # above 1: its high-compression mode
    ("deflate", 1, True, 1),
    ("deflate", None, False, 6),
    ("zlib", 9, False, 9),  # read as deflate
    (None, None, True, None),  # the filter alone
    (None, None, False, None),  # chunked, stored as is
]
REPORTED_NAME = {"zlib": "deflate"}


def smooth(shape, dtype):
    """Values that compress, with a few that do not, so that a codec that
    dropped or reordered bytes shows."""
    grid = np.indices(shape).sum(axis=0).astype("f8")
    values = np.round(10 * np.sin(grid / 7.0), 2)
    values.flat[::97] = np.arange(values.size)[::97] * 1.25
    return values.astype(dtype)


@pytest.mark.parametrize("compression, level, shuffle, reported", STORAGE,
                         ids=["%s-%s-%s" % s[:3] for s in STORAGE])
@pytest.mark.parametrize("dtype", ["f4", "f8", "i2", "u8"])
def test_storage_roundtrips(path, compression, level, shuffle, reported, dtype):
    # Chunks that do not divide the dimensions: the edge chunks are partial.
    values = smooth((11, 13, 6), dtype)
    records = smooth((9, 13), dtype)
    with zarvo.File(path, "w") as f:
        for name, size in (("time", None), ("y", 11), ("x", 13), ("z", 6)):
            f.define_dimension(name, size)
        grid = f.define_variable("grid", dtype, ("y", "x", "z"), chunks=(4, 5, 6),
                                 compression=compression, level=level, shuffle=shuffle)
        series = f.define_variable("series", dtype, ("time", "x"), chunks=(2, 13),
                                   compression=compression, level=level, shuffle=shuffle)
        assert grid.chunks == (4, 5, 6)  # in define mode already
        grid[...] = values
        series[:9] = records
    with zarvo.File(path) as f:
        for name, chunks, expected in (("grid", (4, 5, 6), values),
                                       ("series", (2, 13), records)):
            v = f.variables[name]
            assert v.chunks == chunks
            assert v.compression == REPORTED_NAME.get(compression, compression)
            assert v.level == reported
            assert v.shuffle is shuffle
            assert np.array_equal(v[...], expected)
        # A slab across chunk edges, and a single element of an edge chunk.
        assert np.array_equal(f.variables["grid"][3:9, 4:11, 1:5], values[3:9, 4:11, 1:5])
        assert f.variables["grid"][10, 12, 5] == values[10, 12, 5]


def test_default_storage(path):
    # In the extent format a record variable is chunked by default (records
    # filling 1 MiB), and takes a codec without chunks=; fixed variables,
    # scalars and the classic formats are contiguous.
    for format in ("extent", "large", "compact"):
        with zarvo.File(path, "w", format=format) as f:
            f.define_dimension("time", None)
            f.define_dimension("x", 4)
            v = f.define_variable("v", "f4", ("time", "x"), chunks=None, compression=None,
                                  level=None, shuffle=False)
            fixed = f.define_variable("fixed", "f4", ("x",))
            s = f.define_variable("s", "f8", (), compression="none")
            for variable in (fixed, s) if format == "extent" else (v, fixed, s):
                assert (variable.chunks, variable.compression, variable.level,
                        variable.shuffle) == (None, None, None, False)
            if format == "extent":
                assert (v.chunks, v.compression) == ((65536, 4), None)
                z = f.define_variable("z", "i2", ("time", "x"), compression="zstd", shuffle=True)
                assert (z.chunks, z.compression, z.shuffle) == ((131072, 4), "zstd", True)
                with pytest.raises(zarvo.Error):
                    f.define_variable("fz", "i2", ("x",), compression="zstd")


def test_chunked_records_appended_one_by_one(path):
    # Each append rewrites the partly filled last chunk; a reader in
    # between sees exactly the records committed.
    records = smooth((10, 3, 4), "f4")
    with zarvo.File(path, "w") as f:
        f.define_dimension("time", None)
        f.define_dimension("y", 3)
        f.define_dimension("x", 4)
        v = f.define_variable("v", "f4", ("time", "y", "x"), chunks=(3, 2, 4),
                              compression="zstd", shuffle=True)
        for count, record in enumerate(records, 1):
            v.append(record)
            if count in (1, 3, 7):
                f.sync()
                with zarvo.File(path) as reader:
                    assert np.array_equal(reader.variables["v"][...], records[:count])
    with zarvo.File(path, "r+") as f:
        v = f.variables["v"]
        assert v.shape == (10, 3, 4) and v.chunks == (3, 2, 4)
        assert np.array_equal(v[...], records)
        v[4:8, 1, 2] = -1.0  # across two chunks, in place
        records[4:8, 1, 2] = -1.0
    with zarvo.File(path) as f:
        assert np.array_equal(f.variables["v"][...], records)
        assert np.array_equal(f.variables["v"][2:5, :, 1:3], records[2:5, :, 1:3])


def test_a_large_chunk_index(path):
    # More chunks than the header keeps inline: the index goes to pages of
    # its own, and a reader that follows sees every record, also after old
    # chunks are rewritten.
    n = 3000
    values = np.arange(n * 4, dtype="i4").reshape(n, 4)
    with zarvo.File(path, "w") as f:
        f.define_dimension("time", None)
        f.define_dimension("x", 4)
        v = f.define_variable("v", "i4", ("time", "x"), chunks=(1, 4))
        v[0:n // 2] = values[:n // 2]
        f.sync()
        with zarvo.File(path) as reader:
            r = reader.variables["v"]
            assert np.array_equal(r[...], values[:n // 2])
            v[n // 2:n] = values[n // 2:]
            v[7, :] = values[7] = -7
            f.sync()
            reader.sync()
            assert np.array_equal(r[...], values)
    with zarvo.File(path) as f:
        assert np.array_equal(f.variables["v"][...], values)
        assert np.array_equal(f.variables["v"][2990:, 1], values[2990:, 1])


def test_unwritten_chunks_read_as_fill(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("x", 10)
        v = f.define_variable("v", "i4", "x", chunks=(4,), compression="lz4")
        v.attrs["_FillValue"] = np.int32(-5)
        v[5] = 7
    with zarvo.File(path) as f:
        assert f.variables["v"][...].tolist() == [-5] * 5 + [7] + [-5] * 4


# (format, dimensions, keywords, status, words in the message)
REFUSED = [
    ("compact", ("x",), dict(chunks=(2,)), c.ZV_ENOTEXTENT, "compact"),
    ("large", ("x",), dict(chunks=(2,), compression="zstd"), c.ZV_ENOTEXTENT, "large"),
    ("compact", ("x",), dict(compression="zstd"), c.ZV_ENOTEXTENT, "extent format"),
    ("large", ("x",), dict(shuffle=True), c.ZV_ENOTEXTENT, "extent format"),
    ("extent", ("x",), dict(compression="zstd"), c.ZV_EINVAL, "need chunks"),
    ("extent", ("x",), dict(shuffle=True), c.ZV_EINVAL, "need chunks"),
    ("extent", ("x",), dict(chunks=(2,), compression="snappy"), c.ZV_EINVAL, "snappy"),
    ("extent", ("x",), dict(chunks=(2,), compression=3), c.ZV_EINVAL, "compression 3"),
    ("extent", ("x",), dict(chunks=(2,), level=4), c.ZV_EINVAL, "without a compression"),
    ("extent", ("x",), dict(chunks=(2,), compression="zstd", level=23), c.ZV_EINVAL, "1-22"),
    ("extent", ("x",), dict(chunks=(2,), compression="lz4", level=13), c.ZV_EINVAL, "1-12"),
    ("extent", ("x",), dict(chunks=(2,), compression="deflate", level=-1), c.ZV_EINVAL,
     "1-9"),
    ("extent", ("x",), dict(chunks=(2,), compression="zstd", level=2 ** 40), c.ZV_EINVAL,
     "C int"),
    ("extent", ("x",), dict(chunks=(2,), shuffle="yes"), c.ZV_EINVAL, "shuffle"),
    ("extent", ("x",), dict(chunks=(2, 2)), c.ZV_EINVAL, "2 lengths for 1"),
    ("extent", ("time", "x"), dict(chunks=(2,)), c.ZV_EINVAL, "1 lengths for 2"),
    ("extent", ("x",), dict(chunks=(0,)), c.ZV_EINVAL, "at least 1"),
    ("extent", ("x",), dict(chunks=(2 ** 63,)), c.ZV_EINVAL, "C long"),
    ("extent", (), dict(chunks=()), c.ZV_EINVAL, "scalar"),
    ("extent", ("time", "x"), dict(chunks=(2 ** 20, 65)), c.ZV_EINVAL, "256 MiB"),
]


@pytest.mark.parametrize("format, dims, keywords, status, words", REFUSED,
                         ids=["%s-%s" % (r[0], "-".join(map(str, r[2].values())))[:60]
                              for r in REFUSED])
def test_refused_storage_defines_nothing(path, format, dims, keywords, status, words):
    with zarvo.File(path, "w", format=format) as f:
        f.define_dimension("time", None)
        f.define_dimension("x", 8)
        with pytest.raises(zarvo.ArgumentError, match=words) as refused:
            f.define_variable("v", "f4", dims, **keywords)
        assert refused.value.status == status
        assert refused.value.message == zarvo._core.strerror(status)
        # Nothing was defined: the name is still free for a good request.
        assert "v" not in f.variables
        f.define_variable("v", "f4", dims)


def test_a_request_type_error_names_the_argument(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("x", 8)
        for chunks in ("4", 4, (2.5,)):
            with pytest.raises(TypeError, match="chunk"):
                f.define_variable("v", "f4", "x", chunks=chunks)
        assert "v" not in f.variables


def test_the_core_refuses_storage_of_a_variable_that_has_storage(path):
    # The package always asks for a new variable; the core's own rule for
    # an existing one still comes through as the package's error.
    with zarvo.File(path, "w") as f:
        f.define_dimension("x", 8)
        v = f.define_variable("v", "f4", "x", chunks=(4,))
    with zarvo.File(path, "r+") as f:
        f._define_mode()
        lengths = zarvo._core.long_array([2])
        with pytest.raises(zarvo.ArgumentError) as refused:
            zarvo._core.check(zarvo._core.lib.zvvardefchunk(f._id, v.id, lengths),
                              "zvvardefchunk", f.path)
        assert refused.value.status == c.ZV_ESTORAGE
        assert f.variables["v"].chunks == (4,)
