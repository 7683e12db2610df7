"""The xarray engine: `xr.open_dataset(path, engine="zarvo")`.

The engine is registered under the name "zarvo" through the package's entry
point (the zarvo-*.dist-info folder beside the package, which the standard
library's metadata search finds on sys.path; no installer is needed).  Where
that folder is missing, the class itself works as the engine:

    xr.open_dataset(path, engine=zarvo.xarray_backend.ZarvoBackendEntrypoint)

Variables stay on disk and are read lazily: indexing the Dataset reads only
the hyperslab asked for, through `Variable.get`.  The file stays open, read
only, until the Dataset is closed.  The record dimension is reported in
`ds.encoding["unlimited_dims"]`.
"""

import os
import threading

import numpy as np
from xarray import Variable as XVariable
from xarray.backends.common import AbstractDataStore, BackendArray, BackendEntrypoint
from xarray.backends.store import StoreBackendEntrypoint
from xarray.core import indexing
from xarray.core.utils import FrozenDict

from .file import File


class ZarvoArray(BackendArray):
    """One variable, indexed lazily; the lock keeps reads of one file from
    overlapping with xarray's closing of it."""

    def __init__(self, variable, lock):
        self._variable = variable
        self._lock = lock
        self.shape = variable.shape
        self.dtype = variable.dtype

    def __getitem__(self, key):
        return indexing.explicit_indexing_adapter(
            key, self.shape, indexing.IndexingSupport.BASIC, self._read)

    def _read(self, key):
        with self._lock:
            return np.asarray(self._variable.get(key))


class ZarvoDataStore(AbstractDataStore):
    """A zarvo file opened read-only, as xarray's data store."""

    def __init__(self, path):
        self._file = File(path, "r")
        self._lock = threading.Lock()

    def get_dimensions(self):
        return FrozenDict((name, dim.size) for name, dim in self._file.dimensions.items())

    def get_attrs(self):
        return FrozenDict(self._file.attrs.items())

    def get_variables(self):
        return FrozenDict((name, self._open_variable(variable))
                          for name, variable in self._file.variables.items())

    def _open_variable(self, variable):
        data = indexing.LazilyIndexedArray(ZarvoArray(variable, self._lock))
        encoding = {"dtype": variable.dtype}
        return XVariable(variable.dimensions, data, dict(variable.attrs.items()), encoding)

    def get_encoding(self):
        record = self._file.record_dimension
        return {"unlimited_dims": {record.name} if record is not None else set()}

    def close(self):
        with self._lock:
            self._file.close()


class ZarvoBackendEntrypoint(BackendEntrypoint):
    description = "Open zarvo files (.zv) through libzarvo"
    open_dataset_parameters = ("filename_or_obj", "mask_and_scale", "decode_times",
                               "concat_characters", "decode_coords", "drop_variables",
                               "use_cftime", "decode_timedelta")

    def guess_can_open(self, filename_or_obj):
        try:
            return os.path.splitext(os.fspath(filename_or_obj))[1] == ".zv"
        except TypeError:
            return False

    def open_dataset(self, filename_or_obj, *, mask_and_scale=True, decode_times=True,
                     concat_characters=True, decode_coords=True, drop_variables=None,
                     use_cftime=None, decode_timedelta=None):
        store = ZarvoDataStore(filename_or_obj)
        try:
            return StoreBackendEntrypoint().open_dataset(
                store, mask_and_scale=mask_and_scale, decode_times=decode_times,
                concat_characters=concat_characters, decode_coords=decode_coords,
                drop_variables=drop_variables, use_cftime=use_cftime,
                decode_timedelta=decode_timedelta)
        except BaseException:
            store.close()
            raise
