"""zarvo for Python: numpy arrays in and out of zarvo files, through libzarvo.

    import zarvo
    with zarvo.File("example.zv") as f:
        print(f.dimensions, f.variables, f.attrs)
        temperature = f.variables["temperature"][0, :, 5:10]

The package binds the core library with ctypes (see zarvo._library for where
it is looked for; the environment variable ZARVO_LIBRARY names it outright),
so that the core's validation, crash safety and single-writer lock hold here
as they do in C.  xarray users open files with engine="zarvo" and write them with
zarvo.to_file(ds, path) or ds.zarvo.to_file(path).
"""

from . import constants
from .dimension import Dimension
from .errors import ArgumentError, Error, FileError
from .file import File
from .types import DTYPES, FILL_VALUES
from .variable import Variable
from ._core import strerror
from ._library import path as library_path
from ._version import VERSION as __version__

__all__ = ["File", "Dimension", "Variable", "Error", "FileError", "ArgumentError",
           "constants", "strerror", "library_path", "DTYPES", "FILL_VALUES"]

try:
    import xarray as _xarray  # noqa: F401
except ImportError:
    pass
else:
    from . import accessor as _accessor  # noqa: F401  (registers ds.zarvo)
    from .writer import to_file

    __all__.append("to_file")
