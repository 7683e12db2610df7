#include "api/registry.h"

#include <zarvo.h>

#include <algorithm>
#include <climits>

namespace zarvo {
namespace internal {

Registry& Registry::Instance() {
  static Registry* registry = new Registry();
  return *registry;
}

int Registry::Add(std::unique_ptr<OpenFile>* file, int* id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (next_id_ == INT_MAX) return ZV_EMAXFILES;
  // The table may throw as it grows: the file and the id stay untouched then
  // (the new storage is had before the entry is made in it).
  files_.emplace_back(next_id_, std::move(*file));
  *id = next_id_++;
  return ZV_NOERR;
}

std::vector<Registry::Entry>::iterator Registry::Locate(int id) {
  auto it = std::lower_bound(files_.begin(), files_.end(), id,
                             [](const Entry& entry, int key) { return entry.first < key; });
  return it != files_.end() && it->first == id ? it : files_.end();
}

namespace {
// The file this thread found last, valid while no file has left the table
// since: a loop of calls on one file then skips the mutex and the search.
struct LastFound {
  int id = 0;
  uint64_t takes = 0;
  OpenFile* file = nullptr;
};
thread_local LastFound t_last;
}  // namespace

OpenFile* Registry::Find(int id) {
  const uint64_t takes = takes_.load(std::memory_order_acquire);
  if (t_last.file != nullptr && t_last.id == id && t_last.takes == takes) return t_last.file;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = Locate(id);
  OpenFile* file = it == files_.end() ? nullptr : it->second.get();
  t_last = LastFound{id, takes, file};
  return file;
}

std::unique_ptr<OpenFile> Registry::Take(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = Locate(id);
  if (it == files_.end()) return nullptr;
  takes_.fetch_add(1, std::memory_order_release);
  std::unique_ptr<OpenFile> file = std::move(it->second);
  files_.erase(it);
  return file;
}

}  // namespace internal
}  // namespace zarvo
