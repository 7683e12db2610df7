"""Writing Datasets: what xr.open_dataset(engine="zarvo") gives back is
identical to what was written, for every element type a file holds and
xarray's CF encodings; what a file cannot hold is refused, naming it."""

import warnings

import numpy as np
import pandas as pd
import pytest

xr = pytest.importorskip("xarray")

import zarvo  # noqa: E402


def roundtrip(ds, path, **options):
    zarvo.to_file(ds, path, **options)
    with xr.open_dataset(path, engine="zarvo") as back:
        return back.load()


times = pd.date_range("2000-01-01", periods=4, freq="6H")

DATASETS = {
    "every stored type": xr.Dataset({
        "b": ("x", np.array([0, 7, 255], "u1")),
        "s": ("x", np.array([-32768, 0, 32767], "i2")),
        "i": ("x", np.array([-2 ** 31, 0, 2 ** 31 - 1], "i4")),
        "f": ("x", np.array([1.5, -0.0, np.inf], "f4")),
        "d": ("x", np.array([1e300, -1e-300, 0.1], "f8")),
        "c": ("x", np.array([b"a", b"b", b"\xff"], "S1")),
    }),
    "coordinates and attributes": xr.Dataset(
        {"tas": (("time", "lat"), np.arange(8, dtype="f4").reshape(4, 2),
                 {"units": "K", "valid_range": np.array([0, 400], "f4"), "flag": np.int16(3),
                  "count": 7, "weights": [1.0, 2.5], "note": "naïve", "on": np.uint8(1)})},
        coords={"time": times, "lat": ("lat", np.array([-45.0, 45.0]), {"axis": "Y"}),
                "station": ((), np.int32(12)), "height": ("lat", np.array([2, 10], "i2"))},
        attrs={"title": "two rows", "version": np.int32(3), "scale": np.float32(0.5),
               "history": ""}),
    "datetimes and timedeltas": xr.Dataset({
        "t": ("n", pd.to_datetime(["1999-12-31T23:59:59", "2000-01-01", "2030-01-01"])),
        "days": ("n", pd.to_datetime(["1900-01-01", "2000-01-01", "2150-01-01"])),
        "nat": ("n", pd.to_datetime(["2000-01-01", None, "2001-06-01"])),
        "dt": ("n", pd.to_timedelta(["1 day", "36 hours", "-5 minutes"])),
        "ns": ("n", pd.to_datetime(["2000-01-01T00:00:00.000000001", "2000-01-01",
                                    "2000-01-02"])),
    }),
    "NaN and packed values": xr.Dataset({
        "nan32": ("n", np.array([1.0, np.nan, 3.0], "f4")),
        "nan64": ("n", np.array([np.nan, np.nan, -2.0])),
        "masked": ("n", np.array([1.0, np.nan, 4.0]), {}, {"dtype": "i2", "_FillValue": -1}),
        "packed": ("n", np.array([0.5, 1.0, np.nan]), {},
                   {"dtype": "i2", "scale_factor": 0.5, "add_offset": 10.0,
                    "_FillValue": -32767}),
        "byte_fill": ("n", np.array([1.0, np.nan, 200.0], "f4"), {},
                      {"dtype": "u1", "_FillValue": 255}),
    }),
    "strings": xr.Dataset({
        "names": ("n", np.array(["a", "bb", "naïve!!"])),
        "codes": ("n", np.array([b"x", b"yy", b""])),
        "objects": ("n", np.array(["one", "", "three"], dtype=object)),
        "grid": (("n", "m"), np.array([["ab", "c"], ["", "d"], ["efghi", "j"]])),
    }),
    "0-d, empty and bool": xr.Dataset(
        {"scalar": ((), 2.5), "empty": (("time", "x"), np.zeros((0, 3), "f4")),
         "flags": ("x", np.array([True, False, True]))},
        coords={"time": ("time", np.zeros(0, "f8"))}).assign_coords(
            x=("x", np.array([10, 20, 30], "i4"))),
}
DATASETS["0-d, empty and bool"].encoding["unlimited_dims"] = {"time"}


@pytest.mark.parametrize("name", DATASETS)
def test_roundtrip_is_identical(path, name):
    ds = DATASETS[name]
    with warnings.catch_warnings():
        warnings.simplefilter("error", category=UserWarning)
        back = roundtrip(ds, path)
    xr.testing.assert_identical(back, ds)


def test_record_dimension_and_accessor(path):
    ds = DATASETS["coordinates and attributes"]
    ds.zarvo.to_file(path, unlimited_dims=["time"])
    with zarvo.File(path) as f:
        assert f.record_dimension.name == "time"
        assert f.variables["tas"].is_record and not f.variables["lat"].is_record
        assert f.variables["time"].dtype == np.int32  # hours since 2000-01-01 fit int
    with xr.open_dataset(path, engine="zarvo") as back:
        assert back.encoding["unlimited_dims"] == {"time"}
        xr.testing.assert_identical(back, ds)


def test_append_along_the_record_dimension(path):
    ds = DATASETS["coordinates and attributes"]
    first, second, third = ds.isel(time=slice(0, 1)), ds.isel(time=slice(1, 3)), \
        ds.isel(time=slice(3, 4))
    with pytest.raises(ValueError, match="whole numbers"):
        # One time alone is encoded in days; 6-hourly records do not fit them.
        zarvo.to_file(first, path, mode="a", append_dim="time")
        zarvo.to_file(second, path, mode="a", append_dim="time")
    zarvo.to_file(first, path, mode="w", unlimited_dims="time",
                  encoding={"time": {"units": "hours since 2000-01-01"}})
    zarvo.to_file(second, path, mode="a", append_dim="time")
    third.zarvo.to_file(path, mode="a", append_dim="time")
    with xr.open_dataset(path, engine="zarvo") as back:
        xr.testing.assert_identical(back, ds)
    changed = third.assign_coords(lat=[0.0, 1.0])
    with pytest.raises(ValueError, match="lat"):
        zarvo.to_file(changed, path, mode="a", append_dim="time")
    with pytest.raises(ValueError, match="record dimension"):
        zarvo.to_file(third, path, mode="a", append_dim="lat")


def test_append_strings_and_file_encoding(path):
    ds = xr.Dataset({"label": ("time", np.array(["abcdef", "x"])),
                     "v": ("time", np.array([0.5, np.nan]), {}, {"dtype": "i2",
                                                                  "scale_factor": 0.5,
                                                                  "_FillValue": -9})},
                    coords={"time": pd.date_range("2001-01-01", periods=2)})
    zarvo.to_file(ds, path, unlimited_dims="time")
    more = xr.Dataset({"label": ("time", np.array(["yz"])), "v": ("time", [np.nan])},
                      coords={"time": pd.date_range("2001-01-03", periods=1)})
    zarvo.to_file(more, path, mode="a", append_dim="time")
    with xr.open_dataset(path, engine="zarvo") as back:
        xr.testing.assert_identical(back, xr.concat([ds, more], "time"))
        assert back["v"].encoding["dtype"] == np.int16
    too_long = more.assign(label=("time", np.array(["much too long"])))
    with pytest.raises(ValueError, match="do not fit"):
        zarvo.to_file(too_long, path, mode="a", append_dim="time")


def test_mode_a_adds_and_overwrites_variables(path):
    base = xr.Dataset({"a": ("x", np.array([1, 2], "i4"))}, attrs={"title": "one"})
    zarvo.to_file(base, path)
    zarvo.to_file(xr.Dataset({"a": ("x", np.array([5, 6], "i4")),
                              "b": ("x", np.array([0.5, 1.5]))}, attrs={"extra": "yes"}),
                  path, mode="a")
    with xr.open_dataset(path, engine="zarvo") as back:
        assert back["a"].values.tolist() == [5, 6] and back["b"].values.tolist() == [0.5, 1.5]
        assert back.attrs == {"title": "one", "extra": "yes"}


REFUSED = [  # (dataset, encoding, error, words in the message)
    (xr.Dataset({"v": ("x", np.arange(3, dtype="c8"))}), None, TypeError, "complex64"),
    (xr.Dataset({"v": ("x", np.array([1, 2 ** 40]))}), {"v": {"dtype": "i4"}}, ValueError,
     "do not fit"),
    (xr.Dataset({"v": ("x", [1.0, np.nan])}), {"v": {"dtype": "i2"}}, ValueError, "NaN"),
    (xr.Dataset({"v": ("x", [1.0])}), {"v": {"chunksizes": (1, 1)}}, ValueError,
     "chunksizes"),
    (xr.Dataset({"v": ("x", [1.0])}), {"v": {"compression": "snappy"}}, ValueError, "snappy"),
    (xr.Dataset({"v": ("x", [1.0])}), {"v": {"level": 4}}, ValueError, "without a compression"),
    (xr.Dataset({"v": ("x", [1.0])}), {"v": {"shuffle": True}}, ValueError, "need chunks"),
    (xr.Dataset({"v": ("x", [1.0])}), {"v": {"zlib": True}}, ValueError, "need chunks"),
    (xr.Dataset({"v": ("x", [1.0])}), {"v": {"zlib": True, "compression": "lz4",
                                             "chunksizes": (1,)}}, ValueError, "contradicts"),
    (xr.Dataset({"v": ("x", [1.0])}), {"v": {"level": 2, "complevel": 3, "zlib": True,
                                             "chunksizes": (1,)}}, ValueError, "contradicts"),
    (xr.Dataset({"v": ("x", [1.0])}), {"v": {"fletcher32": True}}, ValueError, "unknown"),
    (xr.Dataset({"v": ("x", [1.0])}), {"w": {}}, ValueError, "'w'"),
    (xr.Dataset({"v": ("x", np.zeros(0))}), None, ValueError, "no elements"),
    (xr.Dataset({"v": (("x", "t"), np.zeros((1, 2)))}), "t", ValueError, "first dimension"),
]


# Types that only the extent format holds: refused for the classic formats,
# naming the type and the way out.
WIDER = [
    (xr.Dataset({"v": ("x", np.arange(3))}), "int64"),
    (xr.Dataset({"v": ("x", np.arange(3, dtype="u2"))}), "uint16"),
    (xr.Dataset({"v": ("x", np.arange(3, dtype="i1"))}), "int8"),
    (xr.Dataset({"v": ("x", np.array([2 ** 32 - 1, 0], dtype="u4"))}), "uint32"),
    (xr.Dataset({"v": ("x", np.array([2 ** 64 - 1, 0], dtype="u8"))}), "uint64"),
    (xr.Dataset({"t": ("x", pd.to_datetime(["1999-12-31T23:59:59", "2262-01-01"]))}), "int64"),
]


@pytest.mark.parametrize("format", ["compact", "large"])
@pytest.mark.parametrize("ds, words", WIDER, ids=["%s%d" % (w[1], i) for i, w in enumerate(WIDER)])
def test_wider_types_are_refused_for_the_classic_formats(path, ds, words, format):
    with pytest.raises(TypeError, match=words) as refused:
        zarvo.to_file(ds, path, format=format)
    assert "format='extent'" in str(refused.value)
    import os
    assert not os.path.exists(path)


@pytest.mark.parametrize("ds, words", WIDER, ids=["%s%d" % (w[1], i) for i, w in enumerate(WIDER)])
def test_wider_types_are_written_in_the_extent_format_by_default(path, ds, words):
    back = roundtrip(ds, path)
    xr.testing.assert_identical(back, ds)
    name = next(iter(ds.variables))
    with zarvo.File(path) as f:
        assert f.format == "extent"
        if ds[name].dtype.kind != "M":
            assert f.variables[name].dtype == ds[name].dtype


@pytest.mark.parametrize("ds, encoding, error, words", REFUSED,
                         ids=[r[3] for r in REFUSED])
def test_refusals_name_the_cause(path, ds, encoding, error, words):
    options = {"unlimited_dims": [encoding]} if isinstance(encoding, str) else \
        {"encoding": encoding}
    with pytest.raises(error, match=words):
        zarvo.to_file(ds, path, **options)
    import os
    assert not os.path.exists(path)


def test_storage_keys_at_their_defaults_are_accepted(path):
    ds = xr.Dataset({"v": ("x", np.arange(3, dtype="i4"))})
    zarvo.to_file(ds, path, encoding={"v": {"chunksizes": None, "compression": None,
                                            "level": None, "shuffle": False}})
    zarvo.to_file(ds, path, format="extent")
    with pytest.raises(ValueError, match="format"):
        zarvo.to_file(ds, path, format="huge")


def test_int64_with_a_stored_dtype_is_written(path):
    ds = xr.Dataset({"v": ("x", np.array([1, -5, 2 ** 31 - 1]))})
    back = roundtrip(ds, path, encoding={"v": {"dtype": "int32"}})
    assert back["v"].dtype == np.int32
    assert back["v"].values.tolist() == [1, -5, 2 ** 31 - 1]


@pytest.mark.parametrize("calendar", ["noleap", "360_day", "julian"])
def test_calendars_roundtrip_through_cftime(path, calendar):
    pytest.importorskip("cftime")
    time = xr.cftime_range("2000-02-27", periods=4, freq="D", calendar=calendar)
    ds = xr.Dataset({"v": ("time", np.arange(4, dtype="f4"))}, coords={"time": time})
    back = roundtrip(ds, path, unlimited_dims="time")
    xr.testing.assert_identical(back, ds)
    assert back["time"].encoding["calendar"] == calendar


def test_progress_bar_by_bytes_only_when_asked(path, capsys):
    pytest.importorskip("tqdm")
    ds = xr.Dataset({"v": ("x", np.zeros(300000, "f8"))})
    zarvo.to_file(ds, path)  # standard error is not a terminal here: quiet
    assert capsys.readouterr().err == ""
    zarvo.to_file(ds, path, progress=True)
    err = capsys.readouterr().err
    assert "data.zv" in err and "2.29M" in err  # the total, in bytes


@pytest.mark.parametrize("name", DATASETS)
def test_a_dataset_read_from_a_file_writes_back_alike(tmp_path, name):
    first, second = str(tmp_path / "first.zv"), str(tmp_path / "second.zv")
    zarvo.to_file(DATASETS[name], first)
    with xr.open_dataset(first, engine="zarvo") as ds:
        zarvo.to_file(ds, second)  # lazily read, carrying its encoding
        with xr.open_dataset(second, engine="zarvo") as back:
            xr.testing.assert_identical(back, ds)
            for variable in ds.variables:
                assert back[variable].encoding["dtype"] == ds[variable].encoding["dtype"]
            assert back.encoding["unlimited_dims"] == ds.encoding["unlimited_dims"]


@pytest.mark.parametrize("name", ["coordinates and attributes", "NaN and packed values",
                                  "strings"])
def test_dask_backed_datasets_are_written(path, name):
    pytest.importorskip("dask")
    ds = DATASETS[name]
    back = roundtrip(ds.chunk(2), path)
    xr.testing.assert_identical(back, ds)
