"""A file's dimensions or variables as a read-only mapping from names.

Lookups go to the core's name tables (hashed, no I/O) every time, so the
mapping always shows the file as it is now; a name the file lacks, or one
that no object could have, is a KeyError.
"""

from collections.abc import Mapping

from . import _core
from . import constants as _c
from .dimension import Dimension
from .variable import Variable


class Catalogue(Mapping):
    """The file's dimensions or variables by name, in order of definition."""

    def __init__(self, file, kind):
        self._file = file
        self._kind = kind
        self._make = Dimension if kind == "dimension" else Variable
        self._lookup = _core.lib.zvdimid if kind == "dimension" else _core.lib.zvvarid

    def __getitem__(self, name):
        try:
            data = _core.encode_name(name)
        except (TypeError, ValueError):
            raise KeyError(name) from None
        routine = "zv%sid" % self._kind[:3]
        object_id = self._lookup(self._file._checked_id(routine), data)
        if object_id == -1:
            status = _core._library.last_status()
            if status in (_c.ZV_ENONAME, _c.ZV_EBADNAME):
                raise KeyError(name)
            _core.fail(status, routine, self._file.path)
        return self._make(self._file, object_id)

    def __len__(self):
        counts = self._file._inquire()
        return counts[0] if self._kind == "dimension" else counts[1]

    def __iter__(self):
        return iter([self._make(self._file, i).name for i in range(len(self))])

    def __repr__(self):
        if self._file.closed:
            return "<zarvo %ss of a closed file>" % self._kind
        return "{%s}" % ", ".join("%r: %r" % (k, v) for k, v in self.items())
