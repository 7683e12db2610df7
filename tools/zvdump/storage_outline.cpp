// storage_outline.cpp - the storage of each variable, from the current root.
#include "storage_outline.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "root_check.hpp"

namespace zvdump {
namespace {

// Finds how each variable is stored and puts it into words. read_storage first fills in every
// entry as a classic format would have it, then for format 3 picks the current root and lets
// take_map_entry overwrite all but the raw size from that root's map. storage_text turns one such
// entry into a line, using codec_name and ratio_text for its parts.
void take_map_entry(const VarStorage& entry, StorageInfo& info) {
  info.extents = true;
  info.chunked = entry.chunked;
  info.extent_count = entry.extents;
  info.stored_bytes = entry.stored_bytes;
  info.chunk_lengths = entry.chunk_lengths;
  info.chunk_count = entry.chunks.size();
  info.paged = entry.paged;
  info.leaves = entry.leaves;
  info.codec = entry.codec;
  info.level = entry.level;
  info.shuffle = entry.shuffle;
}

}  // namespace

bool read_storage(const std::string& path, int format, const std::vector<uint64_t>& raw_bytes,
                  std::vector<StorageInfo>& storage, std::string& error) {
  size_t nvars = raw_bytes.size();
  storage.assign(nvars, StorageInfo());
  for (size_t v = 0; v < nvars; ++v) {
    storage[v].raw_bytes = raw_bytes[v];
    storage[v].stored_bytes = raw_bytes[v];  // the classic formats store every value
  }
  // Formats other than 3 are done here, without the file being opened.
  if (format != 3) return true;
  int fd = open(path.c_str(), O_RDONLY);
  struct stat info;
  if (fd == -1 || fstat(fd, &info) != 0) {
    // The error text is made before close, which could change errno.
    error = std::string("cannot read the storage map (") + std::strerror(errno) + ")";
    if (fd != -1) close(fd);
    return false;
  }
  RootResult current;
  for (int i = 0; i < 2; ++i) {
    RootResult root = check_root_slot(fd, static_cast<uint64_t>(info.st_size), i);
    // Only sound roots compete: with generation 7 sound in slot 0 and generation 8 damaged in slot
    // 1, slot 0 is used. On equal generations the first slot stays.
    if (root.state == SlotState::sound &&
        (current.state != SlotState::sound || root.generation > current.generation))
      current = std::move(root);
  }
  close(fd);
  // The size test also guards the loop below, which indexes the map's entries by the caller's
  // variable count.
  if (current.state != SlotState::sound || current.storage.size() != nvars) {
    error = "cannot read the storage map (zvdump --check tells why)";
    return false;
  }
  for (size_t v = 0; v < nvars; ++v) take_map_entry(current.storage[v], storage[v]);
  return true;
}

// Any number outside 1..3 gives "none", not just 0.
const char* codec_name(int codec) {
  switch (codec) {
    case 1:
      return "zstd";
    case 2:
      return "lz4";
    case 3:
      return "deflate";
    default:
      return "none";
  }
}

std::string ratio_text(const StorageInfo& info) {
  // Avoids a division by zero for a variable without values; storage_text then leaves the ratio
  // out.
  if (info.raw_bytes == 0) return "";
  char text[32];
  double ratio = static_cast<double>(info.stored_bytes) / static_cast<double>(info.raw_bytes);
  // Whole numbers past 100, so that large ratios do not turn exponential.
  std::snprintf(text, sizeof text, ratio >= 100 ? "%.0f" : "%.3g", ratio);
  return text;
}

// For 800 raw bytes in one extent of one page this gives "contiguous in 1 extent, stored 4096
// bytes of 800 raw (ratio 5.12)".
std::string storage_text(const StorageInfo& info) {
  std::string text;
  if (!info.chunked) {
    text = "contiguous";
    if (info.extents)
      text += " in " + std::to_string(info.extent_count) +
              (info.extent_count == 1 ? " extent" : " extents");
  } else {
    text = "chunked ";
    // The separator goes before each length but the first, so lengths 10 and 20 read "10 x 20".
    for (size_t d = 0; d < info.chunk_lengths.size(); ++d)
      text += (d ? " x " : "") + std::to_string(info.chunk_lengths[d]);
    text += info.codec == 0 ? std::string(", no codec")
                            : std::string(", ") + codec_name(info.codec) + " level " +
                                  std::to_string(info.level);
    if (info.shuffle) text += ", shuffle";
    text +=
        ", " + std::to_string(info.chunk_count) + (info.chunk_count == 1 ? " chunk" : " chunks");
    if (info.paged)
      text +=
          ", index in " + std::to_string(info.leaves) + (info.leaves == 1 ? " leaf" : " leaves");
  }
  text += ", stored " + std::to_string(info.stored_bytes) + " bytes of " +
          std::to_string(info.raw_bytes) + " raw";
  std::string ratio = ratio_text(info);
  if (!ratio.empty()) text += " (ratio " + ratio + ")";
  return text;
}

}  // namespace zvdump
