"""Writing: the casting rules, appending records, text in char variables and
the automatic switching between define and data mode."""

import numpy as np
import pytest

import zarvo

# (variable type, value, accepted)
CASTS = [
    ("i2", np.array([1, 2], dtype=np.int8), True),
    ("i2", np.array([1, 2], dtype=np.uint8), True),
    ("i2", np.array([1, 2], dtype=np.int32), False),
    ("i2", [1, -32768], True),
    ("i2", [1, 40000], False),
    ("i2", 2.0, False),
    ("u1", np.array([True, False]), True),
    ("u1", -1, False),
    ("u1", np.array([1], dtype=np.int8), False),
    ("i4", np.array([1], dtype=np.int64), False),
    ("i4", np.array([1], dtype=np.uint16), True),
    ("f4", np.array([1.5], dtype=np.float64), False),
    ("f4", np.array([1], dtype=np.int16), True),
    ("f4", np.array([1], dtype=np.int32), False),
    ("f4", 0.1, True),
    ("f4", 1e300, False),
    ("f4", 7, True),
    ("f8", np.array([1], dtype=np.int64), True),
    ("f8", np.array([1 + 2j]), False),
    ("f8", "1.5", False),
    ("f8", np.array(["a"], dtype=object), False),
    ("f8", 2**80, False),
    ("S1", np.array([1], dtype=np.uint8), False),
    ("S1", b"ab", True),
]


@pytest.mark.parametrize("dtype,value,accepted", CASTS, ids=repr)
def test_only_safe_casts_are_written(path, dtype, value, accepted):
    with zarvo.File(path, "w") as f:
        f.define_dimension("n", 2)
        v = f.define_variable("v", dtype, ("n",))
        before = v[...]
        if accepted:
            v[...] = value
            assert np.array_equal(v[...], np.broadcast_to(np.asarray(value).astype(dtype), (2,))
                                  if dtype != "S1" else [b"a", b"b"])
        else:
            with pytest.raises(TypeError):
                v[...] = value
            assert v[...].tobytes() == before.tobytes()


def test_byte_order_is_converted(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("n", 3)
        v = f.define_variable("v", ">f8", ("n",))
        assert v.dtype == np.dtype("f8")
        v[...] = np.array([1.0, 2.0, 3.0], dtype=">f8")
        assert v[...].tolist() == [1.0, 2.0, 3.0]


@pytest.mark.parametrize("dtype", ["c8", "f2", "U1", object, "bogus"])
def test_unsupported_element_types_are_refused(path, dtype):
    with zarvo.File(path, "w") as f:
        with pytest.raises(TypeError):
            f.define_variable("v", dtype)


@pytest.mark.parametrize("format", ["compact", "large"])
@pytest.mark.parametrize("dtype", ["i1", "u2", "u4", "i8", "u8"])
def test_wider_types_are_refused_by_the_classic_formats(path, dtype, format):
    with zarvo.File(path, "w", format=format) as f:
        with pytest.raises(zarvo.ArgumentError) as refused:
            f.define_variable("v", dtype)
        assert refused.value.status == zarvo.constants.ZV_EBADTYPE
        assert "extent format" in str(refused.value)
        assert list(f.variables) == []


def test_append_records(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("time", None)
        f.define_dimension("n", 2)
        v = f.define_variable("v", "f4", ("time", "n"))
        fixed = f.define_variable("fixed", "f4", ("n",))
        v.append([1, 2])  # one record
        v.append(np.array([[3, 4], [5, 6]], dtype=np.float32))  # two records
        v.append(7)  # one record, broadcast
        with pytest.raises(ValueError):
            fixed.append([1, 2])
        with pytest.raises(TypeError):
            v.append(np.zeros((1, 2)))
        assert f.record_dimension.name == "time" and f.record_dimension.unlimited
    with zarvo.File(path) as f:
        assert f.dimensions["time"].size == 4 and not f.dimensions["n"].unlimited
        assert f.variables["v"][...].tolist() == [[1, 2], [3, 4], [5, 6], [7, 7]]


def test_text_in_char_variables(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("name", None)
        f.define_dimension("len", 6)
        v = f.define_variable("names", "char", ("name", "len"))
        v[0] = "alpha"
        v.append(["be", "gamma!"])
        v[3] = np.array(b"de", dtype="S2")
        with pytest.raises(ValueError):
            v[4] = "too long!"  # never cut silently
        assert f.dimensions["name"].size == 4
    with zarvo.File(path) as f:
        got = f.variables["names"][...]
        assert got.dtype == np.dtype("S1") and got.shape == (4, 6)
        rows = [row.tobytes() for row in got]
        assert rows == [b"alpha\0", b"be\0\0\0\0", b"gamma!", b"de\0\0\0\0"]


def test_definitions_after_data_switch_back_and_forth(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("n", 3)
        a = f.define_variable("a", "i4", ("n",))
        a[...] = [1, 2, 3]  # ends define mode
        b = f.define_variable("b", "f8", ("n",))  # back to define mode
        a.attrs["units"] = "m"
        b[...] = [0.5, 1.5, 2.5]
        f.sync()
    with zarvo.File(path, "r+") as f:
        f.attrs["history"] = "appended"
        f.variables["a"][1] = 20
        f.variables["a"].rename("alpha_long_name")
        f.dimensions["n"].rename("m")
    with zarvo.File(path) as f:
        assert list(f.variables) == ["alpha_long_name", "b"]
        assert list(f.dimensions) == ["m"] and f.variables["b"].dimensions == ("m",)
        assert f.variables["alpha_long_name"][...].tolist() == [1, 20, 3]
        assert f.variables["alpha_long_name"].attrs["units"] == "m"
        assert f.variables["b"][...].tolist() == [0.5, 1.5, 2.5]
        assert f.attrs["history"] == "appended"


def test_abort_discards_a_new_file(path):
    import os
    f = zarvo.File(path, "w")
    f.define_dimension("n", 3)
    f.abort()
    assert f.closed and not os.path.exists(path)
    f.abort()  # a closed file: nothing to do
    f.close()


def test_header_growth_keeps_the_data(path):
    # Enough attributes to outgrow the space reserved at creation.
    with zarvo.File(path, "w") as f:
        f.define_dimension("t", None)
        f.define_variable("v", "i2", ("t",)).append(np.arange(10, dtype="i2"))
    with zarvo.File(path, "r+") as f:
        for i in range(200):
            f.attrs["attribute_%03d" % i] = "x" * 100
        f.variables["v"].append(np.int16(10))
    with zarvo.File(path) as f:
        assert len(f.attrs) == 200
        assert f.variables["v"][...].tolist() == list(range(11))
