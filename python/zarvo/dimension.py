"""A dimension of an open file.

A Dimension holds only its file and its id; its name and size are asked of
the core on every access (which costs no I/O), so they always show the
file's current state -- the record dimension's size is the current number of
records, also after `File.sync()` on a reader picked up new ones.
"""

import ctypes

from . import _core


class Dimension:
    __slots__ = ("_file", "_id")

    def __init__(self, file, dimid):
        self._file = file
        self._id = dimid

    def _inquire(self):
        name = _core.name_buffer()
        size = ctypes.c_long()
        fid = self._file._checked_id("zvdiminq")
        _core.check(_core.lib.zvdiminq(fid, self._id, name, ctypes.byref(size)),
                    "zvdiminq", self._file.path)
        return _core.decode_name(name), size.value

    @property
    def id(self):
        return self._id

    @property
    def name(self):
        return self._inquire()[0]

    @property
    def size(self):
        """The length; for the record dimension, the number of records."""
        return self._inquire()[1]

    @property
    def unlimited(self):
        return self._file._record_dimension_id() == self._id

    def __len__(self):
        return self.size

    def rename(self, new_name):
        self._file._rename("zvdimrename", self._id, self.name, new_name)

    def __eq__(self, other):
        return (isinstance(other, Dimension) and other._file is self._file
                and other._id == self._id)

    def __hash__(self):
        return hash((id(self._file), self._id))

    def __repr__(self):
        if self._file.closed:
            return "<zarvo.Dimension of a closed file>"
        name, size = self._inquire()
        if self.unlimited:
            return "<zarvo.Dimension %r: unlimited, %d records>" % (name, size)
        return "<zarvo.Dimension %r: size %d>" % (name, size)
