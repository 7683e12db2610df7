// root_check.cpp - a root slot and its header blob.
#include "root_check.hpp"

#include <cerrno>
#include <cstring>

#include "crc32c.hpp"
#include "file_reader.hpp"

namespace zvdump {
namespace {

// Decides whether one root slot of a file can be relied on, and collects what its blob says.
// check_root_slot reads the slot, decodes it into a Root, runs field_problem on the fields and,
// only when that finds nothing, runs blob_problem on the blob they name. Both helpers return the
// text of the first problem met, and an empty text means all held. The order matters: the blob is
// read by offsets and lengths that field_problem has already bounded.
constexpr uint64_t kPage = 4096;
// Page 3 (3 * 4096), the first page after the two root slots, which begin at 4096 and 8192.
constexpr uint64_t kFirstBlobPage = 12288;
constexpr unsigned char kRootMagic[4] = {0x5A, 0x56, 0x58, 0x52};

// The slot's fields in the order check_root_slot lists them in its braces, so reordering members
// here means reordering them there too.
struct Root {
  uint64_t generation, blob_offset, blob_length, end, blob_space;
  uint32_t blob_crc;
};

// Empty when the fields hold as stated; else what is wrong and where.
std::string field_problem(const unsigned char* slot, const Root& root, uint64_t begin,
                          uint64_t file_size) {
  // Turns a position within the slot into file bytes, both ends included: for the slot at 4096,
  // at(8, 8) gives "bytes 4104..4111".
  auto at = [begin](uint64_t first, uint64_t size) {
    return " (" + byte_range(begin + first, begin + first + size - 1) + ")";
  };
  if (std::memcmp(slot, kRootMagic, 4) != 0) return "no root magic" + at(0, 4);
  // The sum covers slot bytes 8..63, leaving out the magic and the stored check value itself at
  // 4..7.
  uint32_t crc = crc32c_end(crc32c_update(crc32c_begin(), slot + 8, 56));
  if (crc != little_endian(slot + 4, 4)) return "check value does not match" + at(0, 64);
  if (root.generation == 0 || root.generation >= (uint64_t(1) << 63))
    return "generation out of range" + at(8, 8);
  if (little_endian(slot + 36, 4) != 0 || little_endian(slot + 56, 8) != 0)
    return "reserved bytes are not zero";
  // With the end capped at 2^62 and the blob kept below it, the later sums of offset and length
  // cannot wrap in 64 bits.
  if (root.end % kPage || root.end > (uint64_t(1) << 62))
    return "allocated end " + std::to_string(root.end) + " not valid" + at(40, 8);
  if (root.blob_offset % kPage || root.blob_offset < kFirstBlobPage)
    return "blob offset " + std::to_string(root.blob_offset) + " not valid" + at(16, 8);
  // 24 bytes is the length of a header preamble. The space is the blob's length in whole pages: a
  // blob of 5000 bytes needs at least 8192.
  if (root.blob_length < 24 || root.blob_space % kPage || root.blob_space < root.blob_length)
    return "blob length " + std::to_string(root.blob_length) + " or space " +
           std::to_string(root.blob_space) + " not valid" + at(24, 32);
  // Compared by subtraction so that nothing overflows; the first test keeps root.end -
  // root.blob_space from going below zero. With end 20480 and space 8192 the highest offset
  // accepted is 12288.
  if (root.blob_space > root.end || root.blob_offset > root.end - root.blob_space)
    return "the blob's pages pass the allocated end" + at(16, 40);
  // Only the blob's own bytes must be in the file; the unused rest of its last page may lie past
  // the file's end.
  if (root.blob_length > file_size || root.blob_offset > file_size - root.blob_length)
    return "the blob (" + byte_range(root.blob_offset, root.blob_offset + root.blob_length - 1) +
           ") runs past the end of the file";
  return "";
}

// The blob the root names: its check value, header part and map.
std::string blob_problem(int fd, uint64_t file_size, const Root& root, RootResult& result) {
  std::string blob = "its header blob (" +
                     byte_range(root.blob_offset, root.blob_offset + root.blob_length - 1) + ")";
  uint32_t crc = 0;
  if (!range_crc(fd, root.blob_offset, root.blob_offset + root.blob_length, crc))
    return blob + " cannot be read (" + std::strerror(errno) + ")";
  if (crc != root.blob_crc) return blob + ": check value does not match";
  // The blob begins like a header slot, so the slot check is reused with the whole blob as the
  // slot size; it also fills the schema that the map is read against.
  SlotResult header = check_slot(fd, file_size, root.blob_offset, root.blob_length, 8,
                                 kLastExtentType, &result.schema);
  // An empty slot is no damage elsewhere, but here a root points to it, so a header has to be
  // there.
  if (header.state == SlotState::empty) return blob + ": no header preamble";
  if (header.state == SlotState::damaged) return blob + ": " + header.problem;
  if (header.generation != root.generation)
    return blob + ": its header's generation " + std::to_string(header.generation) +
           " is not the root's";
  unsigned char length_bytes[8];
  // check_slot does not hand back the header length, so it is read again; it was already found to
  // be within 24..blob_length, which puts the map's start inside the blob.
  if (!read_at(fd, root.blob_offset + 8, length_bytes, 8))
    return blob + " cannot be read (" + std::strerror(errno) + ")";
  uint64_t header_length = little_endian(length_bytes, 8);
  FileReader map(fd, root.blob_offset + header_length, root.blob_offset + root.blob_length);
  MapBounds bounds{root.generation, root.end, root.blob_offset, root.blob_space, fd, file_size};
  std::string problem;
  if (!read_storage_map(map, result.schema, bounds, result.storage, problem))
    return blob + ": " + problem;
  return "";
}

}  // namespace

uint64_t root_slot_offset(int index) { return kPage * static_cast<uint64_t>(index + 1); }

RootResult check_root_slot(int fd, uint64_t file_size, int index) {
  RootResult result;
  uint64_t begin = root_slot_offset(index);
  unsigned char slot[kRootSlotBytes];
  if (!read_at(fd, begin, slot, sizeof slot)) {
    result.state = SlotState::damaged;
    result.problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    return result;
  }
  static const unsigned char kZeros[kRootSlotBytes] = {};
  // Must come before the magic test, or a slot never written would count as damaged. The result
  // returned is the default one: empty, generation 0.
  if (std::memcmp(slot, kZeros, sizeof slot) == 0) return result;
  Root root{little_endian(slot + 8, 8),  little_endian(slot + 16, 8),
            little_endian(slot + 24, 8), little_endian(slot + 40, 8),
            little_endian(slot + 48, 8), static_cast<uint32_t>(little_endian(slot + 32, 4))};
  result.generation = root.generation;
  // Damaged until both checks pass. A damaged result may still hold a generation, schema or
  // storage, so callers must look at the state first.
  result.state = SlotState::damaged;
  result.problem = field_problem(slot, root, begin, file_size);
  if (result.problem.empty()) result.problem = blob_problem(fd, file_size, root, result);
  if (result.problem.empty()) result.state = SlotState::sound;
  return result;
}

}  // namespace zvdump
