"""File.append writes several record variables for the same records;
Variable.append refuses when records are shared; casting= on writes."""

import numpy as np
import pytest

import zarvo
from zarvo.constants import ZV_FLOAT, ZV_INT


@pytest.fixture
def station_file(path):
    f = zarvo.File(path, "w")
    f.define_dimension("time", None)
    f.define_dimension("station", 2)
    f.define_variable("time", "f8", ("time",))
    f.define_variable("tas", "f4", ("time", "station"))
    f.define_variable("hurs", "i4", ("time", "station"))
    f.define_variable("height", "f4", ("station",))
    yield f
    f.close()


def test_file_append_keeps_record_variables_in_step(station_file):
    f = station_file
    assert f.append({"time": [0.0, 1.0], "tas": np.ones((2, 2), "f4"), "hurs": [[1, 2], [3, 4]]}) == 2
    assert f.append({"time": 2.0, "tas": np.float32(5)}) == 1
    assert f.dimensions["time"].size == 3
    assert f.variables["time"][...].tolist() == [0.0, 1.0, 2.0]
    assert f.variables["tas"][2].tolist() == [5.0, 5.0]
    fill = zarvo.FILL_VALUES[ZV_INT]
    assert f.variables["hurs"][...].tolist() == [[1, 2], [3, 4], [fill, fill]]


@pytest.mark.parametrize("records, error", [
    ({"time": [0.0, 1.0], "tas": np.ones((3, 2), "f4")}, ValueError),   # lengths differ
    ({"time": [0.0], "height": [1.0, 2.0]}, ValueError),                # not a record variable
    ({"time": [0.0], "tas": np.ones((1, 3), "f4")}, ValueError),       # wrong record shape
    ({"time": [0.0], "tas": np.ones((1, 2), "f8")}, TypeError),        # float64 into float32
    ({"time": [0.0], "nothing": [1]}, KeyError),
    ({}, ValueError),
])
def test_refused_file_append_writes_nothing(station_file, records, error):
    with pytest.raises(error):
        station_file.append(records)
    assert station_file.dimensions["time"].size == 0


def test_variable_append_refuses_shared_records(station_file):
    with pytest.raises(ValueError, match="File.append"):
        station_file.variables["tas"].append(np.ones(2, "f4"))
    assert station_file.dimensions["time"].size == 0


CASTS = [  # (variable type, value, weakest casting that takes it)
    ("f4", np.float64(1.5), "same_kind"),
    ("f4", np.arange(3, dtype="f8"), "same_kind"),
    ("i2", np.arange(3, dtype="i4"), "same_kind"),
    ("i4", np.arange(3, dtype="f4"), "unsafe"),
    ("i4", 2.5, "unsafe"),
    ("u1", np.arange(3, dtype="i2"), "unsafe"),
    ("u1", np.arange(3, dtype="u2"), "same_kind"),
    ("f8", np.arange(3, dtype="i4"), "safe"),
]


@pytest.mark.parametrize("dtype, value, weakest", CASTS)
def test_casting_rules(path, dtype, value, weakest):
    order = ["safe", "same_kind", "unsafe"]
    with zarvo.File(path, "w") as f:
        f.define_dimension("t", None)
        v = f.define_variable("v", dtype, ("t",))
        for casting in order:
            if order.index(casting) < order.index(weakest):
                with pytest.raises(TypeError, match=casting):
                    v.write(slice(0, 3), value, casting=casting)
                with pytest.raises(TypeError):
                    f.append({"v": value}, casting=casting)
            else:
                v.write(slice(0, 3), value, casting=casting)
                f.append({"v": value}, casting=casting)
        assert np.array_equal(v[:3], np.broadcast_to(np.asarray(value).astype(dtype), 3))
        with pytest.raises(ValueError, match="casting"):
            v.append([1], casting="equiv")


def test_format_names_the_format(tmp_path):
    for options, name in (({}, "extent"), ({"large": True}, "large"),
                          ({"format": "compact"}, "compact"), ({"format": "large"}, "large"),
                          ({"format": "extent"}, "extent"),
                          ({"format": "large", "large": True}, "large")):
        with zarvo.File(str(tmp_path / name), "w", **options) as f:
            assert f.format == name
        with zarvo.File(str(tmp_path / name)) as f:
            assert f.format == name
    for options in ({"format": "extent", "large": True}, {"format": "huge"}):
        with pytest.raises(ValueError):
            zarvo.File(str(tmp_path / "refused"), "w", **options)
    with pytest.raises(ValueError, match="existing file"):
        zarvo.File(str(tmp_path / "extent"), "r", format="extent")
    assert ZV_FLOAT  # the constants the table above relies on exist
