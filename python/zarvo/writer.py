"""Writing an xarray Dataset: `zarvo.to_file(ds, path)` or `ds.zarvo.to_file(path)`.

    mode="w"                 create the file, replacing one that exists
    mode="a"                 an existing file: add the Dataset's variables, or
                             overwrite those it has with the same dimensions
                             and type; a missing file is created as with "w"
    mode="a", append_dim=D   add the Dataset's records along D, the file's
                             record dimension, to its record variables (the
                             file's record variables not in the Dataset read
                             as fill there); the other variables must equal
                             the file's, or be new ones
    unlimited_dims           the record dimension of a new file; else
                             ds.encoding["unlimited_dims"], else append_dim
    encoding                 per variable: dtype, _FillValue, missing_value,
                             scale_factor, add_offset, units, calendar,
                             char_dim_name; and the storage of the variables
                             it defines (chunksizes, compression, level,
                             shuffle; zlib and complevel): see
                             zarvo.storage_encoding.  A variable the file
                             has keeps its storage.
    format                   "extent" (the default), "large" or "compact" for
                             a new file; int8, uint16, uint32, int64 and
                             uint64 variables need "extent"
    progress                 a progress bar (tqdm) by bytes written: True,
                             False, or None for "on a terminal only"

Appended values are encoded as the file's variables are (units, calendar,
_FillValue, scale_factor, add_offset, type), read from the file.  A new file
that fails half-way is removed; a failed append leaves what was written.
"""

from __future__ import annotations

import os
from typing import Any, Hashable, Iterable, Mapping, Optional

import numpy as np

from . import cf_encoding
from . import progress as _progress
from . import storage_encoding
from .file import File

_BLOCK_BYTES = 32 << 20
_FORMATS = ("extent", "large", "compact")


def to_file(dataset, path, mode: str = "w", append_dim: Optional[Hashable] = None,
            encoding: Optional[Mapping[Hashable, Mapping[str, Any]]] = None,
            unlimited_dims: Optional[Iterable[Hashable]] = None, *,
            format: Optional[str] = None, progress: Optional[bool] = None) -> None:
    """Write `dataset` to the zarvo file at `path`; see the module text."""
    if mode not in ("w", "a"):
        raise ValueError("mode must be 'w' or 'a', not %r" % (mode,))
    if format is not None and format not in _FORMATS:
        raise ValueError("format must be 'extent', 'large' or 'compact', not %r" % (format,))
    encoding = cf_encoding.check_encoding(encoding, dataset.variables)
    path = os.fspath(path)
    if mode == "w" or not os.path.exists(path):
        record = _record_dimension(dataset, unlimited_dims, append_dim)
        format = format or "extent"
        variables, attrs = cf_encoding.encode_dataset(dataset, encoding, format)
        storage = storage_encoding.requests(dataset, encoding, variables, format)
        _create(path, variables, attrs, record, format, storage, progress)
        return
    with File(path, "a") as f:
        if format is not None and format != f.format:
            raise ValueError("format=%r: %r exists in the %s format, which it keeps"
                             % (format, path, f.format))
        merged = _encodings_of_file(f, dataset)
        for name, keys in encoding.items():
            merged.setdefault(name, {}).update(keys)
        variables, attrs = cf_encoding.encode_dataset(dataset, merged, f.format)
        storage = storage_encoding.requests(dataset, encoding, variables, f.format)
        if append_dim is None:
            _update(f, variables, attrs, storage, progress)
        else:
            _append(f, variables, append_dim, storage, progress)


def _record_dimension(dataset, unlimited_dims, append_dim):
    if unlimited_dims is not None:
        names = {unlimited_dims} if isinstance(unlimited_dims, str) else set(unlimited_dims)
        missing = names - set(dataset.dims)
        if missing:
            raise ValueError("unlimited_dims names %s, not dimensions of the Dataset"
                             % sorted(map(str, missing)))
    else:
        names = set(dataset.encoding.get("unlimited_dims", ())) & set(dataset.dims)
    if append_dim is not None:
        names.add(append_dim)
    if len(names) > 1:
        raise ValueError("a zarvo file has one record dimension; %s were asked for"
                         % sorted(map(str, names)))
    return next(iter(names), None)


def _create(path, variables, attrs, record, format, storage, progress):
    f = File(path, "w", format=format)
    try:
        for key, value in attrs.items():
            f.attrs[key] = value
        for name, variable in variables.items():
            _define(f, name, variable, record, storage.get(name, {}))
        _write_all(f, variables, progress)
    except BaseException:
        f.abort()
        if os.path.exists(path):
            os.remove(path)  # ours, and incomplete
        raise
    f.close()


def _define(f, name, variable, record, storage):
    for axis, (dim, size) in enumerate(zip(variable.dims, variable.shape)):
        if dim in f.dimensions:
            known = f.dimensions[dim]
            if not known.unlimited and known.size != size:
                raise ValueError("variable %r: dimension %r has %d elements in the file, not %d"
                                 % (name, dim, known.size, size))
        elif dim == record:
            f.define_dimension(dim, None)
        elif size == 0:
            raise ValueError("dimension %r has no elements; only the record dimension may be "
                             "empty (name it in unlimited_dims)" % (dim,))
        else:
            f.define_dimension(dim, size)
        if axis and f.dimensions[dim].unlimited:
            raise ValueError("variable %r: the record dimension %r must be its first dimension, "
                             "not dimension %d; transpose it first" % (name, dim, axis))
    defined = f.define_variable(name, variable.dtype, variable.dims, **storage)
    for key, value in variable.attrs.items():
        defined.attrs[key] = value
    return defined


def _rows_per_block(variable):
    row = variable.dtype.itemsize * int(np.prod(variable.shape[1:], dtype=np.int64))
    return max(1, _BLOCK_BYTES // max(row, 1))


def _write_all(f, variables, progress):
    bar = _progress.bar(sum(v.nbytes for v in variables.values()),
                        os.path.basename(f.path), progress)
    try:
        for name, variable in variables.items():
            target = f.variables[name]
            if variable.ndim == 0:
                target.write(Ellipsis, np.asarray(variable.values))
                bar.update(variable.nbytes)
                continue
            step = _rows_per_block(variable)
            for start in range(0, variable.shape[0], step):
                block = np.asarray(variable[start:start + step].values)
                target.write(slice(start, start + block.shape[0]), block)
                bar.update(block.nbytes)
    finally:
        bar.close()


def _update(f, variables, attrs, storage, progress):
    record = f.record_dimension
    for key, value in attrs.items():
        f.attrs[key] = value
    for name, variable in variables.items():
        if name not in f.variables:
            _define(f, name, variable, record.name if record is not None else None,
                    storage.get(name, {}))
            continue
        target = f.variables[name]
        if target.dimensions != variable.dims or target.dtype != variable.dtype:
            raise ValueError("variable %r is %s over %s in the file; the Dataset's is %s over %s"
                             % (name, target.dtype, target.dimensions, variable.dtype,
                                variable.dims))
        for key, value in variable.attrs.items():
            target.attrs[key] = value
    _write_all(f, variables, progress)


def _append(f, variables, append_dim, storage, progress):
    from .append_checks import check_fixed, fit_records

    record = f.record_dimension
    if record is None or record.name != append_dim:
        raise ValueError("append_dim=%r: the file's record dimension is %r"
                         % (append_dim, record.name if record is not None else None))
    growing = {n: v for n, v in variables.items() if append_dim in v.dims}
    if not growing:
        raise ValueError("the Dataset has no variable along %r to append" % (append_dim,))
    fixed = {n: v for n, v in variables.items() if n not in growing}
    new = check_fixed(f, fixed)
    for name in new:
        _define(f, name, fixed[name], append_dim, storage.get(name, {}))
    _write_all(f, {name: fixed[name] for name in new}, progress)
    growing = {name: fit_records(f, name, variable) for name, variable in growing.items()}
    count = next(iter(growing.values())).shape[0]
    step = min(_rows_per_block(v) for v in growing.values())
    bar = _progress.bar(sum(v.nbytes for v in growing.values()), os.path.basename(f.path),
                        progress)
    try:
        for start in range(0, count, step):
            block = {name: np.asarray(v[start:start + step].values) for name, v in growing.items()}
            f.append(block)
            bar.update(sum(b.nbytes for b in block.values()))
    finally:
        bar.close()


def _encodings_of_file(f, dataset):
    """How the file's variables are encoded, for the Dataset's variables of
    the same names: appended and overwritten values are encoded alike."""
    encodings = {}
    for name, variable in dataset.variables.items():
        if name not in f.variables:
            continue
        stored = f.variables[name]
        attrs = dict(stored.attrs.items())
        keys = {"dtype": "S1" if stored.dtype.kind == "S" else stored.dtype}
        if stored.dtype.kind == "S" and stored.dimensions:
            keys["char_dim_name"] = stored.dimensions[-1]
        timelike = variable.dtype.kind in "mMO"
        for key in ("_FillValue", "missing_value", "scale_factor", "add_offset") + (
                ("units", "calendar") if timelike else ()):
            if key in attrs and key not in variable.attrs:
                keys[key] = attrs[key]
        encodings[name] = keys
    return encodings
