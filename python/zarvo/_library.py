"""Locating and loading libzarvo, and the prototypes of its C calls.

The package is a binding of the core library, not a second reader of the
format: every byte read or written goes through these calls.  The library is
looked for, in this order:

1. the path in the environment variable ZARVO_LIBRARY;
2. next to the package (zarvo/libzarvo.so), for a self-contained copy;
3. the path recorded at installation in zarvo/_location.py (LIBRARY = ...),
   when the install wrote one;
4. the prefix's library folder, when the package is installed as
   PREFIX/LIBDIR/python3/dist-packages/zarvo beside PREFIX/LIBDIR/libzarvo.so;
5. the dynamic linker's own search (LD_LIBRARY_PATH, ld.so.cache);
6. the build folders of a source checkout (python/../build/core, then
   python/../build-run/core), so that the
   package runs from the repository without installing.

Calls through ctypes.CDLL release the interpreter lock while the core works.
"""

import ctypes
import os

_c_long_p = ctypes.POINTER(ctypes.c_long)
_c_int_p = ctypes.POINTER(ctypes.c_int)
_c_uint_p = ctypes.POINTER(ctypes.c_uint)
_c_char_p = ctypes.c_char_p
_c_void_p = ctypes.c_void_p
_int = ctypes.c_int

# name: (result type, argument types).  Values travel as c_void_p so that a
# numpy array's own buffer can be handed over by its address.
_PROTOTYPES = {
    "zvstrerror": (ctypes.c_char_p, [_int]),
    "zv__open": (_int, [_c_char_p, _int, _c_uint_p, _c_int_p]),
    "zv__create": (_int, [_c_char_p, _int, ctypes.c_size_t, _c_uint_p, _c_int_p]),
    "zv_inq_format": (_int, [_int, _c_int_p]),
    "zvredef": (_int, [_int]),
    "zvendef": (_int, [_int]),
    "zvsync": (_int, [_int]),
    "zvabort": (_int, [_int]),
    "zvclose": (_int, [_int]),
    "zvsetfill": (_int, [_int, _int]),
    "zvinquire": (_int, [_int, _c_int_p, _c_int_p, _c_int_p, _c_int_p]),
    "zvdimdef": (_int, [_int, _c_char_p, ctypes.c_long]),
    "zvdimid": (_int, [_int, _c_char_p]),
    "zvdiminq": (_int, [_int, _int, _c_char_p, _c_long_p]),
    "zvdimrename": (_int, [_int, _int, _c_char_p]),
    "zvvardef": (_int, [_int, _c_char_p, _int, _int, _c_int_p]),
    "zvvarid": (_int, [_int, _c_char_p]),
    "zvvarinq": (_int, [_int, _int, _c_char_p, _c_int_p, _c_int_p, _c_int_p, _c_int_p]),
    "zvvarrename": (_int, [_int, _int, _c_char_p]),
    "zvvarput": (_int, [_int, _int, _c_long_p, _c_long_p, _c_void_p]),
    "zvvarget": (_int, [_int, _int, _c_long_p, _c_long_p, _c_void_p]),
    "zvvardefchunk": (_int, [_int, _int, _c_long_p]),
    "zvvarinqchunk": (_int, [_int, _int, _c_int_p, _c_long_p]),
    "zvvardefcodec": (_int, [_int, _int, _int, _int, _int]),
    "zvvarinqcodec": (_int, [_int, _int, _c_int_p, _c_int_p, _c_int_p]),
    "zvattput": (_int, [_int, _int, _c_char_p, _int, _int, _c_void_p]),
    "zvattputlong": (_int, [_int, _int, _c_char_p, _int, _c_void_p]),
    "zvattinq": (_int, [_int, _int, _c_char_p, _c_int_p, _c_int_p]),
    "zvattget": (_int, [_int, _int, _c_char_p, _c_void_p]),
    "zvattname": (_int, [_int, _int, _int, _c_char_p]),
    "zvattrename": (_int, [_int, _int, _c_char_p, _c_char_p]),
    "zvattdel": (_int, [_int, _int, _c_char_p]),
    "zvtypelen": (_int, [_int]),
    "zv__zverr_location": (_c_int_p, []),
}

_NAMES = ("libzarvo.so", "libzarvo.so.0")


def _candidates():
    env = os.environ.get("ZARVO_LIBRARY")
    if env:
        # An explicit choice is never second-guessed: if it is wrong, say so.
        yield env
        return
    here = os.path.dirname(os.path.abspath(__file__))
    for name in _NAMES:
        yield os.path.join(here, name)
    try:
        from ._location import LIBRARY
        yield LIBRARY
    except ImportError:
        pass
    prefix_libdir = os.path.normpath(os.path.join(here, "..", "..", ".."))
    for name in _NAMES:
        yield os.path.join(prefix_libdir, name)
    for name in _NAMES:
        yield name  # the dynamic linker's search
    # The test build first, then the one scripts/run.sh makes.
    for build in ("build", "build-run"):
        checkout_build = os.path.normpath(os.path.join(here, "..", "..", build, "core"))
        yield os.path.join(checkout_build, "libzarvo.so")


def _load():
    tried = []
    for candidate in _candidates():
        if os.sep in candidate and not os.path.exists(candidate):
            tried.append(candidate + " (missing)")
            continue
        try:
            # use_errno: an operating-system failure can then name its cause.
            return ctypes.CDLL(candidate, use_errno=True), candidate
        except OSError as failure:
            tried.append("%s (%s)" % (candidate, failure))
    raise ImportError(
        "zarvo: cannot load libzarvo; set ZARVO_LIBRARY to the path of "
        "libzarvo.so. Tried: " + "; ".join(tried))


lib, path = _load()

for _name, (_restype, _argtypes) in _PROTOTYPES.items():
    _function = getattr(lib, _name)
    _function.restype = _restype
    _function.argtypes = _argtypes

zvopts = ctypes.c_int.in_dll(lib, "zvopts")


def last_status():
    """The core's last status on the calling thread (its zverr).

    Each thread has its own, so this must be called on the thread that made
    the failing call, right after it."""
    return lib.zv__zverr_location()[0]
