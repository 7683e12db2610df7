"""Errors of the core library as Python exceptions.

Every failure of a core call raises a `zarvo.Error` that carries the core's
status (`status`, a negative ZV_E... value, with its name in `status_name`),
the core's one-line text for it (`message`, from zvstrerror), the call that
failed (`routine`) and the file's path where there is one (`path`).

`zarvo.Error` itself is never raised; one of its two subclasses is, chosen by
the status, so that ordinary Python handlers work too:

* `zarvo.FileError(Error, OSError)`: the file or the system is at fault --
  not a zarvo file, damaged, newer version, locked by another writer, path
  exists, read-only, written through a file a forked process inherited,
  operating-system failure, out of memory or file ids.
* `zarvo.ArgumentError(Error, ValueError)`: the call was wrong -- bad names,
  types, sizes, ids, corners and edges, values out of range, limits, a
  change to the `_FillValue` of a variable that already has storage.

Lookups in the mappings (`f.variables[name]`, `v.attrs[name]`, ...) raise
KeyError for a name that does not exist, as every Python mapping does.

A variable or file too large for its format (ZV_ETOOBIG from a definition or
its end) also says, in `hint`, how to create a file in the large format.
"""

from . import constants as _c

# The compact format keeps every size and offset below 4 GiB: the first
# large variable meets it, and the remedy is a choice made at creation that
# nothing else in the refusal names.
_TOO_BIG_ROUTINES = frozenset(("zvvardef", "zvendef"))
_TOO_BIG_HINT = ("a file in the compact format keeps every variable and offset below 4 GiB; "
                 "the large format (64-bit offsets) takes more: create the file with "
                 "zarvo.File(path, \"w\", large=True), or in the extent format, the "
                 "default")

_FILE_STATUSES = frozenset((
    _c.ZV_EPERM, _c.ZV_ENOTZV, _c.ZV_ECORRUPT, _c.ZV_EVERSION, _c.ZV_ELOCKED,
    _c.ZV_EIO, _c.ZV_EEXIST, _c.ZV_ENOMEM, _c.ZV_EMAXFILES, _c.ZV_EFORKED,
    _c.ZV_EBUSY, _c.ZV_ELINKS,
))


class Error(Exception):
    """A failure reported by the core library (see the module text)."""

    def __init__(self, status, message, routine=None, path=None, detail=None):
        self.status = status
        self.status_name = _c.STATUS_NAMES.get(status, "unknown status %d" % status)
        self.message = message
        self.routine = routine
        self.path = path
        self.detail = detail
        self.hint = None
        if status == _c.ZV_ETOOBIG and routine in _TOO_BIG_ROUTINES:
            self.hint = _TOO_BIG_HINT
        super().__init__(self._text())

    def _text(self):
        text = self.message
        if self.detail:
            text = "%s (%s)" % (text, self.detail)
        if self.path is not None:
            text = "%s: %r" % (text, self.path)
        if self.routine:
            text = "%s: %s" % (self.routine, text)
        text = "%s [%s]" % (text, self.status_name)
        if self.hint:
            text = "%s; %s" % (text, self.hint)
        return text

    def __str__(self):
        return self._text()

    def __reduce__(self):
        return (_rebuild, (type(self), self.status, self.message, self.routine,
                           self.path, self.detail))


class FileError(Error, OSError):
    """A core failure caused by the file or the system."""

    def __init__(self, status, message, routine=None, path=None, detail=None):
        Error.__init__(self, status, message, routine, path, detail)
        self.filename = path
        self.strerror = message


class ArgumentError(Error, ValueError):
    """A core failure caused by a wrong argument or use."""


def _rebuild(cls, status, message, routine, path, detail):
    return cls(status, message, routine, path, detail)


def error_class(status):
    """The subclass of Error raised for `status`."""
    if status in _FILE_STATUSES or status not in _c.STATUS_NAMES:
        return FileError
    return ArgumentError
