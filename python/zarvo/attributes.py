"""Attributes of a variable, or of the file as a whole, as a mutable mapping.

Reading gives a `str` for a char attribute (its bytes as UTF-8; bytes that
are not UTF-8 survive a round trip through surrogate escapes), a numpy
scalar for a one-element numeric attribute and a 1-D numpy array otherwise
(also for zero elements).

Writing picks the element type from the value without losing anything:

    str, bytes, S1 arrays           char
    bool, uint8                     byte
    int8, int16                     short
    uint16, int32                   int
    Python int, int64, uint32, ...  int, refused with ZV_ERANGE unless every
                                    value fits 32 bits
    float16, float32                float
    Python float, float64           double

In a file of the extent format a numpy array or scalar of int8, uint16,
uint32, int64 or uint64 keeps its own type instead; plain Python ints still
go as int there, so that `attrs["_FillValue"] = -1` matches an int variable.

Anything else (complex, objects, strings arrays, more than one axis) raises
TypeError or ValueError.  Writing and deleting switch the file to define mode.
"""

import ctypes
from collections.abc import MutableMapping

import numpy as np

from . import _core
from . import constants as _c
from .types import DTYPES

_C_LONG = np.dtype("l")
_PLAIN_CODES = {
    np.dtype(np.bool_): (_c.ZV_BYTE, np.uint8),
    np.dtype(np.uint8): (_c.ZV_BYTE, np.uint8),
    np.dtype(np.int8): (_c.ZV_SHORT, np.int16),
    np.dtype(np.int16): (_c.ZV_SHORT, np.int16),
    np.dtype(np.uint16): (_c.ZV_INT, np.int32),
    np.dtype(np.int32): (_c.ZV_INT, np.int32),
    np.dtype(np.float16): (_c.ZV_FLOAT, np.float32),
    np.dtype(np.float32): (_c.ZV_FLOAT, np.float32),
    np.dtype(np.float64): (_c.ZV_DOUBLE, np.float64),
}
_WIDER_CODES = {
    np.dtype(np.int8): _c.ZV_INT8,
    np.dtype(np.uint16): _c.ZV_UINT16,
    np.dtype(np.uint32): _c.ZV_UINT32,
    np.dtype(np.int64): _c.ZV_INT64,
    np.dtype(np.uint64): _c.ZV_UINT64,
}


def _encode_text(value):
    if isinstance(value, str):
        value = value.encode("utf-8", "surrogateescape")
    return np.frombuffer(bytes(value), dtype=np.uint8)


def attribute_values(value, wider_types=False):
    """(type code or None for a long transfer, contiguous array) for a value;
    wider_types: the file holds the extent format's types."""
    if isinstance(value, (str, bytes, bytearray)):
        return _c.ZV_CHAR, _encode_text(value)
    array = np.asarray(value)
    if array.ndim > 1:
        raise ValueError("an attribute is a flat list of values, not an array of "
                         "shape %s" % (array.shape,))
    kind = array.dtype.kind
    if kind in "SU" and array.ndim == 0:
        return _c.ZV_CHAR, _encode_text(array.item())
    if kind == "S" and array.dtype.itemsize == 1:
        return _c.ZV_CHAR, np.ascontiguousarray(array).view(np.uint8)
    native = array.dtype.newbyteorder("=")
    typed = isinstance(value, (np.ndarray, np.generic))
    if wider_types and typed and native in _WIDER_CODES:
        return _WIDER_CODES[native], np.ascontiguousarray(array, dtype=native).reshape(-1)
    if native in _PLAIN_CODES:
        code, target = _PLAIN_CODES[native]
        return code, np.ascontiguousarray(array, dtype=target).reshape(-1)
    if kind in "iu":
        if array.size and kind == "u" and array.max() > np.iinfo(_C_LONG).max:
            _core.fail(_c.ZV_ERANGE, "zvattputlong", detail="value beyond 32 bits")
        return None, np.ascontiguousarray(array, dtype=_C_LONG).reshape(-1)
    raise TypeError("cannot store %s values as an attribute" % array.dtype)


class Attributes(MutableMapping):
    """The attributes of variable `varid` (-1: the global ones) of a file."""

    def __init__(self, file, varid):
        self._file = file
        self._varid = varid

    def _inquire(self, name):
        """(type, count) of an attribute, or None when it does not exist."""
        try:
            data = _core.encode_name(name, "zvattinq", self._file.path)
        except (TypeError, ValueError):
            return None, None  # no attribute can have such a name
        kind, count = ctypes.c_int(), ctypes.c_int()
        fid = self._file._checked_id("zvattinq")
        if _core.lib.zvattinq(fid, self._varid, data, ctypes.byref(kind),
                              ctypes.byref(count)) == -1:
            status = _core._library.last_status()
            if status in (_c.ZV_ENOTATT, _c.ZV_EBADNAME):
                return data, None
            _core.fail(status, "zvattinq", self._file.path)
        return data, (kind.value, count.value)

    def __getitem__(self, name):
        data, found = self._inquire(name)
        if found is None:
            raise KeyError(name)
        code, count = found
        dtype = DTYPES.get(code)
        if dtype is None:
            _core.fail(_c.ZV_EBADTYPE, "zvattinq", self._file.path)
        if dtype.kind == "S":
            dtype = np.dtype(np.uint8)
        values = np.empty(max(count, 1), dtype=dtype)
        _core.check(_core.lib.zvattget(self._file._checked_id("zvattget"), self._varid,
                                       data, values.ctypes.data), "zvattget", self._file.path)
        values = values[:count]
        if code == _c.ZV_CHAR:
            return values.tobytes().decode("utf-8", "surrogateescape")
        return values[0] if count == 1 else values

    def __setitem__(self, name, value):
        data = _core.encode_name(name, "zvattput", self._file.path)
        code, values = attribute_values(value, self._file.format == "extent")
        count = _core.as_int(values.size, "attribute length", "zvattput", self._file.path)
        self._file._define_mode()
        fid = self._file._checked_id("zvattput")
        if code is None:
            result = _core.lib.zvattputlong(fid, self._varid, data, count, values.ctypes.data)
            _core.check(result, "zvattputlong", self._file.path)
        else:
            result = _core.lib.zvattput(fid, self._varid, data, code, count, values.ctypes.data)
            _core.check(result, "zvattput", self._file.path)

    def __delitem__(self, name):
        data, found = self._inquire(name)
        if found is None:
            raise KeyError(name)
        self._file._define_mode()
        _core.check(_core.lib.zvattdel(self._file._checked_id("zvattdel"), self._varid, data),
                    "zvattdel", self._file.path)

    def rename(self, name, new_name):
        data, found = self._inquire(name)
        if found is None:
            raise KeyError(name)
        new_data = _core.encode_name(new_name, "zvattrename", self._file.path)
        if len(new_data) > len(data):
            self._file._define_mode()
        _core.check(_core.lib.zvattrename(self._file._checked_id("zvattrename"), self._varid,
                                          data, new_data), "zvattrename", self._file.path)

    def _count(self):
        return self._file._attribute_count(self._varid)

    def __len__(self):
        return self._count()

    def __iter__(self):
        fid = self._file._checked_id("zvattname")
        names = []
        for number in range(self._count()):
            buffer = _core.name_buffer()
            _core.check(_core.lib.zvattname(fid, self._varid, number, buffer),
                        "zvattname", self._file.path)
            names.append(_core.decode_name(buffer))
        return iter(names)

    def __contains__(self, name):
        return self._inquire(name)[1] is not None

    def __repr__(self):
        if self._file.closed:
            return "<zarvo.Attributes of a closed file>"
        return repr(dict(self.items()))
