"""A variable of an open file: numpy arrays in, numpy arrays out.

    v[...]             the whole variable
    v[2:5, :, 7]       integers, slices with any step, negative indexes
    v.get(key, out=a)  read into an existing C-contiguous array of v.dtype
    v[key] = values    write (numpy safe casting, broadcasting as numpy does)
    v.write(key, values, casting="same_kind")   the same, other casting rules
    v.append(records)  add records at the end of the record dimension
    v[[0, 2], mask]    lists, integer arrays and boolean masks, one per axis
                       (orthogonal indexing), on reads and writes
    v.asstr()[...]     a char variable's strings as str

A read allocates its result and has the core fill that array's own buffer in
one call, with no copy.  Steps other than 1 are applied to the covering slab
afterwards; a result with a step larger than 1 in magnitude is copied into
an array of its own, so that it does not keep the whole slab alive.

A Variable asks the core for its name and its record count when they are
used, since a rename or a writer (seen through `File.sync()`) changes them.
What no redefinition can change -- its type, its dimensions and their fixed
lengths -- is asked once and kept.  Small reads of the commonest keys (an
integer or a unit-step slice per axis) take a short path to the one core
call, since asking the layout anew cost as much as the read itself.
"""

import ctypes
from typing import Any

import numpy as np

from . import _core
from . import constants as _c
from . import indexing
from . import orthogonal
from .storage import StorageProperties
from .attributes import Attributes
from .types import DTYPES, TYPE_NAMES, check_casting, to_variable_values


_NOT_SIMPLE = object()
_CHAR_ARRAYS = {}
_LONG_ARRAYS = [ctypes.c_long * max(n, 1) for n in range(_c.ZV_MAX_VAR_DIMS + 1)]


class Variable(StorageProperties):
    __slots__ = ("_file", "_id", "_fixed")

    def __init__(self, file, varid):
        self._file = file
        self._id = varid
        self._fixed = None  # (dtype, dimension ids, lengths, record dimension or -1)

    def _inquire(self):
        """(name, type code, dimension ids)."""
        name = _core.name_buffer()
        code, ndims = ctypes.c_int(), ctypes.c_int()
        dimids = (ctypes.c_int * _c.ZV_MAX_VAR_DIMS)()
        fid = self._file._checked_id("zvvarinq")
        _core.check(_core.lib.zvvarinq(fid, self._id, name, ctypes.byref(code),
                                       ctypes.byref(ndims), dimids, None),
                    "zvvarinq", self._file.path)
        return _core.decode_name(name), code.value, list(dimids[:ndims.value])

    def _fixed_layout(self):
        """(dtype, dimension ids, lengths, record dimension id or -1); the
        first length of a record variable is its count when first asked."""
        if self._fixed is None:
            _, code, dimids = self._inquire()
            dtype = DTYPES.get(code)
            if dtype is None:
                _core.fail(_c.ZV_EBADTYPE, "zvvarinq", self._file.path)
            dims = [self._file._dimension(d) for d in dimids]
            record = dimids[0] if dims and dims[0].unlimited else -1
            self._fixed = dtype, tuple(dimids), tuple(d.size for d in dims), record
        return self._fixed

    def _layout(self):
        """(dtype, shape, whether the first dimension is the record one)."""
        dtype, _, lengths, record = self._fixed_layout()
        if record < 0:
            return dtype, lengths, False
        count = ctypes.c_long()
        _core.check(_core.lib.zvdiminq(self._file._checked_id("zvdiminq"), record, None,
                                       ctypes.byref(count)), "zvdiminq", self._file.path)
        return dtype, (count.value,) + lengths[1:], True

    id = property(lambda self: self._id)
    name = property(lambda self: self._inquire()[0])
    type_name = property(lambda self: TYPE_NAMES[self._inquire()[1]])
    dtype = property(lambda self: self._fixed_layout()[0])
    shape = property(lambda self: self._layout()[1])
    ndim = property(lambda self: len(self._fixed_layout()[1]))
    size = property(lambda self: int(np.prod(self.shape, dtype=np.int64)))
    attrs = property(lambda self: Attributes(self._file, self._id))

    @property
    def dimensions(self):
        """The names of the variable's dimensions, in order."""
        return tuple(self._file._dimension(d).name for d in self._fixed_layout()[1])

    @property
    def is_record(self):
        """Whether the variable grows along the record dimension."""
        return self._layout()[2]

    def __len__(self):
        shape = self.shape
        if not shape:
            raise TypeError("len() of a variable without dimensions")
        return shape[0]

    def rename(self, new_name):
        self._file._rename("zvvarrename", self._id, self.name, new_name)

    # Reading

    def __getitem__(self, key):
        return self.get(key)

    def __array__(self, dtype=None, copy=None):
        values = self.get(Ellipsis)
        return values if dtype is None else values.astype(dtype, copy=False)

    def get(self, key=Ellipsis, out=None):
        # Once the layout is known the short path goes first: it takes only
        # integers and slices, so an orthogonal key falls through to its test
        # unread, and a small read skips that test's cost.
        known = out is None and self._fixed is not None
        if known:
            values = self._get_simple(key)
            if values is not _NOT_SIMPLE:
                return values
        if orthogonal.is_orthogonal(key):
            return orthogonal.get(self, key, out)
        if out is None and not known:
            values = self._get_simple(key)
            if values is not _NOT_SIMPLE:
                return values
        dtype, shape, _ = self._layout()
        axes, has_ellipsis = indexing.select(key, shape)
        corner, edges = indexing.covering_slab(axes)
        post = indexing.post_index(axes, has_ellipsis)
        if out is not None:
            return self._get_into(out, axes, corner, edges, dtype)
        slab = np.empty(edges, dtype=dtype)
        self._transfer("zvvarget", corner, edges, slab)
        if post is None:
            return slab if axes or has_ellipsis else slab[()]
        result = slab[post]
        if any(abs(a.step) > 1 and a.length > 1 for a in axes):
            result = result.copy()
        return result

    def _get_simple(self, key):
        """The read of a key of integers and unit-step slices, or _NOT_SIMPLE.
        A record index that is a plain non-negative integer needs no record
        count: the core refuses it if it is past the end, and the general
        path then says why."""
        dtype, _, lengths, record = self._fixed or self._fixed_layout()
        guessed = False
        if record < 0:
            shape = lengths
        else:
            first = key[0] if type(key) is tuple and key else key
            guessed = type(first) is int and first >= 0
            if not guessed and orthogonal.is_orthogonal(key):
                return _NOT_SIMPLE  # before asking the record count
            shape = (first + 1,) + lengths[1:] if guessed else self._layout()[1]
        simple = indexing.simple_slab(key, shape, dtype.itemsize)
        if simple is None:
            return _NOT_SIMPLE
        corner, edges, kept, size = simple
        result = np.empty(kept if kept else 1, dtype=dtype)
        if size == 0:
            return result
        file = self._file
        if file._defining:
            file._data_mode()
        # The array's own buffer seen as a ctypes array: cheaper than asking
        # numpy for its address.
        chars = _CHAR_ARRAYS.get(size)
        if chars is None:
            chars = ctypes.c_char * size
            if len(_CHAR_ARRAYS) < 256:
                _CHAR_ARRAYS[size] = chars
        longs = _LONG_ARRAYS[len(edges)]
        fid = file._id
        if fid is None:
            fid = file._checked_id("zvvarget")
        status = _core.lib.zvvarget(fid, self._id, longs(*corner), longs(*edges),
                                    chars.from_buffer(result))
        if status == -1:
            if guessed:
                return _NOT_SIMPLE
            _core.check(status, "zvvarget", file.path)
        return result if kept else result[0]

    def _get_into(self, out, axes, corner, edges, dtype):
        if any(a.step != 1 and not a.drop and a.length > 1 for a in axes):
            raise ValueError("reading into an array needs steps of 1")
        wanted = tuple(a.length for a in axes if not a.drop)
        if not isinstance(out, np.ndarray) or out.dtype != dtype or out.shape != wanted:
            raise ValueError("out must be an ndarray of dtype %s and shape %s" % (dtype, wanted))
        if not out.flags.c_contiguous or not out.flags.writeable:
            raise ValueError("out must be C-contiguous and writeable")
        self._transfer("zvvarget", corner, edges, out)
        return out

    # Writing

    def __setitem__(self, key, value):
        self.write(key, value)

    def write(self, key: Any, value: Any, casting: str = "safe") -> None:
        """`v[key] = value` with numpy's `casting` rule ("safe", "same_kind"
        or "unsafe") in place of "safe"."""
        if orthogonal.is_orthogonal(key):
            return orthogonal.write(self, key, value, casting)
        dtype, shape, record = self._layout()
        values = to_variable_values(value, dtype, casting)
        axes, _ = indexing.select(key, shape, 0 if record else None, values.shape)
        wanted = tuple(a.length for a in axes if not a.drop)
        if dtype.kind == "S" and _is_text(value):
            values = _pad_text(values, wanted)
        try:
            values = np.broadcast_to(values, wanted)
        except ValueError:
            raise ValueError("cannot write values of shape %s into a selection of shape %s"
                             % (values.shape, wanted)) from None
        values = values.reshape([a.length for a in axes])
        if values.size == 0:
            return
        for corner, edges, chunk in indexing.write_slabs(axes, values):
            self._transfer("zvvarput", corner, edges, np.ascontiguousarray(chunk))

    def append(self, records: Any, casting: str = "safe") -> None:
        """Write `records` (one record, or an array of them along a first
        axis) at the file's current record count, adding records.

        Refused (ValueError) when the file has another record variable: the
        records added would read as fill in the others, and a second append
        to one of them would land after this one's records, out of step.
        `File.append` adds records to several record variables at once."""
        dtype, shape, record = self._layout()
        if not record:
            raise ValueError("%r is not a record variable: append needs the record "
                             "dimension as its first dimension" % self.name)
        orthogonal.refuse_shared_records(self)
        values = to_variable_values(records, dtype, check_casting(casting))
        if dtype.kind == "S" and _is_text(records):
            values = _pad_text(values, shape[1:])
        if values.ndim < len(shape):
            values = np.broadcast_to(values, shape[1:])[np.newaxis]
        self[shape[0]:shape[0] + values.shape[0]] = values

    def asstr(self, encoding: str = "utf-8") -> "orthogonal.StringView":
        """A view that reads this char variable as str: `v.asstr()[key]`
        indexes every axis but the last (the characters), which is joined,
        trailing zero bytes stripped, and decoded."""
        return orthogonal.StringView(self, encoding)

    def _transfer(self, routine, corner, edges, array):
        if array.size == 0:
            return
        self._file._data_mode()
        call = getattr(_core.lib, routine)
        result = call(self._file._checked_id(routine), self._id, _core.long_array(corner),
                      _core.long_array(edges), array.ctypes.data)
        _core.check(result, routine, self._file.path)

    def __repr__(self):
        if self._file.closed:
            return "<zarvo.Variable of a closed file>"
        name, code, _ = self._inquire()
        dims = ", ".join(self.dimensions)
        return "<zarvo.Variable %r %s (%s) shape %s>" % (name, DTYPES[code], dims, self.shape)


def _is_text(value):
    if isinstance(value, (str, bytes)):
        return True
    kind, size = np.asarray(value).dtype.kind, np.asarray(value).dtype.itemsize
    return kind == "U" or (kind == "S" and size > 1)


def _pad_text(values, wanted):
    """Strings shorter than the selected character axis end in zero bytes."""
    if not wanted or values.ndim == 0 or values.shape[-1] >= wanted[-1]:
        return values
    padding = [(0, 0)] * (values.ndim - 1) + [(0, wanted[-1] - values.shape[-1])]
    return np.pad(values, padding, constant_values=b"\0")
