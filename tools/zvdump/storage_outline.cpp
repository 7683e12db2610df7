// storage_outline.cpp - the storage of each variable, from the current root.
#include "storage_outline.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "root_check.hpp"

namespace zvdump {

bool read_storage(const std::string& path, int format, size_t nvars,
                  std::vector<StorageInfo>& storage, std::string& error) {
  storage.assign(nvars, StorageInfo());
  if (format != 3) return true;
  int fd = open(path.c_str(), O_RDONLY);
  struct stat info;
  if (fd == -1 || fstat(fd, &info) != 0) {
    error = std::string("cannot read the storage map (") + std::strerror(errno) + ")";
    if (fd != -1) close(fd);
    return false;
  }
  RootResult current;
  for (int i = 0; i < 2; ++i) {
    RootResult root = check_root_slot(fd, static_cast<uint64_t>(info.st_size), i);
    if (root.state == SlotState::sound &&
        (current.state != SlotState::sound || root.generation > current.generation))
      current = std::move(root);
  }
  close(fd);
  if (current.state != SlotState::sound || current.storage.size() != nvars) {
    error = "cannot read the storage map (zvdump --check tells why)";
    return false;
  }
  for (size_t v = 0; v < nvars; ++v) {
    storage[v].extents = true;
    storage[v].chunked = current.storage[v].chunked;
    storage[v].extent_count = current.storage[v].extents;
    storage[v].stored_bytes = current.storage[v].stored_bytes;
  }
  return true;
}

std::string storage_text(const StorageInfo& info) {
  if (!info.extents) return "contiguous";
  return (info.chunked ? "chunks: " : "extents: ") + std::to_string(info.extent_count) +
         ", stored " + std::to_string(info.stored_bytes) + " bytes";
}

}  // namespace zvdump
