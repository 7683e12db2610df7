"""Adding records to several record variables at once (File.append).

The record dimension is shared: adding records to one record variable adds
them to all.  File.append writes every named variable for the same new
records in one call, so that they stay in step; the record variables not
named read as the fill value of their type there (with fill mode on).
Every value is converted and checked before the first byte is written, so a
refused call leaves the file as it was.
"""

from collections.abc import Mapping

import numpy as np

from .types import check_casting, to_variable_values


def append(file, records, casting="safe"):
    """Write `records` (name -> one record, or an array of records along a
    first axis) at the file's current record count; returns how many
    records were added."""
    check_casting(casting)
    if not isinstance(records, Mapping):
        raise TypeError("File.append takes a mapping of record variable names to values, "
                        "not %s" % type(records).__name__)
    if not records:
        raise ValueError("File.append needs at least one record variable")
    dimension = file.record_dimension
    if dimension is None:
        raise ValueError("%r has no record dimension to append to" % file.path)
    prepared = {name: _prepare(file, name, value, casting) for name, value in records.items()}
    lengths = {name: values.shape[0] for name, (_, values) in prepared.items()}
    if len(set(lengths.values())) > 1:
        raise ValueError("File.append: every variable needs the same number of records, got "
                         + ", ".join("%s: %d" % item for item in lengths.items()))
    count = next(iter(lengths.values()))
    first = dimension.size
    for variable, values in prepared.values():
        if count:
            variable.write(slice(first, first + count), values)
    return count


def _prepare(file, name, value, casting):
    from .variable import _is_text, _pad_text

    variable = file.variables[name]
    dtype, shape, record = variable._layout()
    if not record:
        raise ValueError("File.append: %r is not a record variable (its first dimension is "
                         "not the record dimension)" % name)
    values = to_variable_values(value, dtype, casting)
    if dtype.kind == "S" and _is_text(value):
        values = _pad_text(values, shape[1:])
    if values.ndim < len(shape):
        values = values[np.newaxis]
    try:
        values = np.broadcast_to(values, values.shape[:1] + shape[1:])
    except ValueError:
        raise ValueError("File.append: records of shape %s do not fit %r, whose records are "
                         "of shape %s" % (values.shape[1:], name, shape[1:])) from None
    return variable, values
