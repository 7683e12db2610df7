"""forge_map.py IN OUT VAR FIELD VALUE: copies the extent-format file IN to
OUT with field FIELD (logical, file, length or init) of the first extent of
variable VAR (an id) of the current root's storage map set to VALUE, and the
blob's and the root's check values made to match again, so that only the
map's own checks can find the fault."""
import struct
import sys


def crc32c(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


def main(source, target, var, field, value):
    data = bytearray(open(source, "rb").read())
    roots = [4096, 8192]
    slot = max(roots, key=lambda at: struct.unpack_from("<Q", data, at + 8)[0])
    blob, length = struct.unpack_from("<QQ", data, slot + 16)
    at = blob + struct.unpack_from("<Q", data, blob + 8)[0] + 8  # past magic, nvars
    for _ in range(var):
        at += 8 + 32 * struct.unpack_from("<I", data, at + 4)[0]
    at += 8 + 8 * ["logical", "file", "length", "init"].index(field)
    struct.pack_into("<Q", data, at, value)
    struct.pack_into("<I", data, slot + 32, crc32c(data[blob:blob + length]))
    struct.pack_into("<I", data, slot + 4, crc32c(data[slot + 8:slot + 64]))
    open(target, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5]))
