// usage.cpp - zvcopy's --help; zvcopy.1 says the same at length.
#include <ostream>

#include "options.hpp"

namespace zvcopy {

// Prints the option summary to the stream the caller passes and leaves the exit status to that
// caller. The text is fixed and depends on no parsed option or file. Its limits and defaults are
// plain words, not values taken from the code, so they have to be changed by hand together with
// what they describe.
void print_usage(std::ostream& os) {
  // These figures have to agree with the code: the level ranges with kCodecs (zstd 1 to 22, lz4 1
  // to 12, deflate 1 to 9), and the 64M slab size with slab_bytes in CopyOptions, 64 << 20 or
  // 67108864 bytes. In --chunks, auto has to be the whole value; as one item of a list it has no
  // '=' and is refused. Adjacent literals are joined with nothing between them, so each printed
  // line needs its own newline inside the quotes.
  os << "Usage: zvcopy [OPTIONS] IN OUT\n"
        "Copy a zarvo file: its dimensions, variables, attributes and values,\n"
        "all of them or a selection, into a new file OUT.  OUT appears only\n"
        "when it is whole and on disk; until then an existing OUT is left\n"
        "as it was.\n"
        "\n"
        "  -v, --variables NAME[,NAME...]  copy only these variables (and the\n"
        "                               dimensions they use)\n"
        "      --records RANGE          copy only these records: I, START:STOP,\n"
        "                               START:, :STOP or : (STOP excluded;\n"
        "                               negative counts from the end)\n"
        "      --format FORMAT          compact, large or extent (default: the\n"
        "                               format of IN)\n"
        "      --chunks NAME=LEN,...|auto  chunk shape of the values: these\n"
        "                               lengths, the other dimensions whole\n"
        "                               (records: about 1 MiB); auto: chunks\n"
        "                               of about 1 MiB, inner dimensions whole\n"
        "      --compress CODEC[:LEVEL] compress the chunks: zstd (1 to 22,\n"
        "                               default 3), lz4 (1 to 12, default 1),\n"
        "                               deflate (1 to 9, default 6) or none\n"
        "      --shuffle                shuffle the bytes before compressing\n"
        "      --slab-size SIZE         largest block of values held in memory\n"
        "                               (bytes, or with K, M, G; default 64M)\n"
        "  -q, --quiet                  no progress bar\n"
        "  -h, --help                   print this help and exit\n"
        "      --version                print the version and exit\n"
        "\n"
        "--chunks, --compress and --shuffle need an OUT of the extent format;\n"
        "--compress with a codec, or --shuffle, implies --chunks auto.\n"
        "Without them an extent-format IN keeps its chunks and codecs.\n"
        "Scalars stay contiguous.  Into the extent format, runs of fill\n"
        "values are left unwritten (they read the same and take no space).\n"
        "\n"
        "Examples:\n"
        "  zvcopy --format large data.zv data-large.zv\n"
        "  zvcopy -v temp,lat,lon --records -24: data.zv last-day.zv\n"
        "  zvcopy --format extent --compress zstd:3 --shuffle data.zv packed.zv\n"
        "\n"
        "Exit status: 0 on success, 1 when a file cannot be read or written,\n"
        "2 on a usage error.\n";
}

}  // namespace zvcopy
