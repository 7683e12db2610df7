"""The storage keys of an xarray encoding, both ways.

Reading, each variable's encoding says how it is stored: "chunksizes" (only
when chunked), "compression", "level", "shuffle", and "preferred_chunks"
(dimension -> chunk length), which `xr.open_dataset(..., chunks={})` follows
for its dask chunks.

Writing, `encoding={name: {...}}` takes "chunksizes", "compression" ("zstd",
"lz4", "deflate"/"zlib" or None), "level" and "shuffle", and the classic
spellings "zlib": True (deflate) and "complevel" (the level).  A variable's
storage comes from the caller's encoding when it names any storage key,
else from what the variable carries from the file it was read from; what it
carries is dropped where it cannot apply (a file of another format, a
variable whose dimensions changed), while the caller's own request is
refused there.
"""

from __future__ import annotations

from typing import Any, Dict, Hashable, Mapping

from .storage import CODEC_NAMES, codec_of, known_codec

STORAGE_KEYS = frozenset({"chunksizes", "compression", "level", "shuffle", "zlib", "complevel"})


def of_variable(variable, dimensions) -> Dict[str, Any]:
    """The storage part of the engine's encoding for a zarvo Variable."""
    chunks = variable.chunks
    compression, level, shuffle = variable.compression, variable.level, variable.shuffle
    encoding = {"compression": compression, "level": level, "shuffle": shuffle}
    if chunks is not None:
        encoding["chunksizes"] = chunks
        encoding["preferred_chunks"] = dict(zip(dimensions, chunks))
    return encoding


def requests(dataset, encoding: Mapping[Hashable, Mapping[str, Any]], variables,
             file_format: str) -> Dict[Hashable, Dict[str, Any]]:
    """For each encoded variable to be written (`variables`, as
    cf_encoding.encode_dataset gives them), the storage keywords of
    File.define_variable."""
    found = {}
    for name, encoded in variables.items():
        given = {k: v for k, v in encoding.get(name, {}).items() if k in STORAGE_KEYS}
        source = dataset.variables[name].encoding if name in dataset.variables else {}
        if given:
            found[name] = _keywords(name, given, encoded, strict=True)
        elif file_format == "extent":
            carried = {k: v for k, v in source.items() if k in STORAGE_KEYS}
            keywords = _keywords(name, carried, encoded, strict=False)
            if keywords is not None:
                found[name] = keywords
    return found


def _keywords(name, keys, encoded, strict):
    """define_variable's keywords for one variable, or None when carried
    keys do not fit it."""
    compression = keys.get("compression")
    if not strict and compression is not None and not known_codec(compression):
        return None  # another engine's codec, which zarvo files do not have
    if keys.get("zlib"):
        if compression is not None and CODEC_NAMES.get(codec_of(compression)) != "deflate":
            raise ValueError("encoding of %r: zlib=True contradicts compression=%r"
                             % (name, compression))
        compression = "deflate"
    level = keys.get("level")
    if keys.get("complevel") is not None:
        if level is not None and level != keys["complevel"]:
            raise ValueError("encoding of %r: complevel=%r contradicts level=%r"
                             % (name, keys["complevel"], level))
        level = keys["complevel"]
    chunks = keys.get("chunksizes")
    if chunks is not None:
        chunks = tuple(chunks)
        shape = encoded.shape
        if len(chunks) == len(shape) - 1 and encoded.dtype.kind == "S":
            # Strings are stored with a character axis that the Dataset
            # does not show: each chunk holds whole strings.
            chunks += (shape[-1],)
        if len(chunks) != len(shape):
            if not strict:
                return None
            raise ValueError("encoding of %r: chunksizes %s has %d lengths; the variable "
                             "has %d dimensions %s" % (name, chunks, len(chunks), len(shape),
                                                       encoded.dims))
    return {"chunks": chunks, "compression": compression, "level": level,
            "shuffle": bool(keys.get("shuffle") or False)}
