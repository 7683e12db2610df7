"""Orthogonal indexing: lists, integer arrays and boolean masks, one per axis.

    v[[0, 3], :, mask]     rows 0 and 3, every column, the masked layers

Each array selects along its own axis, independently of the others (the
rule of xarray's and numpy's `oindex`, not numpy's fancy indexing, which
would pair the arrays up).  A boolean mask has the length of its axis and
selects where it is true.  Integers, slices and one Ellipsis may be mixed in.

A read transfers, through the basic path, the slab that covers each array's
smallest to largest index and picks the elements out of it in memory.  A
write goes to the file as one slab per combination of runs of consecutive
indexes; indexes given twice are written in order, so the last value wins,
as in numpy.  On a record variable a write may name records past the end,
which adds them, as an integer index does.
"""

import itertools
import operator

import numpy as np

from . import indexing
from .types import to_variable_values


def _is_array_item(item) -> bool:
    return isinstance(item, list) or (isinstance(item, np.ndarray) and item.ndim > 0)


def is_orthogonal(key) -> bool:
    """Whether `key` holds a list or an array, which basic indexing does
    not take."""
    items = key if isinstance(key, tuple) else (key,)
    return any(_is_array_item(item) for item in items)


def expand(key, ndim):
    """One item per axis: the Ellipsis replaced by full slices."""
    items = key if isinstance(key, tuple) else (key,)
    ellipses = [i for i, item in enumerate(items) if item is Ellipsis]
    if len(ellipses) > 1:
        raise IndexError("an index can only have a single ellipsis ('...')")
    if ellipses:
        where = ellipses[0]
        fill = (slice(None),) * max(ndim - (len(items) - 1), 0)
        items = items[:where] + fill + items[where + 1:]
    if len(items) > ndim:
        raise IndexError("too many indices: %d given for %d dimension(s)" % (len(items), ndim))
    return list(items) + [slice(None)] * (ndim - len(items))


def indices(item, size, axis, growable=False):
    """The file indexes an array item selects on an axis of `size`."""
    array = np.asarray(item)
    if array.dtype == np.bool_:
        if array.ndim != 1 or array.shape[0] != size:
            raise IndexError("a boolean mask for axis %d needs %d elements, not %s"
                             % (axis, size, array.shape))
        return np.flatnonzero(array)
    if array.size == 0 and array.ndim == 1:
        return np.zeros(0, dtype=np.int64)
    if array.ndim != 1 or array.dtype.kind not in "iu":
        raise IndexError("an array index is one-dimensional, of integers or booleans; "
                         "axis %d got %s of shape %s" % (axis, array.dtype, array.shape))
    result = array.astype(np.int64)
    result = np.where(result < 0, result + size, result)
    if result.size and (result.min() < 0 or (result.max() >= size and not growable)):
        bad = array[(result < 0) | ((result >= size) & (not growable))][0]
        raise IndexError("index %d is out of bounds for axis %d with size %d"
                         % (bad, axis, size))
    return result


def get(variable, key, out=None):
    shape = variable.shape
    items = expand(key, len(shape))
    basic, picks, result_axis = [], [], 0
    for axis, (item, size) in enumerate(zip(items, shape)):
        if _is_array_item(item):
            wanted = indices(item, size, axis)
            low = int(wanted.min()) if wanted.size else 0
            high = int(wanted.max()) + 1 if wanted.size else 0
            basic.append(slice(low, high))
            picks.append((result_axis, wanted - low))
            result_axis += 1
        else:
            basic.append(item)
            result_axis += isinstance(item, slice)
    values = variable.get(tuple(basic))
    for axis, offsets in picks:
        values = np.take(values, offsets, axis=axis)
    if out is None:
        return values
    if (not isinstance(out, np.ndarray) or out.dtype != values.dtype
            or out.shape != values.shape or not out.flags.writeable):
        raise ValueError("out must be a writeable ndarray of dtype %s and shape %s"
                         % (values.dtype, values.shape))
    out[...] = values
    return out


def _integer(item):
    if isinstance(item, (bool, np.bool_)) or item is None:
        raise IndexError("only integers, slices, '...', lists and arrays are valid indices")
    try:
        return operator.index(item)
    except TypeError:
        raise IndexError("not a valid index: %s" % type(item).__name__) from None


def _runs(wanted):
    """(first position, end position, first file index) of each run of
    consecutive increasing indexes."""
    if wanted.size == 0:
        return []
    breaks = np.flatnonzero(np.diff(wanted) != 1) + 1
    starts = np.concatenate(([0], breaks))
    ends = np.concatenate((breaks, [wanted.size]))
    return [(int(s), int(e), int(wanted[s])) for s, e in zip(starts, ends)]


def write(variable, key, value, casting="safe"):
    from .variable import _is_text, _pad_text  # the module that imports this one

    dtype, shape, record = variable._layout()
    items = expand(key, len(shape))
    resolved = []
    for axis, (item, size) in enumerate(zip(items, shape)):
        if _is_array_item(item):
            resolved.append(indices(item, size, axis, growable=record and axis == 0))
        elif isinstance(item, slice):
            resolved.append(item)
        else:
            resolved.append(_integer(item))
    values = to_variable_values(value, dtype, casting)
    kept = sum(1 for item in resolved if not isinstance(item, int))
    wanted = []
    for axis, (item, size) in enumerate(zip(resolved, shape)):
        if isinstance(item, np.ndarray):
            wanted.append(item.size)
        elif isinstance(item, slice):
            growable = record and axis == 0
            # Past the end of the record axis, as a basic write takes it.
            value_length = (values.shape[values.ndim - kept]
                            if growable and values.ndim >= kept else None)
            wanted.append(indexing._slice_axis(item, size, growable, value_length).length)
    if dtype.kind == "S" and _is_text(value):
        values = _pad_text(values, wanted)
    try:
        values = np.broadcast_to(values, wanted)
    except ValueError:
        raise ValueError("cannot write values of shape %s into a selection of shape %s"
                         % (values.shape, tuple(wanted))) from None
    # One value axis per file axis, length 1 where the index is an integer.
    full = values.reshape(_with_integers(resolved, wanted))
    array_axes = [i for i, item in enumerate(resolved) if isinstance(item, np.ndarray)]
    for runs in itertools.product(*(_runs(resolved[i]) for i in array_axes)):
        sub_key, pick = [], []
        chosen = dict(zip(array_axes, runs))
        for axis, item in enumerate(resolved):
            if axis in chosen:
                start, end, first = chosen[axis]
                sub_key.append(slice(first, first + end - start))
                pick.append(slice(start, end))
            elif isinstance(item, slice):
                sub_key.append(item)
                pick.append(slice(None))
            else:
                sub_key.append(item)
                pick.append(0)
        variable.write(tuple(sub_key), full[tuple(pick)], casting)


def _with_integers(resolved, wanted):
    """`wanted` (lengths of the kept axes) with a 1 for each integer axis."""
    lengths = iter(wanted)
    return [1 if isinstance(item, int) else next(lengths) for item in resolved]


def refuse_shared_records(variable):
    """Variable.append's guard: records are shared by all record variables."""
    others = [v.name for v in variable._file.variables.values()
              if v.id != variable.id and v.is_record]
    if others:
        raise ValueError("%r shares the record dimension with %s: appending to it alone "
                         "would leave them out of step; use File.append({...}) with every "
                         "record variable that gets values" % (variable.name, ", ".join(
                             repr(n) for n in others)))


class StringView:
    """`Variable.asstr()`: a char variable read as str."""

    def __init__(self, variable, encoding="utf-8"):
        if variable.dtype.kind != "S":
            raise TypeError("asstr() reads char variables; %r is %s"
                            % (variable.name, variable.dtype))
        if variable.ndim == 0:
            raise TypeError("asstr() needs a character axis; %r has no dimensions"
                            % variable.name)
        self._variable = variable
        self._encoding = encoding

    def __getitem__(self, key):
        items = expand(key, self._variable.ndim - 1) + [slice(None)]
        chars = np.ascontiguousarray(self._variable.get(tuple(items)))
        width = chars.shape[-1]
        if width == 0:
            joined = np.zeros(chars.shape[:-1], dtype="S1")
        else:
            joined = chars.view("S%d" % width).reshape(chars.shape[:-1])
        text = np.char.decode(joined, self._encoding)
        return text[()] if text.ndim == 0 else text

    def __array__(self, dtype=None, copy=None):
        text = np.asarray(self[...])
        return text if dtype is None else text.astype(dtype)
