"""The xarray engine: `xr.open_dataset(path, engine="zarvo")`.

The engine is registered under the name "zarvo" through the package's entry
point (the zarvo-*.dist-info folder beside the package, which the standard
library's metadata search finds on sys.path; no installer is needed).  Where
that folder is missing, the class itself works as the engine:

    xr.open_dataset(path, engine=zarvo.xarray_backend.ZarvoBackendEntrypoint)

Variables stay on disk and are read lazily: indexing the Dataset reads only
the selection asked for, through `Variable.get` (slices, and lists or arrays
per axis).  The file is opened read only, in xarray's cache of open files,
until the Dataset is closed.  Datasets and their lazy variables pickle: a
dask worker opens the file by its path.  The record dimension is reported
in `ds.encoding["unlimited_dims"]`, and each variable's storage in its
encoding (see zarvo.storage_encoding): with `chunks={}` the dask chunks
follow the stored ones.
"""

import os
import threading

import numpy as np
from xarray import Variable as XVariable
from xarray.backends.common import AbstractDataStore, BackendArray, BackendEntrypoint
from xarray.backends.file_manager import CachingFileManager
from xarray.backends.store import StoreBackendEntrypoint
from xarray.core import indexing
from xarray.core.utils import FrozenDict

from . import _core
from . import constants as _c
from . import storage_encoding
from .file import File


class _CachedFile(File):
    """A reader kept in xarray's cache of open files.  The cache closes the
    least recently used file when it is full, on whichever thread opens
    another one; the lock keeps that close from landing in the middle of a
    read of this file."""

    def __init__(self, path, mode="r"):
        self.lock = threading.Lock()
        super().__init__(path, mode)

    def close(self):
        with self.lock:
            super().close()


class ZarvoArray(BackendArray):
    """One variable, indexed lazily.  It holds its store and its name, not
    an open file, so that it pickles (a dask worker reopens the file)."""

    def __init__(self, store, name, shape, dtype):
        self._store = store
        self._name = name
        self.shape = shape
        self.dtype = dtype

    def __getitem__(self, key):
        return indexing.explicit_indexing_adapter(
            key, self.shape, indexing.IndexingSupport.OUTER, self._read)

    def _read(self, key):
        while True:
            file = self._store._acquire()
            with file.lock:
                if not file.closed:  # else evicted since: open it again
                    return np.asarray(file.variables[self._name].get(key))


class ZarvoDataStore(AbstractDataStore):
    """A zarvo file opened read-only, as xarray's data store.  The file is
    held by xarray's CachingFileManager: open files are bounded by xarray's
    file_cache_maxsize, and one closed to make room is opened again when it
    is read.  The store pickles as its path."""

    def __init__(self, path):
        self._path = os.fspath(path)
        self._manager = CachingFileManager(_CachedFile, self._path, mode="r")
        self._closed = False
        self._acquire()  # a file that does not open fails here, not on first read

    def _acquire(self):
        if self._closed:
            _core.fail(_c.ZV_EBADID, "zvvarget", self._path, "the Dataset is closed")
        return self._manager.acquire()

    def get_dimensions(self):
        return FrozenDict((name, dim.size) for name, dim in self._acquire().dimensions.items())

    def get_attrs(self):
        return FrozenDict(self._acquire().attrs.items())

    def get_variables(self):
        return FrozenDict((name, self._open_variable(name, variable))
                          for name, variable in self._acquire().variables.items())

    def _open_variable(self, name, variable):
        array = ZarvoArray(self, name, variable.shape, variable.dtype)
        data = indexing.LazilyIndexedArray(array)
        encoding = {"dtype": variable.dtype, "source": self._path}
        encoding.update(storage_encoding.of_variable(variable, variable.dimensions))
        return XVariable(variable.dimensions, data, dict(variable.attrs.items()), encoding)

    def get_encoding(self):
        record = self._acquire().record_dimension
        return {"unlimited_dims": {record.name} if record is not None else set()}

    def close(self):
        self._closed = True
        self._manager.close()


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
