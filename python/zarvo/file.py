"""An open zarvo file.

    File(path, "r")    read an existing file
    File(path, "r+")   read and write an existing file
    File(path, "w")    create a file, replacing one that exists
    File(path, "x")    create a file, refusing a path that exists
    File(path, "a")    read and write a file, creating it when it is missing
    format="extent"    (with "w", "x", and "a" when it creates) the format of
                       the new file: "extent" (the default; 64-bit sizes,
                       data never moves, all eleven element types),
                       "large" (64-bit offsets) or "compact" (32-bit
                       offsets); the two classic formats hold six types
    large=True         the same as format="large"

A writer holds the file's single-writer lock until it is closed: a second
writer, in this process or another, gets a FileError with ZV_ELOCKED.  The
lock and the right to write stay with the process that opened the file: in a
forked child (a multiprocessing worker started with "fork") a writer's File
still reads, but every write, sync or definition raises a FileError with
ZV_EFORKED, and closing it there leaves the parent's lock and file alone.

Define and data mode are switched for the caller: a definition, an attribute
write or removal, or a rename to a longer name enters define mode; a read, a
write of values or `sync()` enters data mode.  Nothing switches back by
itself.  A created file starts in define mode and an opened one in data mode.

Thread safety: reads and inquiries of one file opened "r" may run on several
threads at once; any other use of one File is one thread at a time.
"""

from __future__ import annotations

import ctypes
import errno
import os
from typing import Any, Iterable, Mapping, Optional, Union

from . import _core
from . import constants as _c
from . import records as _records
from . import storage as _storage
from .attributes import Attributes
from .catalogue import Catalogue
from .dimension import Dimension
from .types import DTYPES, TYPE_NAMES, WIDER_CODES, type_code
from .variable import Variable

_OPEN_FLAGS = {"r": _c.ZV_NOWRITE, "r+": _c.ZV_WRITE}
_CREATE_FLAGS = {"w": _c.ZV_CLOBBER, "x": _c.ZV_NOCLOBBER}
_FORMATS = {
    _c.ZV_FORMAT_COMPACT: "compact",
    _c.ZV_FORMAT_LARGE: "large",
    _c.ZV_FORMAT_EXTENT: "extent",
}
_FORMAT_FLAGS = {"compact": 0, "large": _c.ZV_LARGE, "extent": _c.ZV_EXTENT}
DEFAULT_FORMAT = "extent"


def chosen_format(format, large):
    """The format asked for by `format=` and the older `large=True`, or None
    when neither was given."""
    if format is not None and format not in _FORMAT_FLAGS:
        raise ValueError("format must be 'compact', 'large' or 'extent', not %r" % (format,))
    if large:
        if format not in (None, "large"):
            raise ValueError("large=True contradicts format=%r" % (format,))
        return "large"
    return format


class File:
    """See the module text.  `fill=False` turns fill mode off for this
    handle; `header_space` reserves bytes for a header that will grow;
    `buffer_size` asks the core for an I/O buffer of that size (0: its own
    choice; the size chosen is in `buffer_size` afterwards)."""

    def __init__(self, path: Union[str, bytes, os.PathLike], mode: str = "r", *,
                 format: Optional[str] = None, large: bool = False, fill: bool = True,
                 header_space: int = 0, buffer_size: int = 0) -> None:
        self._id = None
        self.path = os.fsdecode(path)
        self.mode = mode
        asked_format = chosen_format(format, large)
        encoded = _core.encode_path(path)
        size = _core.as_long(buffer_size, "buffer_size", "zv__open", self.path, _c.ZV_EINVAL)
        if not 0 <= size < 2 ** 32:
            _core.fail(_c.ZV_EINVAL, "zv__open", self.path, "buffer_size out of range")
        hint = ctypes.c_uint(size)
        fid = ctypes.c_int(-1)

        def open_existing(flags):
            ctypes.set_errno(0)
            return "zv__open", _core.lib.zv__open(encoded, flags, ctypes.byref(hint),
                                                  ctypes.byref(fid))

        def create(flags):
            space = _core.as_long(header_space, "header_space", "zv__create", self.path,
                                  _c.ZV_EINVAL)
            if space < 0:
                _core.fail(_c.ZV_EINVAL, "zv__create", self.path,
                           "header_space must not be negative")
            flags |= _FORMAT_FLAGS[asked_format or DEFAULT_FORMAT]
            ctypes.set_errno(0)
            return "zv__create", _core.lib.zv__create(encoded, flags, space, ctypes.byref(hint),
                                                      ctypes.byref(fid))

        if mode in _OPEN_FLAGS:
            if asked_format is not None:
                what = "large=True" if large else "format=%r" % (asked_format,)
                raise ValueError("%s chooses the format of a new file; "
                                 "an existing file keeps its own" % what)
            created = False
            routine, status = open_existing(_OPEN_FLAGS[mode])
        elif mode in _CREATE_FLAGS:
            created = True
            routine, status = create(_CREATE_FLAGS[mode])
        elif mode == "a":
            # Create without clobbering, else open: never a window in which
            # another process's new file is replaced.  A file removed between
            # the two calls sends the loop round again, a few times at most.
            for _ in range(3):
                created = True
                routine, status = create(_c.ZV_NOCLOBBER)
                if status != _c.ZV_EEXIST:
                    break
                created = False
                routine, status = open_existing(_c.ZV_WRITE)
                if not (status == _c.ZV_EIO and ctypes.get_errno() == errno.ENOENT):
                    break
        else:
            raise ValueError("mode must be 'r', 'r+', 'w', 'x' or 'a', not %r" % (mode,))
        if status != 0:
            _core.fail(status, routine, self.path)
        self._id = fid.value
        self._defining = created
        if asked_format is not None and not created and self.format != asked_format:
            found = self.format
            self.close()
            what = "large=True" if large else "format=%r" % (asked_format,)
            raise ValueError("%s: %r exists in the %s format, which an existing file "
                             "keeps" % (what, self.path, found))
        self._fill = True
        self.buffer_size = hint.value
        if not fill:
            self.fill = False

    # State

    @property
    def closed(self) -> bool:
        return self._id is None

    def _checked_id(self, routine):
        if self._id is None:
            _core.fail(_c.ZV_EBADID, routine, self.path, "the file is closed")
        return self._id

    def _define_mode(self):
        if not self._defining:
            _core.check(_core.lib.zvredef(self._checked_id("zvredef")), "zvredef", self.path)
            self._defining = True

    def _data_mode(self):
        if self._defining:
            _core.check(_core.lib.zvendef(self._checked_id("zvendef")), "zvendef", self.path)
            self._defining = False

    def _inquire(self):
        """(dimensions, variables, global attributes, record dimension id)."""
        counts = [ctypes.c_int() for _ in range(4)]
        _core.check(_core.lib.zvinquire(self._checked_id("zvinquire"),
                                        *(ctypes.byref(c) for c in counts)),
                    "zvinquire", self.path)
        return tuple(c.value for c in counts)

    def _record_dimension_id(self):
        return self._inquire()[3]

    def _attribute_count(self, varid):
        if varid == -1:
            return self._inquire()[2]
        natts = ctypes.c_int()
        _core.check(_core.lib.zvvarinq(self._checked_id("zvvarinq"), varid, None, None, None,
                                       None, ctypes.byref(natts)), "zvvarinq", self.path)
        return natts.value

    def _dimension(self, dimid):
        return Dimension(self, dimid)

    def _rename(self, routine, object_id, old_name, new_name):
        data = _core.encode_name(new_name, routine, self.path)
        if len(data) > len(_core.encode_name(old_name)):
            self._define_mode()
        call = getattr(_core.lib, routine)
        _core.check(call(self._checked_id(routine), object_id, data), routine, self.path)

    # Contents

    @property
    def dimensions(self) -> Catalogue:
        return Catalogue(self, "dimension")

    @property
    def variables(self) -> Catalogue:
        return Catalogue(self, "variable")

    @property
    def attrs(self) -> Attributes:
        return Attributes(self, -1)

    @property
    def record_dimension(self) -> Optional[Dimension]:
        dimid = self._record_dimension_id()
        return None if dimid < 0 else Dimension(self, dimid)

    @property
    def format(self) -> str:
        """"compact" (32-bit offsets), "large" (64-bit offsets) or "extent"
        (64-bit, data in extents that never move)."""
        code = ctypes.c_int()
        _core.check(_core.lib.zv_inq_format(self._checked_id("zv_inq_format"),
                                            ctypes.byref(code)), "zv_inq_format", self.path)
        if code.value not in _FORMATS:
            _core.fail(_c.ZV_EVERSION, "zv_inq_format", self.path,
                       "format code %d" % code.value)
        return _FORMATS[code.value]

    @property
    def fill(self) -> bool:
        """Whether unwritten values read as their variable's fill value (its
        `_FillValue` of one value of its type, else its type's)."""
        return self._fill

    @fill.setter
    def fill(self, on: bool) -> None:
        mode = _c.ZV_FILL if on else _c.ZV_NOFILL
        _core.check(_core.lib.zvsetfill(self._checked_id("zvsetfill"), mode),
                    "zvsetfill", self.path)
        self._fill = bool(on)

    def append(self, records: Mapping[str, Any], casting: str = "safe") -> int:
        """Add records to several record variables at once: `records` maps
        record variable names to one record or an array of records (the
        same number for each); the record variables not named read as fill
        for those records.  Returns how many records were added.  See
        zarvo.records."""
        return _records.append(self, records, casting)

    # Definitions

    def define_dimension(self, name: str, size: Optional[int]) -> Dimension:
        """A new dimension of `size` elements, or the record dimension for
        None."""
        data = _core.encode_name(name, "zvdimdef", self.path)
        if size is None:
            length = _c.ZV_UNLIMITED
        else:
            length = _core.as_long(size, "dimension size", "zvdimdef", self.path)
            if length == _c.ZV_UNLIMITED:
                # The core reads 0 as "unlimited"; a fixed size of 0 must
                # not turn silently into the record dimension.
                _core.fail(_c.ZV_EBADSIZE, "zvdimdef", self.path,
                           "a fixed dimension has at least 1 element; None defines "
                           "the record dimension")
        self._define_mode()
        dimid = _core.check(_core.lib.zvdimdef(self._checked_id("zvdimdef"), data, length),
                            "zvdimdef", self.path)
        return Dimension(self, dimid)

    def define_variable(self, name: str, dtype: Any,
                        dimensions: Union[str, Dimension, Iterable[Union[str, Dimension]]] = (),
                        *, chunks: Optional[Iterable[int]] = None,
                        compression: Optional[str] = None, level: Optional[int] = None,
                        shuffle: bool = False) -> Variable:
        """A new variable of element type `dtype` over the named dimensions
        (names or Dimension objects; the record dimension first).  `chunks`,
        `compression`, `level` and `shuffle` choose chunked, compressed
        storage in the extent format (see zarvo.storage); a refused choice
        raises before the variable is defined."""
        data = _core.encode_name(name, "zvvardef", self.path)
        code = type_code(dtype)
        if code in WIDER_CODES and self.format != "extent":
            _core.fail(_c.ZV_EBADTYPE, "zvvardef", self.path,
                       "%s variables need the extent format; this file is %s"
                       % (TYPE_NAMES[code], self.format))
        if isinstance(dimensions, (str, bytes, Dimension)):
            dimensions = (dimensions,)
        dimids = [self._dimension_id(d) for d in dimensions]
        record_bytes = None  # a record variable is stored in chunks by default
        if dimids and dimids[0] == self._record_dimension_id():
            record_bytes = DTYPES[code].itemsize
            for dimid in dimids[1:]:
                record_bytes *= Dimension(self, dimid).size
        wanted = _storage.request(self, len(dimids), DTYPES[code].itemsize, chunks,
                                  compression, level, shuffle, record_bytes=record_bytes)
        self._define_mode()
        ids = (ctypes.c_int * max(len(dimids), 1))(*dimids)
        varid = _core.check(_core.lib.zvvardef(self._checked_id("zvvardef"), data, code,
                                               len(dimids), ids), "zvvardef", self.path)
        if wanted is not None:
            _storage.apply(self, varid, wanted)
        return Variable(self, varid)

    def _dimension_id(self, dimension):
        if isinstance(dimension, Dimension):
            if dimension._file is not self:
                raise ValueError("dimension %r belongs to another file" % dimension.name)
            return dimension.id
        if isinstance(dimension, (str, bytes)):
            try:
                return self.dimensions[dimension]._id
            except KeyError:
                _core.fail(_c.ZV_ENONAME, "zvvardef", self.path, "no dimension %r" % dimension)
        raise TypeError("a dimension is given by name or as a Dimension, not %s"
                        % type(dimension).__name__)

    # Lifetime

    def sync(self) -> None:
        """A writer: make everything written so far durable.  A reader: see
        what a writer has committed since the file was opened or synced."""
        self._data_mode()
        _core.check(_core.lib.zvsync(self._checked_id("zvsync")), "zvsync", self.path)

    def close(self) -> None:
        """Commit and close; closing a closed file does nothing."""
        self._finish("zvclose")

    def abort(self) -> None:
        """Close, discarding definitions since the last switch to define
        mode; a created file whose definitions were never ended is removed."""
        self._finish("zvabort")

    def _finish(self, routine):
        if self._id is None:
            return
        fid = self._id
        if getattr(_core.lib, routine)(fid) == -1:
            status = _core._library.last_status()
            # A failed close may leave the file open; keep the id then, so
            # that the caller can retry or abort.
            if _core.lib.zvinquire(fid, None, None, None, None) == -1:
                self._id = None
            _core.fail(status or _c.ZV_EIO, routine, self.path)
        self._id = None

    def __reduce__(self):
        # A reader travels as its path and options and reopens where it
        # lands (a dask worker, say).  A writer does not travel: its lock
        # and its unsynced data belong to this process, and a copy that
        # reopened for writing would fight it for the lock.
        if self._id is None:
            raise TypeError("a closed zarvo.File cannot be pickled")
        if self.mode != "r":
            raise TypeError("zarvo.File %r is open for writing (mode %r) and cannot be pickled; "
                            "close it and open it with mode 'r' to send it to another process"
                            % (self.path, self.mode))
        return (_reopen, (self.path, self._fill, self.buffer_size))

    def __enter__(self) -> "File":
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        if getattr(self, "_id", None) is not None:
            self.close()

    def __repr__(self):
        if self.closed:
            return "<zarvo.File %r (closed)>" % self.path
        return "<zarvo.File %r mode %r, %s format, %d dimensions, %d variables>" % (
            self.path, self.mode, self.format, len(self.dimensions), len(self.variables))


def _reopen(path, fill, buffer_size):
    return File(path, "r", fill=fill, buffer_size=buffer_size)
