// header_check.cpp - the prologue, both slots, the library's verdict, and
// the report.
#include "header_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include <zarvo.h>

#include "chunk_check.hpp"
#include "crc32c.hpp"
#include "file_reader.hpp"
#include "root_check.hpp"
#include "slot_check.hpp"
#include "text_escape.hpp"

namespace zvdump {
namespace {

// Judges a whole file and prints the verdict, returning 0 only when nothing is found wrong.
// run_check reads the prologue to learn the format and slot size, checks both slots, picks the
// sound one with the highest generation, and in the extent format checks the chunks that root
// names. It then opens the file with the library as a second opinion. Damage to headers and damage
// to chunks are tracked apart, because the closing lines differ.
constexpr unsigned char kMagic[8] = {0x89, 0x5A, 0x52, 0x56, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint64_t kPrologueBytes = 4096;

struct Prologue {
  bool zarvo = false;  // the magic matches
  bool sound = false;
  std::string problem;
  // 0 once check_prologue finds that the slots cannot be placed; run_check stops there.
  int format = 0;
  uint64_t slot_size = 0;
};

Prologue check_prologue(int fd, uint64_t file_size) {
  Prologue prologue;
  unsigned char bytes[28];
  if (!read_at(fd, 0, bytes, sizeof bytes)) {
    prologue.problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    return prologue;
  }
  // read_at fills a short file with zeros, so the size is tested as well as the bytes.
  prologue.zarvo = file_size >= 8 && std::memcmp(bytes, kMagic, 8) == 0;
  if (!prologue.zarvo) return prologue;
  uint64_t version = little_endian(bytes + 8, 4);
  prologue.format = static_cast<int>(little_endian(bytes + 12, 4));
  prologue.slot_size = little_endian(bytes + 16, 8);
  // The check value at bytes 24..27 covers the 24 bytes before it: magic, version, format code and
  // slot size.
  uint32_t crc = crc32c_end(crc32c_update(crc32c_begin(), bytes, 24));
  // The upper bound also keeps the slot offsets computed later far from overflowing 64 bits.
  bool slot_size_ok = prologue.slot_size >= 4096 && prologue.slot_size % 4096 == 0 &&
                      prologue.slot_size <= (uint64_t(1) << 40);
  // The order decides which fault is named. The check value goes before the fields, so that a
  // version is called newer than this tool only when the bytes holding it match their check value.
  if (file_size < 32) {
    prologue.problem = "the file ends inside the prologue (" + byte_range(0, 31) + ")";
  } else if (crc != little_endian(bytes + 24, 4)) {
    prologue.problem = "prologue (" + byte_range(0, 27) + "): check value does not match";
  } else if (version != 1 && version != 2) {
    // Version 1 goes with format codes 1 and 2, version 2 with code 3 alone.
    prologue.problem = "prologue: format version " + std::to_string(version) +
                       (version > 2 ? " is newer than this tool" : " is not valid");
  } else if (version == 1 ? prologue.format != 1 && prologue.format != 2 : prologue.format != 3) {
    prologue.problem = "prologue: format code " + std::to_string(prologue.format) +
                       " is not one of version " + std::to_string(version);
  } else if (!slot_size_ok || (prologue.format == 3 && prologue.slot_size != 4096)) {
    prologue.problem = "prologue: slot size " + std::to_string(prologue.slot_size) + " not valid";
  } else {
    prologue.sound = true;
  }
  // A damaged prologue still places the slots when its format code and slot
  // size are plausible; the extent format's roots do not depend on S.
  if (prologue.format < 1 || prologue.format > 3 || (prologue.format != 3 && !slot_size_ok))
    prologue.format = 0;
  return prologue;
}

const char* format_name(int format) {
  return format == 1 ? "compact" : format == 2 ? "large" : "extent";
}

// Slot `index` checked after its format; `where` names it in the report,
// `root` receives an extent-format root with its schema and storage map.
SlotResult check_any_slot(int fd, uint64_t file_size, const Prologue& prologue, int index,
                          std::string& where, RootResult& root) {
  if (prologue.format == 3) {
    uint64_t begin = root_slot_offset(index);
    where = "root slot " + std::to_string(index) + " (" +
            byte_range(begin, begin + kRootSlotBytes - 1) + ")";
    root = check_root_slot(fd, file_size, index);
    // Copies the fields the report needs, so that run_check can treat both kinds of slot alike;
    // the schema and storage map stay in root.
    SlotResult result;
    result.state = root.state;
    result.generation = root.generation;
    result.problem = root.problem;
    return result;
  }
  // The slots follow the prologue back to back: with a slot size of 8192, slot 0 begins at 4096
  // and slot 1 at 12288.
  uint64_t begin = kPrologueBytes + uint64_t(index) * prologue.slot_size;
  where = "slot " + std::to_string(index) + " (" +
          byte_range(begin, begin + prologue.slot_size - 1) + ")";
  return check_slot(fd, file_size, begin, prologue.slot_size, prologue.format == 1 ? 4 : 8,
                    kLastClassicType);
}

}  // namespace

int run_check(const std::string& path, std::ostream& out) {
  const std::string shown = escaped(path);  // a path may hold terminal escapes
  int fd = open(path.c_str(), O_RDONLY);
  struct stat info;
  if (fd == -1 || fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    // A directory can be opened for reading without an error, so it gets its own text instead of
    // errno's.
    out << shown << ": cannot be read ("
        << (fd != -1 && S_ISDIR(info.st_mode) ? "is a directory" : std::strerror(errno)) << ")\n";
    if (fd != -1) close(fd);
    return 1;
  }
  uint64_t file_size = static_cast<uint64_t>(info.st_size);
  Prologue prologue = check_prologue(fd, file_size);
  if (!prologue.zarvo) {
    close(fd);
    out << shown << ": not a zarvo file\n";
    return 1;
  }
  // A damaged prologue does not end the check: as long as the slots can be placed, they are
  // examined too.
  bool damaged = !prologue.sound;
  if (!prologue.sound) out << shown << ": " << prologue.problem << "\n";
  if (prologue.format == 0) {  // nothing tells where the slots are
    close(fd);
    out << shown << ": damaged (the header slots cannot be located)\n";
    return 1;
  }
  SlotResult slots[2];
  RootResult roots[2];
  int sound = 0, newest = -1;
  for (int i = 0; i < 2; ++i) {
    std::string where;
    slots[i] = check_any_slot(fd, file_size, prologue, i, where, roots[i]);
    if (slots[i].state == SlotState::sound) {
      ++sound;
      // On equal generations the earlier slot stays the newest.
      if (newest == -1 || slots[i].generation > slots[newest].generation) newest = i;
    }
    if (slots[i].state == SlotState::damaged) {
      damaged = true;
      out << shown << ": " << where << " damaged: " << slots[i].problem << "\n";
    }
  }
  // Taken before the chunk check, so that chunk damage alone does not count as header damage
  // further down.
  bool headers_damaged = damaged;
  ChunkCheckResult chunks;
  if (newest != -1 && prologue.format == 3) {
    // Only the newest sound root's chunks are checked; an older root's are not looked at.
    chunks = check_chunks(fd, file_size, roots[newest], path, out);
    if (chunks.damaged > 0) damaged = true;
  }
  close(fd);
  // Two slots that are merely empty raise no damage in the loop, but leave nothing to open.
  if (sound == 0) damaged = true;
  int id = -1;
  int opened = zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id);
  if (opened == ZV_NOERR) zvclose(id);
  // Matters when this check found a sound slot and the library still says no: the file then counts
  // as damaged even if nothing else was found. With no sound slot the file is already marked.
  if (opened != ZV_NOERR && sound > 0) {
    damaged = headers_damaged = true;
    out << shown << ": the library refuses the file: " << zvstrerror(opened) << "\n";
  }
  const char* empty_note = slots[0].state == SlotState::empty   ? ", slot 0 empty"
                           : slots[1].state == SlotState::empty ? ", slot 1 empty"
                                                                : "";
  const char* slots_name = prologue.format == 3 ? "root slots" : "header slots";
  // Reaching this branch means at least one slot is sound, so newest is a valid index here and at
  // most one slot can be empty.
  if (!damaged) {
    out << shown << ": ok (format " << format_name(prologue.format) << ", 2 " << slots_name
        << " checked" << empty_note << ", generation " << slots[newest].generation;
    if (chunks.checked > 0)
      out << ", " << chunks.checked << (chunks.checked == 1 ? " chunk" : " chunks") << " checked";
    uint64_t leaves = 0;
    for (const VarStorage& storage : roots[newest].storage) leaves += storage.leaves;
    if (leaves > 0)
      out << ", " << leaves << (leaves == 1 ? " index leaf" : " index leaves") << " checked";
    out << ")\n";
    return 0;
  }
  if (chunks.damaged > 0)
    out << shown << ": damaged: " << chunks.damaged << " of " << chunks.checked
        << " stored chunks (reading them fails; the rest of the file reads)\n";
  // Header and prologue are in order and only chunks are damaged; the line above has said so, and
  // the recovery messages below do not apply.
  if (!headers_damaged && sound > 0) return 1;
  if (!prologue.sound) {
    out << shown << ": damaged: the prologue is damaged; the file cannot be opened\n";
  } else if (opened == ZV_NOERR && newest != -1) {
    out << shown << ": damaged, recoverable: the file opens from "
        << (prologue.format == 3 ? "root slot " : "slot ") << newest << " (generation "
        << slots[newest].generation << ")\n";
  } else {
    out << shown << ": damaged: no " << (prologue.format == 3 ? "root slot" : "header slot")
        << " holds a sound header; the file cannot be opened\n";
  }
  return 1;
}

}  // namespace zvdump
