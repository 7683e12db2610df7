"""forge_type.py IN OUT NAME CODE: copies the compact- or large-format file
IN to OUT with the type code of variable NAME set to CODE in every header
slot that holds it, and each slot's check value made to match again, so that
only the header body's own checks can find the fault."""
import struct
import sys

from forge_map import crc32c

SLOT_MAGIC = b"ZVHS"


def main(source, target, name, code):
    data = bytearray(open(source, "rb").read())
    needle = struct.pack("<I", len(name)) + name.encode()
    at = data.find(needle)
    forged = 0
    while at != -1:
        slot = data.rfind(SLOT_MAGIC, 0, at)
        length = struct.unpack_from("<Q", data, slot + 8)[0]
        struct.pack_into("<I", data, at + len(needle), code)
        struct.pack_into("<I", data, slot + 4, crc32c(data[slot + 8:slot + length]))
        forged += 1
        at = data.find(needle, at + 1)
    if not forged:
        sys.exit("forge_type: no variable named " + name)
    open(target, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]))
