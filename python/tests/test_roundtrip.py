"""Values and attributes of every type survive a trip through a real file,
read back by this process and by a new one."""

import numpy as np
import pytest

import zarvo
from conftest import run_python

TYPES = [
    ("byte", np.uint8, np.array([0, 1, 127, 128, 255, 7], dtype=np.uint8)),
    ("char", "S1", np.array(list(b"ab\0\xffz!"), dtype=np.uint8).view("S1")),
    ("short", np.int16, np.array([-32768, -1, 0, 1, 32767, 12], dtype=np.int16)),
    ("int", np.int32, np.array([-2**31, -1, 0, 1, 2**31 - 1, 99], dtype=np.int32)),
    ("float", np.float32, np.array([-1.5, 0, 3.25e38, np.inf, np.nan, 1e-45],
                                   dtype=np.float32)),
    ("double", np.float64, np.array([-1.5, 0, 1.7e308, -np.inf, np.nan, 5e-324])),
]
# The extent format's own types.
WIDER_TYPES = [
    ("int8", np.int8, np.array([-128, -1, 0, 1, 127, -127], dtype=np.int8)),
    ("uint16", np.uint16, np.array([0, 1, 32768, 65535, 65534, 7], dtype=np.uint16)),
    ("uint32", np.uint32, np.array([0, 1, 2**31, 2**32 - 1, 2**32 - 2, 9], dtype=np.uint32)),
    ("int64", np.int64, np.array([-2**63, -1, 0, 2**53 + 1, 2**63 - 1, -5 * 10**9],
                                 dtype=np.int64)),
    ("uint64", np.uint64, np.array([0, 1, 2**63, 2**64 - 1, 2**64 - 2, 2**53 + 1],
                                   dtype=np.uint64)),
]
TYPE_CASES = ([(fmt,) + t for fmt in ("compact", "large", "extent") for t in TYPES]
              + [("extent",) + t for t in WIDER_TYPES])


@pytest.mark.parametrize("format,type_name,dtype,values", TYPE_CASES,
                         ids=["%s-%s" % (t[0], t[1]) for t in TYPE_CASES])
def test_every_type_round_trips(path, format, type_name, dtype, values):
    with zarvo.File(path, "w", format=format) as f:
        f.define_dimension("n", 2)
        f.define_dimension("m", 3)
        v = f.define_variable("v", dtype, ("n", "m"))
        # The type name and the numpy dtype name the same element type.
        f.define_variable("same", type_name, ("m",))
        v[...] = values.reshape(2, 3)
    with zarvo.File(path) as f:
        assert f.format == format
        v = f.variables["v"]
        assert v.dtype == np.dtype(dtype) and f.variables["same"].dtype == np.dtype(dtype)
        assert v.type_name == type_name and v.dimensions == ("n", "m") and v.shape == (2, 3)
        got = v[...]
        assert got.dtype == np.dtype(dtype)
        assert got.tobytes() == values.reshape(2, 3).tobytes()
    child = run_python("import sys, zarvo\n"
                       "print(zarvo.File(sys.argv[1]).variables['v'][...].tobytes().hex())", path)
    assert child.stdout.strip() == values.tobytes().hex()


ATTRIBUTES = [
    ("text", "kelvin ° ok", "kelvin ° ok"),
    ("bytes", b"raw\xff", "raw\udcff"),
    ("empty_text", "", ""),
    ("byte", np.uint8(200), np.uint8(200)),
    ("bools", np.array([True, False]), np.array([1, 0], dtype=np.uint8)),
    ("short", np.array([-5, 7], dtype=np.int16), np.array([-5, 7], dtype=np.int16)),
    ("int8_widened", np.array([-3], dtype=np.int8), np.int16(-3)),
    ("python_int", 2**31 - 1, np.int32(2**31 - 1)),
    ("python_ints", [1, -2, 3], np.array([1, -2, 3], dtype=np.int32)),
    ("int64_fits", np.array([-2**31, 5], dtype=np.int64), np.array([-2**31, 5], dtype=np.int32)),
    ("float", np.float32(0.1), np.float32(0.1)),
    ("python_float", 0.1, np.float64(0.1)),
    ("doubles", [1.5, np.nan, -np.inf], np.array([1.5, np.nan, -np.inf])),
    ("no_values", np.zeros(0, dtype=np.float32), np.zeros(0, dtype=np.float32)),
]


def _same(got, want):
    if isinstance(want, str):
        return isinstance(got, str) and got == want
    want = np.asarray(want)
    got_array = np.asarray(got)
    scalar_wanted = want.ndim == 0
    return (got_array.dtype == want.dtype and np.isscalar(got) == scalar_wanted
            and got_array.shape == want.shape and np.array_equal(got_array, want, equal_nan=True))


# In the extent format numpy values of the wider types keep their own type.
EXTENT_ATTRIBUTES = [a for a in ATTRIBUTES if a[0] not in ("int8_widened", "int64_fits")] + [
    ("int8", np.array([-3], dtype=np.int8), np.int8(-3)),
    ("int64", np.array([-2**31, 2**40], dtype=np.int64), np.array([-2**31, 2**40], dtype=np.int64)),
    ("uint16", np.uint16(65535), np.uint16(65535)),
    ("uint32", np.array([2**32 - 1], dtype=np.uint32), np.uint32(2**32 - 1)),
    ("uint64", np.uint64(2**64 - 1), np.uint64(2**64 - 1)),
]


@pytest.mark.parametrize("format,attributes", [("compact", ATTRIBUTES),
                                               ("extent", EXTENT_ATTRIBUTES)],
                         ids=["compact", "extent"])
def test_attributes_of_every_type_round_trip(path, format, attributes):
    with zarvo.File(path, "w", format=format) as f:
        f.define_dimension("n", 1)
        v = f.define_variable("v", "f4", ("n",))
        for name, value, _ in attributes:
            v.attrs[name] = value
            f.attrs["g_" + name] = value
    with zarvo.File(path) as f:
        attrs, global_attrs = f.variables["v"].attrs, f.attrs
        # Order of first writing is kept.
        assert list(attrs) == [name for name, _, _ in attributes]
        assert list(global_attrs) == ["g_" + name for name, _, _ in attributes]
        for name, _, want in attributes:
            assert _same(attrs[name], want), (name, attrs[name])
            assert _same(global_attrs["g_" + name], want), name


def test_attribute_rewrite_keeps_place_and_delete_renumbers(path):
    with zarvo.File(path, "w") as f:
        for name in "abc":
            f.attrs[name] = name
        f.attrs["a"] = [1, 2]
        del f.attrs["b"]
        f.attrs.rename("c", "c_longer")
    with zarvo.File(path) as f:
        assert list(f.attrs.items())[0][0] == "a"
        assert list(f.attrs) == ["a", "c_longer"]
        assert np.array_equal(f.attrs["a"], [1, 2])
        assert "b" not in f.attrs and "missing" not in f.attrs
        with pytest.raises(KeyError):
            f.attrs["b"]


def test_scalar_variable_and_empty_record_variable(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("t", None)
        s = f.define_variable("s", "f8")
        r = f.define_variable("r", "i2", ("t",))
        s[...] = 2.5
        assert r.shape == (0,) and r[...].shape == (0,)
    with zarvo.File(path) as f:
        s = f.variables["s"]
        assert s.shape == () and s.dimensions == ()
        assert s[()] == 2.5 and np.isscalar(s[()])
        assert s[...].shape == () and isinstance(s[...], np.ndarray)
        assert f.variables["r"][...].shape == (0,)


def test_fill_values_for_unwritten_data(path):
    with zarvo.File(path, "w") as f:
        f.define_dimension("t", None)
        f.define_dimension("n", 3)
        for code, dtype in zarvo.DTYPES.items():
            f.define_variable("fixed_%d" % code, dtype, ("n",))
            f.define_variable("rec_%d" % code, dtype, ("t", "n"))
        f.variables["rec_6"][2] = [1.0, 2.0, 3.0]
    with zarvo.File(path) as f:
        assert f.dimensions["t"].size == 3
        for code, fill in zarvo.FILL_VALUES.items():
            assert (f.variables["fixed_%d" % code][...] == fill).all(), code
            rec = f.variables["rec_%d" % code][...]
            assert rec.shape == (3, 3)
            if code != 6:
                assert (rec == fill).all(), code
        assert (f.variables["rec_6"][:2] == zarvo.FILL_VALUES[6]).all()
        assert f.variables["rec_6"][2].tolist() == [1.0, 2.0, 3.0]


def test_fill_off_is_remembered_per_handle(path):
    with zarvo.File(path, "w", fill=False) as f:
        assert f.fill is False
        f.fill = True
        assert f.fill is True
