"""Calling the core: checked calls, names and integer arguments.

ctypes converts Python ints to C ints and longs by truncation, without a
word, and hands a name to C up to its first zero byte; both would make the
core act on something other than what the caller gave.  Everything that
crosses into C is therefore checked here first and refused with the status
the core itself would use.
"""

import ctypes
import operator
import os

from . import _library
from . import constants as _c
from .errors import error_class

lib = _library.lib
_LONG_MAX = 2 ** (8 * ctypes.sizeof(ctypes.c_long) - 1) - 1
_INT_MAX = 2 ** 31 - 1
_NAME_BUFFER = _c.ZV_MAX_NAME + 1


def strerror(status):
    text = lib.zvstrerror(int(status))
    return text.decode("utf-8", "replace") if text else "unknown status %d" % status


def make_error(status, routine=None, path=None, detail=None):
    error_number = 0
    if status == _c.ZV_EIO and detail is None:
        # The system call that failed set errno just before the core
        # returned; its text says what the core's status cannot.
        error_number = ctypes.get_errno()
        if error_number:
            detail = os.strerror(error_number)
    error = error_class(status)(status, strerror(status), routine, path, detail)
    if error_number:
        error.errno = error_number
    return error


def fail(status, routine=None, path=None, detail=None):
    raise make_error(status, routine, path, detail)


def check(result, routine, path=None):
    """Raise the core's status when a call returned its failure value -1."""
    if result == -1:
        status = _library.last_status()
        if status == 0:
            # A failure must never pass for success, even if the core forgot
            # to store its status.
            status = _c.ZV_EIO
            fail(status, routine, path, "the core gave no status")
        fail(status, routine, path)
    return result


def encode_name(name, routine="name", path=None):
    """A name as the NUL-terminated UTF-8 bytes the core takes."""
    if isinstance(name, str):
        data = name.encode("utf-8", "surrogateescape")
    elif isinstance(name, (bytes, bytearray)):
        data = bytes(name)
    else:
        raise TypeError("a name must be str or bytes, not %s" % type(name).__name__)
    if b"\0" in data:
        fail(_c.ZV_EBADNAME, routine, path, "a name cannot hold a zero byte")
    return data


def decode_name(buffer):
    return buffer.value.decode("utf-8", "surrogateescape")


def name_buffer():
    return ctypes.create_string_buffer(_NAME_BUFFER)


def encode_path(path):
    data = os.fsencode(path)
    if b"\0" in data:
        raise ValueError("a path cannot hold a zero byte")
    return data


def as_long(value, what, routine=None, path=None, status=_c.ZV_EBADSIZE):
    """A Python integer that fits a C long, or the given status."""
    try:
        number = _index(value)
    except TypeError:
        raise TypeError("%s must be an integer, not %s" % (what, type(value).__name__))
    if not -_LONG_MAX - 1 <= number <= _LONG_MAX:
        fail(status, routine, path, "%s %d does not fit a C long" % (what, number))
    return number


def as_int(value, what, routine=None, path=None, status=_c.ZV_EINVAL):
    number = as_long(value, what, routine, path, status)
    if not -_INT_MAX - 1 <= number <= _INT_MAX:
        fail(status, routine, path, "%s %d does not fit a C int" % (what, number))
    return number


def long_array(values):
    """A C array of longs; never empty, because the core may read the
    pointer of a variable without dimensions."""
    values = list(values)
    return (ctypes.c_long * max(len(values), 1))(*values)


def _index(value):
    if isinstance(value, bool):
        raise TypeError
    return operator.index(value)  # TypeError for a float, as for any non-integer
