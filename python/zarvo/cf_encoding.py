"""From an xarray Dataset to the variables and attributes a file holds.

The inverse of what the xarray engine's decoding does (xarray's own CF
decoding on top of the raw variables), built from xarray's own coders:
coordinates become "coordinates" attributes; datetimes and timedeltas become
numbers with "units" (and "calendar"); scale_factor/add_offset pack values;
NaN becomes _FillValue; bools become bytes marked dtype="bool"; strings
become UTF-8 char arrays with a string-length dimension ("string8").

Then every variable gets one of the element types the target file holds:
all eleven in the extent format, six in the compact and large formats (no
int8, uint16, uint32, int64 or uint64 there).  A type the file does not hold
is refused, naming it, unless the encoding says what to store it as; a cast
to a narrower integer type is checked, so that a value that does not fit is
refused rather than wrapped.  Encoded times are stored as int (int32) when
they fit, else as int64 in the extent format, else as double when that is
exact.
"""

from __future__ import annotations

from typing import Any, Dict, Hashable, Mapping, Tuple

import numpy as np
from xarray import conventions
from xarray import Variable as XVariable
from xarray.coding import strings, times, variables as coders

from .storage_encoding import STORAGE_KEYS
from .types import DTYPES, WIDER_CODES

# What each kind of file holds: the extent format every type, the classic
# formats the six.
EXTENT_DTYPES = frozenset(DTYPES.values())
CLASSIC_DTYPES = frozenset(d for code, d in DTYPES.items() if code not in WIDER_CODES)

# Keys of a variable's encoding read here: xarray's coders read all but
# dtype (which the cast below reads).  The storage keys are read by
# storage_encoding.
ENCODING_KEYS = frozenset({"dtype", "_FillValue", "missing_value", "scale_factor",
                           "add_offset", "units", "calendar", "char_dim_name", "_Encoding",
                           "_Unsigned"})

_EXACT_IN_DOUBLE = 2 ** 53


def check_encoding(encoding: Mapping[Hashable, Mapping[str, Any]] | None,
                   names) -> Dict[Hashable, Dict[str, Any]]:
    """The caller's encoding, checked: names of variables in the Dataset,
    keys known."""
    checked = {}
    known = ENCODING_KEYS | STORAGE_KEYS
    for name, keys in (encoding or {}).items():
        if name not in names:
            raise ValueError("encoding names %r, which is not a variable of the Dataset" % (name,))
        unknown = set(keys) - known
        if unknown:
            raise ValueError("encoding of %r: unknown keys %s; known are %s" % (
                name, sorted(unknown), sorted(known)))
        checked[name] = dict(keys)
    return checked


def encode_dataset(dataset, encoding: Mapping[Hashable, Mapping[str, Any]],
                   file_format: str = "extent"
                   ) -> Tuple[Dict[Hashable, XVariable], Dict[Hashable, Any]]:
    """(variables, global attributes) ready to be written: every variable's
    data is of an element type that a file of `file_format` holds."""
    dataset = dataset.copy(deep=False)
    for name, variable in dataset.variables.items():
        # What a variable carries from the file it was read from applies
        # where it means the same here; the caller's encoding wins.
        kept = {k: v for k, v in variable.encoding.items() if k in ENCODING_KEYS}
        kept.update((k, v) for k, v in encoding.get(name, {}).items() if k in ENCODING_KEYS)
        variable.encoding = kept
    was_time = {name: v.dtype.kind in "mM" or conventions.contains_cftime_datetimes(v)
                for name, v in dataset.variables.items()}
    variables, attributes = conventions.encode_dataset_coordinates(dataset)
    update_bounds = getattr(conventions, "_update_bounds_encoding", None)
    if update_bounds is not None:
        update_bounds(variables)
    encoded = {name: _encode_variable(name, variable, was_time[name], file_format)
               for name, variable in variables.items()}
    return encoded, dict(attributes)


def _encode_variable(name, variable: XVariable, was_time: bool, file_format: str) -> XVariable:
    conventions.ensure_not_multiindex(variable, name=name)
    original = variable
    for coder in (times.CFDatetimeCoder(), times.CFTimedeltaCoder(),
                  coders.CFScaleOffsetCoder(), coders.CFMaskCoder(),
                  coders.UnsignedIntegerCoder()):
        variable = coder.encode(variable, name=name)
    variable = _cast(name, variable, original if was_time else None, file_format)
    variable = conventions.maybe_default_fill_value(variable)
    variable = conventions.maybe_encode_bools(variable)
    variable = conventions.ensure_dtype_not_object(variable, name=name)
    for attribute in conventions.CF_RELATED_DATA:
        coders.pop_to(variable.encoding, variable.attrs, attribute)
    variable = strings.EncodedStringCoder(allows_unicode=False).encode(variable, name=name)
    variable = strings.CharacterArrayCoder().encode(variable, name=name)
    return _to_file_type(name, variable, file_format)


def _cast(name, variable: XVariable, times_given, file_format) -> XVariable:
    """The cast to encoding["dtype"], checked where xarray's would wrap or
    round.  `times_given`: the variable before encoding, when it held times."""
    encoding = dict(variable.encoding)
    wanted = encoding.get("dtype")
    if wanted in ("S1", str):
        return variable
    if wanted is None:
        if times_given is None or variable.dtype.kind not in "iu":
            return variable
        wanted = _time_dtype(name, variable, times_given, file_format)
    encoding.pop("dtype", None)
    dtype = np.dtype(wanted)
    data = variable.data
    if dtype != variable.dtype:
        if dtype.kind in "iu" and variable.dtype.kind in "iuf":
            data = np.asarray(data)
            if variable.dtype.kind == "f":
                if np.isnan(data).any():
                    raise ValueError("variable %r: NaN cannot be stored as %s without a "
                                     "_FillValue" % (name, dtype))
                rounded = np.around(data)
                if times_given is not None and not np.array_equal(rounded, data):
                    raise ValueError("variable %r: its times are not whole numbers of %r, "
                                     "which a %s variable needs; give finer units"
                                     % (name, variable.attrs.get("units"), dtype))
                data = rounded
            info = np.iinfo(dtype)
            if data.size and (data.min() < info.min or data.max() > info.max):
                raise ValueError("variable %r: values from %s to %s do not fit %s"
                                 % (name, data.min(), data.max(), dtype))
        data = data.astype(dtype)
    return XVariable(variable.dims, data, variable.attrs, encoding)


def _time_dtype(name, encoded: XVariable, times_given: XVariable, file_format) -> np.dtype:
    """int when the encoded times fit it, else int64 where the file holds it,
    else double when the times decode from it exactly (xarray decodes
    through nanoseconds, which can round)."""
    numbers = np.asarray(encoded.values)
    if not numbers.size or (numbers.min() >= np.iinfo(np.int32).min
                            and numbers.max() <= np.iinfo(np.int32).max):
        return np.dtype(np.int32)
    if file_format == "extent":
        return np.dtype(np.int64)
    if np.abs(numbers).max() <= _EXACT_IN_DOUBLE:
        as_double = XVariable(encoded.dims, numbers.astype(np.float64), encoded.attrs)
        coder = (times.CFDatetimeCoder() if times_given.dtype.kind != "m"
                 else times.CFTimedeltaCoder())
        decoded = np.asarray(coder.decode(as_double, name=name).values)
        if _same_times(decoded, np.asarray(times_given.values)):
            return np.dtype(np.float64)
    raise TypeError("variable %r: its times encode as int64 in %r, a type the %s format does "
                    "not hold (the extent format does), and as double they would not read "
                    "back exactly; give encoding={%r: {'units': ...}} with coarser units, or "
                    "{'dtype': 'float64'} to accept rounding, or write format='extent'"
                    % (name, encoded.attrs.get("units"), file_format, name))


def _same_times(a, b):
    if a.shape != b.shape:
        return False
    try:
        return bool(np.all((a == b) | (np.isnat(a) & np.isnat(b))))
    except TypeError:  # cftime objects: no NaT
        return bool(np.all(a == b))


def _to_file_type(name, variable: XVariable, file_format) -> XVariable:
    dtype = variable.dtype
    native = dtype.newbyteorder("=")
    held = EXTENT_DTYPES if file_format == "extent" else CLASSIC_DTYPES
    if dtype == np.int8 and variable.attrs.get("dtype") == "bool":
        target = np.dtype(np.uint8)  # bools: 0 and 1, read back through dtype="bool"
    elif native in held:
        target = native
    elif file_format == "extent":
        raise TypeError(
            "variable %r is %s, a type zarvo files do not hold (they hold int8, byte = uint8, "
            "short = int16, uint16, int = int32, uint32, int64, uint64, float = float32, "
            "double = float64 and char); give encoding={%r: {'dtype': ...}} with one of them, "
            "or convert it" % (name, dtype, name))
    else:
        raise TypeError(
            "variable %r is %s, a type the %s format does not hold (it holds byte = uint8, "
            "char, short = int16, int = int32, float = float32 and double = float64; the "
            "extent format holds %s too); write format='extent', or give encoding={%r: "
            "{'dtype': ...}} with one of them" % (name, dtype, file_format, native, name))
    attrs = dict(variable.attrs)
    for key in ("_FillValue", "missing_value"):
        if key in attrs and target.kind != "S":
            attrs[key] = np.asarray(attrs[key]).astype(target)[()]
    data = variable.data if target == dtype else variable.data.astype(target)
    return XVariable(variable.dims, data, attrs, variable.encoding)
