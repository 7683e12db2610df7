"""Storage through xarray: to_file's storage encoding, the engine's report
of it in each variable's encoding, dask chunks that follow the stored ones,
and a Dataset read from a file written back with the same storage."""

import numpy as np
import pandas as pd
import pytest

xr = pytest.importorskip("xarray")

import zarvo  # noqa: E402


def storage_of(path):
    with zarvo.File(path) as f:
        return {name: (v.chunks, v.compression, v.level, v.shuffle)
                for name, v in f.variables.items()}


def field_dataset():
    time = pd.date_range("2001-01-01", periods=10, freq="D")
    values = np.round(np.sin(np.arange(10 * 6 * 8) / 9.0).reshape(10, 6, 8), 2)
    return xr.Dataset(
        {"tas": (("time", "y", "x"), values.astype("f4"), {"units": "K"}),
         "mask": (("y", "x"), (values[0] > 0).astype("u1")),
         "name": ("y", np.array(["a", "bb", "ccc", "d", "", "eeeeee"])),
         "packed": (("time", "x"), np.round(values[:, 0, :] * 8) / 2, {},
                    {"dtype": "i2", "scale_factor": 0.5, "add_offset": 10.0,
                     "_FillValue": -9999})},
        coords={"time": time, "y": np.arange(6.0), "x": np.arange(8.0)},
        attrs={"title": "storage"})


# (encoding of "tas", what the file reports for it)
ENCODINGS = [
    ({"chunksizes": (4, 6, 8), "compression": "zstd", "level": 5, "shuffle": True},
     ((4, 6, 8), "zstd", 5, True)),
    ({"chunksizes": (3, 3, 3), "compression": "lz4"}, ((3, 3, 3), "lz4", 1, False)),
    ({"chunksizes": (10, 6, 8), "compression": "deflate", "level": 9},
     ((10, 6, 8), "deflate", 9, False)),
    ({"chunksizes": (1, 6, 8), "zlib": True, "complevel": 2, "shuffle": True},
     ((1, 6, 8), "deflate", 2, True)),
    ({"chunksizes": (2, 2, 2), "zlib": True}, ((2, 2, 2), "deflate", 6, False)),
    ({"chunksizes": (5, 6, 8), "zlib": False, "shuffle": True}, ((5, 6, 8), None, None, True)),
    # A record variable's default: as many records as fill 1 MiB.
    ({"chunksizes": None, "compression": None, "zlib": False},
     ((5461, 6, 8), None, None, False)),
]


@pytest.mark.parametrize("encoding, stored", ENCODINGS, ids=[str(e[1]) for e in ENCODINGS])
def test_to_file_storage_roundtrips(path, encoding, stored):
    ds = field_dataset()
    zarvo.to_file(ds, path, unlimited_dims="time", encoding={
        "tas": encoding, "mask": {"chunksizes": (6, 4), "compression": "lz4"},
        # Strings gain a character axis in the file: whole strings per chunk.
        "name": {"chunksizes": (4,), "compression": "zstd"},
        "packed": {"chunksizes": (4, 8), "compression": "zstd", "shuffle": True}})
    found = storage_of(path)
    assert found["tas"] == stored
    assert found["mask"] == ((6, 4), "lz4", 1, False)
    assert found["name"] == ((4, 6), "zstd", 3, False)
    assert found["packed"] == ((4, 8), "zstd", 3, True)
    assert found["x"] == (None, None, None, False)
    with xr.open_dataset(path, engine="zarvo") as back:
        xr.testing.assert_identical(back, ds)
        assert back["packed"].encoding["dtype"] == np.int16


def test_the_engine_reports_storage_in_encoding(path):
    zarvo.to_file(field_dataset(), path, unlimited_dims="time", encoding={
        "tas": {"chunksizes": (4, 3, 8), "compression": "zstd", "level": 7, "shuffle": True}})
    with xr.open_dataset(path, engine="zarvo") as ds:
        tas = ds["tas"].encoding
        assert tas["chunksizes"] == (4, 3, 8)
        assert (tas["compression"], tas["level"], tas["shuffle"]) == ("zstd", 7, True)
        assert tas["preferred_chunks"] == {"time": 4, "y": 3, "x": 8}
        mask = ds["mask"].encoding
        assert "chunksizes" not in mask and "preferred_chunks" not in mask
        assert (mask["compression"], mask["level"], mask["shuffle"]) == (None, None, False)


def test_dask_chunks_follow_the_stored_chunks(path):
    pytest.importorskip("dask")
    zarvo.to_file(field_dataset(), path, unlimited_dims="time", encoding={
        "tas": {"chunksizes": (4, 6, 3), "compression": "lz4"},
        "packed": {"chunksizes": (3, 8), "compression": "zstd"}})
    with xr.open_dataset(path, engine="zarvo", chunks={}) as ds:
        assert ds["tas"].chunks == ((4, 4, 2), (6,), (3, 3, 2))
        assert ds["packed"].chunks == ((3, 3, 3, 1), (8,))
        assert ds["mask"].chunks == ((6,), (8,))  # contiguous: one chunk
        expected = field_dataset()
        xr.testing.assert_identical(ds.load(), expected)
        assert float(ds["tas"].isel(time=slice(3, 9)).sum()) == pytest.approx(
            float(expected["tas"].isel(time=slice(3, 9)).sum()), rel=1e-6)


def test_a_dataset_read_back_is_written_with_its_storage(tmp_path):
    first, second, third = (str(tmp_path / n) for n in ("first.zv", "second.zv", "third.zv"))
    ds = field_dataset()
    zarvo.to_file(ds, first, unlimited_dims="time", encoding={
        "tas": {"chunksizes": (4, 6, 8), "compression": "deflate", "level": 3, "shuffle": True},
        "name": {"chunksizes": (2,), "compression": "lz4", "level": 5}})
    with xr.open_dataset(first, engine="zarvo") as read:
        zarvo.to_file(read, second)
        # The caller's storage keys replace what a variable carries.
        zarvo.to_file(read, third, encoding={"tas": {"chunksizes": (2, 6, 8)}})
    assert storage_of(second) == storage_of(first)
    assert storage_of(third)["tas"] == ((2, 6, 8), None, None, False)
    assert storage_of(third)["name"] == storage_of(first)["name"]
    for path in (second, third):
        with xr.open_dataset(path, engine="zarvo") as back:
            xr.testing.assert_identical(back, ds)


def test_carried_storage_is_dropped_where_it_cannot_apply(tmp_path):
    first, second, third = (str(tmp_path / n) for n in ("first.zv", "second.zv", "third.zv"))
    ds = field_dataset()
    zarvo.to_file(ds, first, unlimited_dims="time",
                  encoding={"tas": {"chunksizes": (4, 6, 8), "compression": "zstd"}})
    with xr.open_dataset(first, engine="zarvo") as read:
        zarvo.to_file(read, second, format="compact")  # a format without chunks
        zarvo.to_file(read.transpose("time", "x", "y").isel(y=0), third)  # one axis fewer
        with pytest.raises(zarvo.ArgumentError, match="extent format"):
            zarvo.to_file(read, str(tmp_path / "refused.zv"), format="large",
                          encoding={"tas": {"chunksizes": (4, 6, 8)}})
    assert storage_of(second)["tas"] == (None, None, None, False)
    # Not the carried (4, 6, 8) but the default of its new shape.
    assert storage_of(third)["tas"] == ((32768, 8), None, None, False)
    # Storage another engine reports, with a codec these files do not have.
    foreign = ds.copy()
    foreign["tas"].encoding.update(chunksizes=(4, 6, 8), compression="szip", shuffle=True)
    zarvo.to_file(foreign, third)
    assert storage_of(third)["tas"] == (None, None, None, False)
    with pytest.raises(zarvo.ArgumentError, match="szip"):
        zarvo.to_file(ds, third, encoding={"tas": {"chunksizes": (4, 6, 8),
                                                   "compression": "szip"}})
    assert not (tmp_path / "refused.zv").exists()
    with xr.open_dataset(second, engine="zarvo") as back:
        xr.testing.assert_identical(back, ds)


def test_appended_records_land_in_the_stored_chunks(path):
    ds = field_dataset()
    encoding = {"tas": {"chunksizes": (3, 6, 8), "compression": "zstd", "shuffle": True},
                "time": {"units": "days since 2001-01-01"}}
    zarvo.to_file(ds.isel(time=slice(0, 1)), path, unlimited_dims="time", encoding=encoding)
    for start in range(1, 10, 2):
        part = ds.isel(time=slice(start, start + 2))
        # A storage request for a variable the file has changes nothing.
        zarvo.to_file(part, path, mode="a", append_dim="time",
                      encoding={"tas": {"chunksizes": (1, 1, 1)}})
    assert storage_of(path)["tas"] == ((3, 6, 8), "zstd", 3, True)
    with xr.open_dataset(path, engine="zarvo") as back:
        xr.testing.assert_identical(back, ds)


def test_new_variables_of_mode_a_take_their_storage(path):
    ds = field_dataset()
    zarvo.to_file(ds[["mask"]], path)
    more = xr.Dataset({"extra": (("y", "x"), np.arange(48, dtype="f8").reshape(6, 8))})
    zarvo.to_file(more, path, mode="a", encoding={
        "extra": {"chunksizes": (2, 8), "compression": "lz4", "level": 12}})
    assert storage_of(path)["extra"] == ((2, 8), "lz4", 12, False)
    with xr.open_dataset(path, engine="zarvo") as back:
        assert np.array_equal(back["extra"].values, more["extra"].values)
