"""Turning a Python index into hyperslabs of the core.

A key is what numpy's basic indexing takes: integers (negative ones count
from the end), slices with any step, and at most one Ellipsis.  Each axis is
resolved into the run of file indexes it selects:

    first  the file index of the first element selected
    length how many elements are selected
    step   the distance between two selected elements (never 0)
    drop   the axis was an integer and disappears from the result

A read transfers the one slab that covers every selected element and lets
numpy apply the steps and the integer axes to it afterwards.  A write goes to
the file as one slab when every step is 1 or -1 (reversed axes are flipped in
memory first), else as one slab per combination of the strided indexes.

Writes may reach past the end of the record axis, which adds records: an
integer or a slice bound there is taken as it is, and an open-ended slice
takes its length from the value written.
"""

import itertools
import operator
from dataclasses import dataclass


@dataclass
class Axis:
    first: int
    length: int
    step: int
    drop: bool

    @property
    def low(self):
        """The smallest file index selected."""
        if self.step > 0 or self.length == 0:
            return self.first
        return self.first + (self.length - 1) * self.step

    @property
    def extent(self):
        """How many file indexes the covering slab spans."""
        if self.length == 0:
            return 0
        return (self.length - 1) * abs(self.step) + 1


def normalize(key, ndim):
    """The key as one integer or slice per axis, and whether it had an
    Ellipsis (numpy then keeps a 0-d array rather than a scalar)."""
    if not isinstance(key, tuple):
        key = (key,)
    ellipses = sum(1 for item in key if item is Ellipsis)
    if ellipses > 1:
        raise IndexError("an index can only have a single ellipsis ('...')")
    if ellipses:
        where = next(i for i, item in enumerate(key) if item is Ellipsis)
        fill = (slice(None),) * max(ndim - (len(key) - 1), 0)
        key = key[:where] + fill + key[where + 1:]
    if len(key) > ndim:
        raise IndexError("too many indices: %d given for %d dimension(s)" % (len(key), ndim))
    items = []
    for item in key + (slice(None),) * (ndim - len(key)):
        if isinstance(item, slice):
            items.append(item)
        elif isinstance(item, bool) or item is None:
            raise IndexError("only integers, slices and '...' are valid indices")
        else:
            try:
                items.append(operator.index(item))
            except TypeError:
                raise IndexError("only integers, slices and '...' are valid indices, "
                                 "not %s" % type(item).__name__) from None
    return items, bool(ellipses)


def _integer_axis(index, size, axis, growable):
    if index < 0:
        index += size
    if index < 0 or (index >= size and not growable):
        raise IndexError("index %d is out of bounds for axis %d with size %d"
                         % (index, axis, size))
    return Axis(index, 1, 1, True)


def _slice_axis(item, size, growable, value_length):
    step = 1 if item.step is None else operator.index(item.step)
    if step == 0:
        raise ValueError("slice step cannot be zero")
    if growable and step > 0:
        start = 0 if item.start is None else operator.index(item.start)
        if start < 0:
            start = max(start + size, 0)
        if item.stop is not None:
            stop = operator.index(item.stop)
            stop = stop + size if stop < 0 else stop
        elif value_length is not None:
            stop = start + value_length * step
        else:
            stop = max(start, size)
        return Axis(start, len(range(start, stop, step)), step, False)
    start, stop, step = item.indices(size)
    return Axis(start, len(range(start, stop, step)), step, False)


def select(key, shape, growable_axis=None, value_shape=None):
    """The Axis list for `key` on a variable of `shape`.  `growable_axis`
    (writes to a record variable only) may be indexed past its size."""
    items, has_ellipsis = normalize(key, len(shape))
    kept = [i for i, item in enumerate(items) if isinstance(item, slice)]
    axes = []
    for axis, (item, size) in enumerate(zip(items, shape)):
        growable = axis == growable_axis
        if isinstance(item, slice):
            value_length = None
            if growable and value_shape is not None and len(value_shape) >= len(kept):
                value_length = value_shape[len(value_shape) - len(kept) + kept.index(axis)]
            axes.append(_slice_axis(item, size, growable, value_length))
        else:
            axes.append(_integer_axis(item, size, axis, growable))
    return axes, has_ellipsis


def simple_slab(key, shape, itemsize=1):
    """(corner, edges, result shape, bytes) for the commonest key, one
    integer or unit-step slice per axis, without building Axis objects; the
    result shape keeps the sliced axes (an empty one: a single value), and
    bytes is the slab's size in elements of `itemsize` bytes.  None for any
    other key, which the general path then resolves (or refuses)."""
    if type(key) is not tuple:
        key = (key,)
    if not shape or len(key) > len(shape):
        return None
    if len(key) < len(shape):
        key = key + (slice(None),) * (len(shape) - len(key))
    corner, edges, kept = [], [], []
    size = itemsize
    for item, length in zip(key, shape):
        kind = type(item)
        if kind is int:
            index = item + length if item < 0 else item
            if not 0 <= index < length:
                return None
            corner.append(index)
            edges.append(1)
        elif kind is slice and item.step is None:
            start, stop, _ = item.indices(length)
            length = stop - start if stop > start else 0
            corner.append(start)
            edges.append(length)
            kept.append(length)
            size *= length
        else:
            return None
    return corner, edges, tuple(kept), size


def covering_slab(axes):
    """Corner and edges of the one slab that holds every selected element."""
    return [a.low for a in axes], [a.extent for a in axes]


def post_index(axes, has_ellipsis):
    """The numpy index that picks the selection out of its covering slab,
    or None when the slab is the selection."""
    index = []
    plain = True
    for a in axes:
        if a.drop:
            index.append(0)
            plain = False
        elif a.step == 1 or a.length == 0:
            index.append(slice(None))
        elif a.step > 0:
            index.append(slice(None, None, a.step))
            plain = False
        else:
            index.append(slice(None, None, a.step))
            plain = False
    if plain:
        return None
    if has_ellipsis:
        index.append(Ellipsis)
    return tuple(index)


def write_slabs(axes, values):
    """(corner, edges, values) for each slab of a write.  `values` has one
    axis per file axis (length 1 where the index was an integer), in
    selection order."""
    reversed_axes = tuple(i for i, a in enumerate(axes) if a.step < 0 and a.length)
    if reversed_axes:
        values = values[tuple(slice(None, None, -1) if i in reversed_axes else slice(None)
                              for i in range(len(axes)))]
    strided = [i for i, a in enumerate(axes) if abs(a.step) > 1 and a.length > 1]
    corner, edges = covering_slab(axes)
    if not strided:
        yield corner, edges, values
        return
    for picks in itertools.product(*(range(axes[i].length) for i in strided)):
        sub_corner = list(corner)
        sub_edges = list(edges)
        pick = [slice(None)] * len(axes)
        for i, p in zip(strided, picks):
            # In file order: the value flipped above runs from the low end.
            sub_corner[i] = axes[i].low + p * abs(axes[i].step)
            sub_edges[i] = 1
            pick[i] = slice(p, p + 1)
        yield sub_corner, sub_edges, values[tuple(pick)]
