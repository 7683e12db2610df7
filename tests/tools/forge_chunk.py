"""forge_chunk.py IN OUT VAR CHUNK HOW: copies the extent-format file IN to
OUT with stored chunk CHUNK (its place in the index) of variable VAR (an id)
of the current root damaged as HOW says, and prints the chunk's byte range
"FIRST..LAST".  HOW:
  flip       one payload byte flipped (the chunk's CRC-32C no longer matches)
  payload    the payload's first bytes garbled, the chunk's CRC-32C and the
             index's check made to match again (only decoding finds it)
  size       the stated decompressed length one larger, CRCs matching again
  index      the index's check value changed (blob and root CRCs kept matching)
"""
import struct
import sys

from forge_map import crc32c


def chunk_entries(data, blob, var):
    """The file offset of variable var's index entries, and their count."""
    at = blob + struct.unpack_from("<Q", data, blob + 8)[0] + 8  # past magic, nvars
    for v in range(var + 1):
        kind = struct.unpack_from("<I", data, at)[0]
        if kind == 0:
            nextents = struct.unpack_from("<I", data, at + 4)[0]
            if v == var:
                raise SystemExit("variable %d is not chunked" % var)
            at += 8 + 32 * nextents
            continue
        ndims = struct.unpack_from("<I", data, at + 4)[0]
        at += 8 + 8 * ndims + 4
        nchunks = struct.unpack_from("<I", data, at)[0]
        if v == var:
            return at + 4, nchunks
        at += 4 + 24 * nchunks
    raise SystemExit("no such variable")


def reseal_chunk(data, file, stored):
    struct.pack_into("<I", data, file + stored - 4, crc32c(data[file:file + stored - 4]))


def main(source, target, var, index, how):
    data = bytearray(open(source, "rb").read())
    slot = max([4096, 8192], key=lambda at: struct.unpack_from("<Q", data, at + 8)[0])
    blob, length = struct.unpack_from("<QQ", data, slot + 16)
    entries, count = chunk_entries(data, blob, var)
    if index >= count:
        raise SystemExit("variable %d has %d stored chunks" % (var, count))
    entry = entries + 24 * index
    _, file, stored, _ = struct.unpack_from("<QQII", data, entry)
    if how == "flip":
        data[file + 12 + (stored - 16) // 2] ^= 0x5A
    elif how == "payload":
        for k in range(min(8, stored - 16)):
            data[file + 12 + k] ^= 0xFF
        reseal_chunk(data, file, stored)
    elif how == "size":
        struct.pack_into("<I", data, file + 4, struct.unpack_from("<I", data, file + 4)[0] + 1)
        reseal_chunk(data, file, stored)
    elif how == "index":
        data[entry + 20] ^= 0x01
    else:
        raise SystemExit("unknown damage " + how)
    if how in ("payload", "size"):
        data[entry + 20:entry + 24] = data[file + stored - 4:file + stored]
    struct.pack_into("<I", data, slot + 32, crc32c(data[blob:blob + length]))
    struct.pack_into("<I", data, slot + 4, crc32c(data[slot + 8:slot + 64]))
    open(target, "wb").write(data)
    print("%d..%d" % (file, file + stored - 1))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
