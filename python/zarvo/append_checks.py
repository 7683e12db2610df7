"""What to_file(mode="a", append_dim=...) checks before it adds records.

Records are added only to record variables the file has, with the same
dimensions and type; strings shorter than the file's character axis are
padded with zero bytes, longer ones refused.  A variable without the record
dimension that the file has must hold the same values (appending cannot
change the coordinates the records are laid out on); one the file lacks is
added.
"""

from __future__ import annotations

import numpy as np
from xarray import Variable as XVariable


def check_fixed(f, fixed) -> list:
    """The names of the variables in `fixed` that the file lacks; raises
    ValueError for one that the file holds with other values."""
    new = []
    for name, variable in fixed.items():
        if name not in f.variables:
            new.append(name)
            continue
        stored = f.variables[name]
        values = np.asarray(variable.values)
        held = stored[...]
        same = (stored.dimensions == variable.dims and held.shape == values.shape
                and np.array_equal(held, values, equal_nan=held.dtype.kind == "f"))
        if not same:
            raise ValueError("variable %r differs from the file's, and appending records "
                             "cannot change a variable without the record dimension" % (name,))
    return new


def fit_records(f, name, variable: XVariable) -> XVariable:
    if name not in f.variables:
        raise ValueError("variable %r is not in the file: appending adds records to the "
                         "file's record variables only (write new ones with mode='a' and no "
                         "append_dim)" % (name,))
    stored = f.variables[name]
    if variable.dims[0] != stored.dimensions[0] or stored.dtype != variable.dtype:
        raise ValueError("variable %r is %s over %s in the file; the Dataset's is %s over %s"
                         % (name, stored.dtype, stored.dimensions, variable.dtype,
                            variable.dims))
    shape = stored.shape
    data = variable.data
    if stored.dtype.kind == "S" and len(shape) == variable.ndim and variable.ndim > 1:
        width = variable.shape[-1]
        if width > shape[-1]:
            raise ValueError("variable %r: strings of %d bytes do not fit the file's %d"
                             % (name, width, shape[-1]))
        padding = [(0, 0)] * (variable.ndim - 1) + [(0, shape[-1] - width)]
        data = np.pad(np.asarray(data), padding, constant_values=b"\0")
        variable = XVariable(stored.dimensions, data, variable.attrs)
    if variable.dims != stored.dimensions or variable.shape[1:] != shape[1:]:
        raise ValueError("variable %r is over %s of shape %s in the file; the Dataset's is "
                         "over %s of shape %s" % (name, stored.dimensions, shape[1:],
                                                  variable.dims, variable.shape[1:]))
    return variable
