"""forge_leaf.py IN OUT VAR HOW LEAF: copies the extent-format file IN to OUT
with index leaf LEAF (its place in the blob's leaf list) of variable VAR (an
id, its chunk index in leaves) of the current root damaged as HOW says.
Every other check value is made to match again, the leaf's own too unless
HOW is crc, so that only the check HOW aims at can find the fault.  HOW:
  crc        one byte of an entry flipped, the leaf's CRC-32C left as it was
  magic      the leaf's magic garbled
  count      the leaf's own count one more than the blob names
  number     the leaf's own number one more than the blob names
  above      its last entry numbers the first chunk of the next leaf
  below      its first entry numbers the last chunk of the leaf before
  blob_count the blob names one entry more than the span holds
  order      the blob names the leaf with the number of the one before it
  outside    the blob places the leaf past the allocated end
  past_file  the blob places the leaf past the end of the file (the root's
             allocated end raised to hold it)
  into_free  the leaf's bytes copied to the first free range's first page,
             and the blob places it there
"""
import struct
import sys

from forge_map import crc32c


def skip_variable(data, at):
    """Where the storage of the variable at `at` ends, and its kind."""
    kind = struct.unpack_from("<I", data, at)[0]
    if kind == 0:
        return at + 8 + 32 * struct.unpack_from("<I", data, at + 4)[0], kind
    ndims = struct.unpack_from("<I", data, at + 4)[0]
    at += 8 + 8 * ndims + 4
    if kind == 1:
        return at + 4 + 24 * struct.unpack_from("<I", data, at)[0], kind
    return at + 8 + 24 * struct.unpack_from("<I", data, at + 4)[0], kind


def leaf_list(data, blob, var):
    """The offset of variable var's span, and of the map's free range count."""
    at = blob + struct.unpack_from("<Q", data, blob + 8)[0]
    nvars = struct.unpack_from("<I", data, at + 4)[0]
    at += 8
    span_at = None
    for v in range(nvars):
        end, kind = skip_variable(data, at)
        if v == var:
            if kind != 2:
                raise SystemExit("variable %d has no index leaves" % var)
            ndims = struct.unpack_from("<I", data, at + 4)[0]
            span_at = at + 8 + 8 * ndims + 4
        at = end
    return span_at, at


def main(source, target, var, how, index):
    data = bytearray(open(source, "rb").read())
    slot = max([4096, 8192], key=lambda at: struct.unpack_from("<Q", data, at + 8)[0])
    blob, length = struct.unpack_from("<QQ", data, slot + 16)
    span_at, free_at = leaf_list(data, blob, var)
    span, nleaves = struct.unpack_from("<II", data, span_at)
    if index >= nleaves:
        raise SystemExit("variable %d has %d leaves" % (var, nleaves))
    ref = span_at + 8 + 24 * index
    number, file, count, _ = struct.unpack_from("<QQII", data, ref)
    size = 16 + 24 * count
    if how == "crc":
        data[file + 16 + 9] ^= 0x01
    elif how == "magic":
        data[file] ^= 0xFF
    elif how == "count":
        struct.pack_into("<I", data, file + 4, count + 1)
    elif how == "number":
        struct.pack_into("<Q", data, file + 8, number + 1)
    elif how == "above":
        struct.pack_into("<Q", data, file + 16 + 24 * (count - 1), (number + 1) * span)
    elif how == "below":
        struct.pack_into("<Q", data, file + 16, number * span - 1)
    elif how == "blob_count":
        struct.pack_into("<I", data, ref + 16, span + 1)
    elif how == "order":
        struct.pack_into("<Q", data, ref, struct.unpack_from("<Q", data, ref - 24)[0])
    elif how == "outside":
        struct.pack_into("<Q", data, ref + 8, struct.unpack_from("<Q", data, slot + 40)[0])
    elif how == "past_file":
        beyond = (len(data) + 4095) // 4096 * 4096
        struct.pack_into("<Q", data, ref + 8, beyond)
        struct.pack_into("<Q", data, slot + 40, beyond + 4096)
    elif how == "into_free":
        if struct.unpack_from("<I", data, free_at)[0] == 0:
            raise SystemExit("the map has no free range")
        free = struct.unpack_from("<Q", data, free_at + 4)[0]
        data[free:free + size] = data[file:file + size]
        struct.pack_into("<Q", data, ref + 8, free)
        file = free
    else:
        raise SystemExit("unknown damage " + how)
    if how not in ("crc", "blob_count", "order", "outside", "past_file"):
        struct.pack_into("<I", data, ref + 20, crc32c(data[file:file + size]))
    struct.pack_into("<I", data, slot + 32, crc32c(data[blob:blob + length]))
    struct.pack_into("<I", data, slot + 4, crc32c(data[slot + 8:slot + 64]))
    open(target, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5]))
