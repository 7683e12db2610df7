"""The element types and how numpy values map onto them.

    byte -> uint8   char -> S1   short -> int16
    int  -> int32   float -> float32   double -> float64

and, in the extent format only (the compact and large formats refuse them
with ZV_EBADTYPE):

    int8 -> int8   uint16 -> uint16   uint32 -> uint32
    int64 -> int64   uint64 -> uint64

Values written to a variable follow numpy's casting rules, "safe" unless the
caller asks for "same_kind" or "unsafe": an array or numpy scalar is accepted
only when `numpy.can_cast(value.dtype, variable.dtype, casting)` holds.  Plain Python numbers are "weak", as in numpy's own typing
rules: a Python int goes into any integer or floating variable if its value
fits, a Python float into a floating one (into an integer one only with
"unsafe").  Anything else raises TypeError.
"""

import numpy as np

from . import constants as _c

DTYPES = {
    _c.ZV_BYTE: np.dtype(np.uint8),
    _c.ZV_CHAR: np.dtype("S1"),
    _c.ZV_SHORT: np.dtype(np.int16),
    _c.ZV_INT: np.dtype(np.int32),
    _c.ZV_FLOAT: np.dtype(np.float32),
    _c.ZV_DOUBLE: np.dtype(np.float64),
    _c.ZV_INT8: np.dtype(np.int8),
    _c.ZV_UINT16: np.dtype(np.uint16),
    _c.ZV_UINT32: np.dtype(np.uint32),
    _c.ZV_INT64: np.dtype(np.int64),
    _c.ZV_UINT64: np.dtype(np.uint64),
}
TYPE_NAMES = {
    _c.ZV_BYTE: "byte", _c.ZV_CHAR: "char", _c.ZV_SHORT: "short",
    _c.ZV_INT: "int", _c.ZV_FLOAT: "float", _c.ZV_DOUBLE: "double",
    _c.ZV_INT8: "int8", _c.ZV_UINT16: "uint16", _c.ZV_UINT32: "uint32",
    _c.ZV_INT64: "int64", _c.ZV_UINT64: "uint64",
}
# The codes that only the extent format holds.
WIDER_CODES = frozenset((_c.ZV_INT8, _c.ZV_UINT16, _c.ZV_UINT32, _c.ZV_INT64, _c.ZV_UINT64))
_CODES_BY_NAME = {name: code for code, name in TYPE_NAMES.items()}
_CODES_BY_DTYPE = {dtype: code for code, dtype in DTYPES.items()}

FILL_VALUES = {
    _c.ZV_BYTE: np.uint8(_c.ZV_FILL_BYTE),
    _c.ZV_CHAR: np.bytes_(b"\0"),
    _c.ZV_SHORT: np.int16(_c.ZV_FILL_SHORT),
    _c.ZV_INT: np.int32(_c.ZV_FILL_INT),
    _c.ZV_FLOAT: np.float32(_c.ZV_FILL_FLOAT),
    _c.ZV_DOUBLE: np.float64(_c.ZV_FILL_DOUBLE),
    _c.ZV_INT8: np.int8(_c.ZV_FILL_INT8),
    _c.ZV_UINT16: np.uint16(_c.ZV_FILL_UINT16),
    _c.ZV_UINT32: np.uint32(_c.ZV_FILL_UINT32),
    _c.ZV_INT64: np.int64(_c.ZV_FILL_INT64),
    _c.ZV_UINT64: np.uint64(_c.ZV_FILL_UINT64),
}


def type_code(dtype):
    """The core's type code for a type name ("float", "int64") or a numpy
    dtype-like that is exactly one of the eleven element types."""
    if isinstance(dtype, str) and dtype in _CODES_BY_NAME:
        return _CODES_BY_NAME[dtype]
    try:
        resolved = np.dtype(dtype).newbyteorder("=")
    except TypeError:
        raise TypeError("not an element type: %r" % (dtype,))
    code = _CODES_BY_DTYPE.get(resolved)
    if code is None:
        raise TypeError("zarvo stores byte (uint8), char (S1), short (int16), int (int32), "
                        "float (float32), double (float64) and, in the extent format, int8, "
                        "uint16, uint32, int64 and uint64, not %s" % resolved)
    return code


def _is_python_value(value):
    if isinstance(value, (np.ndarray, np.generic)):
        return False
    if isinstance(value, (list, tuple)):
        return all(_is_python_value(item) for item in value)
    return isinstance(value, (int, float, bool, str, bytes))


def _char_array(value):
    """Text for a char variable as an array of single characters, one more
    axis for the characters of each string."""
    if isinstance(value, str):
        value = value.encode("utf-8", "surrogateescape")
    if isinstance(value, bytes):
        return np.frombuffer(value, dtype="S1").copy() if value else np.zeros(0, "S1")
    array = np.asarray(value)
    if array.dtype.kind == "U":
        array = np.char.encode(array, "utf-8")
    if array.dtype.kind == "S" and array.dtype.itemsize > 1:
        width = array.dtype.itemsize
        return np.ascontiguousarray(array).view("S1").reshape(array.shape + (width,))
    return array


CASTINGS = ("safe", "same_kind", "unsafe")


def check_casting(casting):
    if casting not in CASTINGS:
        raise ValueError("casting must be 'safe', 'same_kind' or 'unsafe', not %r" % (casting,))
    return casting


def to_variable_values(value, dtype, casting="safe"):
    """An array of `dtype` holding `value`, under the casting rules above."""
    check_casting(casting)
    if dtype.kind == "S":
        if _is_python_value(value) or np.asarray(value).dtype.kind in "SU":
            array = _char_array(value)
            if array.dtype.kind == "S":
                return array.astype(dtype, copy=False)
        array = np.asarray(value)
        raise TypeError("cannot write %s values to a char variable" % array.dtype)
    if _is_python_value(value):
        array = np.asarray(value)
        if casting == "unsafe" and array.dtype.kind in "biuf":
            return array.astype(dtype)
        return _weak_cast(array, dtype, casting)
    array = np.asarray(value)
    if not np.can_cast(array.dtype, dtype, casting):
        hint = {"safe": "; casting='same_kind' or 'unsafe' allows it",
                "same_kind": "; casting='unsafe' allows it"}.get(casting, "")
        raise TypeError("cannot write %s values to a %s variable under casting=%r%s"
                        % (array.dtype, dtype, casting, hint))
    return array.astype(dtype, copy=False)


def _weak_cast(array, dtype, casting):
    kind = array.dtype.kind
    if kind == "b" or (kind in "iu" and dtype.kind in "iu"):
        if array.size and kind != "b":
            info = np.iinfo(dtype)
            if array.min() < info.min or array.max() > info.max:
                raise TypeError("value out of range for a %s variable" % dtype)
        return array.astype(dtype)
    if kind in "iuf" and dtype.kind == "f":
        with np.errstate(over="ignore"):
            result = array.astype(dtype)
        if np.isinf(result).any() and not np.isinf(array).any():
            raise TypeError("value out of range for a %s variable" % dtype)
        return result
    raise TypeError("cannot write %s values to a %s variable under casting=%r" % (
        "Python float" if kind == "f" else array.dtype, dtype, casting))
