"""How a variable's values are stored: contiguous, or in chunks, compressed.

    chunks=(lengths...)   one length per dimension; along the record
                          dimension a number of records per chunk
    compression=          "zstd", "lz4", "deflate" ("zlib" is read as
                          deflate), or None / "none"
    level=                the codec's level (zstd 1-22, lz4 1-12, deflate
                          1-9), or None for the codec's default
    shuffle=              True groups the bytes of each element by
                          significance before the codec

Only files of the extent format store chunks and codecs.  There a record
variable is stored by default in chunks of as many records as fill 1 MiB
(at least one), and a fixed variable contiguously; a codec or shuffle
needs chunks, given or by that default.

The core has no call that removes a variable, so a request it would refuse
after the variable is defined would leave the variable behind with its
default layout.  Everything the package can tell beforehand is therefore
refused here first, with the status the core would use; the core checks
again.
"""

import ctypes
from collections import namedtuple

from . import _core
from . import constants as _c

CODECS = {"zstd": _c.ZV_CODEC_ZSTD, "lz4": _c.ZV_CODEC_LZ4, "deflate": _c.ZV_CODEC_DEFLATE}
_ALIASES = {"zlib": "deflate", "none": None}
CODEC_NAMES = {code: name for name, code in CODECS.items()}
LEVELS = {_c.ZV_CODEC_ZSTD: (1, 22), _c.ZV_CODEC_LZ4: (1, 12), _c.ZV_CODEC_DEFLATE: (1, 9)}
MAX_CHUNK_BYTES = 256 << 20

# What define_variable hands to the core: chunk lengths or None for the
# default layout, and the codec, level (0: the codec's default) and shuffle.
Request = namedtuple("Request", "chunks codec level shuffle")


def codec_of(compression, routine="zvvardefcodec", path=None):
    """The core's codec number for a `compression=` value."""
    if compression is None:
        return _c.ZV_CODEC_NONE
    if isinstance(compression, str):
        name = _ALIASES.get(compression.lower(), compression.lower())
        if name is None:
            return _c.ZV_CODEC_NONE
        if name in CODECS:
            return CODECS[name]
    _core.fail(_c.ZV_EINVAL, routine, path,
               "compression %r is not one of %s or None"
               % (compression, ", ".join(repr(n) for n in CODECS)))


def known_codec(compression):
    """Whether `compression=` names a codec zarvo files have (or none)."""
    return compression is None or (isinstance(compression, str) and compression.lower() in
                                   set(CODECS) | set(_ALIASES))


def request(file, ndims, itemsize, chunks=None, compression=None, level=None, shuffle=False,
            record_bytes=None):
    """The checked Request for a new variable of `ndims` dimensions whose
    elements take `itemsize` bytes (and whose records take `record_bytes`
    when it is a record variable), or None when everything asked is the
    default."""
    path = file.path
    codec = codec_of(compression, path=path)
    if shuffle not in (True, False):
        _core.fail(_c.ZV_EINVAL, "zvvardefcodec", path,
                   "shuffle must be True or False, not %r" % (shuffle,))
    shuffle = int(bool(shuffle))
    if (chunks is not None or codec != _c.ZV_CODEC_NONE or shuffle or level is not None) \
            and file.format != "extent":
        _core.fail(_c.ZV_ENOTEXTENT, "zvvardefcodec" if chunks is None else "zvvardefchunk",
                   path, "chunks and compression need a file of the extent format; this one "
                   "is %s" % file.format)
    if level is None:
        level = 0
    else:
        level = _core.as_int(level, "level", "zvvardefcodec", path)
        if codec == _c.ZV_CODEC_NONE:
            _core.fail(_c.ZV_EINVAL, "zvvardefcodec", path,
                       "level=%d without a compression" % level)
        low, high = LEVELS[codec]
        if level != 0 and not low <= level <= high:
            _core.fail(_c.ZV_EINVAL, "zvvardefcodec", path, "level %d is outside %s's %d-%d"
                       % (level, CODEC_NAMES[codec], low, high))
    if chunks is not None:
        chunks = _lengths(chunks, ndims, itemsize, path)
    if chunks is None and codec == _c.ZV_CODEC_NONE and not shuffle:
        return None
    if chunks is None and (record_bytes is None or record_bytes > MAX_CHUNK_BYTES):
        _core.fail(_c.ZV_EINVAL, "zvvardefcodec", path,
                   "compression and shuffle need chunks=(...): a fixed variable, or a record "
                   "above 256 MiB, is contiguous without them")
    return Request(chunks, codec, level, shuffle)


def _lengths(chunks, ndims, itemsize, path):
    if isinstance(chunks, (str, bytes)) or not hasattr(chunks, "__iter__"):
        raise TypeError("chunks must be a sequence of integers, not %s"
                        % type(chunks).__name__)
    lengths = tuple(_core.as_long(n, "chunk length", "zvvardefchunk", path, _c.ZV_EINVAL)
                    for n in chunks)
    if ndims == 0:
        _core.fail(_c.ZV_EINVAL, "zvvardefchunk", path, "a scalar variable cannot be chunked")
    if len(lengths) != ndims:
        _core.fail(_c.ZV_EINVAL, "zvvardefchunk", path,
                   "chunks has %d lengths for %d dimensions" % (len(lengths), ndims))
    if any(n < 1 for n in lengths):
        _core.fail(_c.ZV_EINVAL, "zvvardefchunk", path,
                   "chunk lengths must be at least 1, not %s" % (lengths,))
    size = itemsize
    for n in lengths:
        size *= n
    if size > MAX_CHUNK_BYTES:
        _core.fail(_c.ZV_EINVAL, "zvvardefchunk", path,
                   "a chunk of %s holds %d bytes, above the 256 MiB a chunk may hold"
                   % (lengths, size))
    return lengths


def apply(file, varid, wanted):
    """Hand a Request to the core for the variable just defined."""
    fid = file._checked_id("zvvardefchunk")
    if wanted.chunks is not None:
        _core.check(_core.lib.zvvardefchunk(fid, varid, _core.long_array(wanted.chunks)),
                    "zvvardefchunk", file.path)
    if wanted.codec != _c.ZV_CODEC_NONE or wanted.shuffle:
        _core.check(_core.lib.zvvardefcodec(fid, varid, wanted.codec, wanted.level,
                                            wanted.shuffle), "zvvardefcodec", file.path)


def inquire_chunks(file, varid, ndims):
    """The chunk lengths in effect, or None for a contiguous variable."""
    chunked = ctypes.c_int()
    lengths = (ctypes.c_long * max(ndims, 1))()
    _core.check(_core.lib.zvvarinqchunk(file._checked_id("zvvarinqchunk"), varid,
                                        ctypes.byref(chunked), lengths),
                "zvvarinqchunk", file.path)
    return tuple(lengths[:ndims]) if chunked.value else None


def inquire_codec(file, varid):
    """(compression name or None, level in effect or None, shuffle)."""
    code, level, shuffle = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    _core.check(_core.lib.zvvarinqcodec(file._checked_id("zvvarinqcodec"), varid,
                                        ctypes.byref(code), ctypes.byref(level),
                                        ctypes.byref(shuffle)), "zvvarinqcodec", file.path)
    if code.value == _c.ZV_CODEC_NONE:
        return None, None, bool(shuffle.value)
    if code.value not in CODEC_NAMES:
        _core.fail(_c.ZV_ECORRUPT, "zvvarinqcodec", file.path, "codec %d" % code.value)
    return CODEC_NAMES[code.value], level.value, bool(shuffle.value)


class StorageProperties:
    """How a Variable is stored, as the core reports it (any mode)."""

    __slots__ = ()

    @property
    def chunks(self):
        """The chunk lengths (records per chunk along the record dimension),
        or None for a contiguous variable."""
        return inquire_chunks(self._file, self._id, self.ndim)

    @property
    def compression(self):
        """"zstd", "lz4", "deflate", or None for values stored as they are."""
        return inquire_codec(self._file, self._id)[0]

    @property
    def level(self):
        """The compression level in effect, or None without compression."""
        return inquire_codec(self._file, self._id)[1]

    @property
    def shuffle(self):
        """Whether each chunk's bytes are grouped by significance."""
        return inquire_codec(self._file, self._id)[2]
