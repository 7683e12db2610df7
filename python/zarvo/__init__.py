"""zarvo for Python: numpy arrays in and out of zarvo files, through libzarvo.

    import zarvo
    with zarvo.File("example.zv") as f:
        print(f.dimensions, f.variables, f.attrs)
        temperature = f.variables["temperature"][0, :, 5:10]

The package binds the core library with ctypes (see zarvo._library for where
it is looked for; the environment variable ZARVO_LIBRARY names it outright),
so that the core's validation, crash safety and single-writer lock hold here
as they do in C.  xarray users open files with engine="zarvo".
"""

from . import constants
from .dimension import Dimension
from .errors import ArgumentError, Error, FileError
from .file import File
from .types import DTYPES, FILL_VALUES
from .variable import Variable
from ._core import strerror
from ._library import path as library_path

__version__ = "0.1.0"

__all__ = ["File", "Dimension", "Variable", "Error", "FileError", "ArgumentError",
           "constants", "strerror", "library_path", "DTYPES", "FILL_VALUES"]
