#include "api/registry.h"

#include <zarvo.h>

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
  // The table may throw as it grows: the file and the id stay untouched then.
  files_[next_id_] = std::move(*file);
  *id = next_id_++;
  return ZV_NOERR;
}

OpenFile* Registry::Find(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = files_.find(id);
  return it == files_.end() ? nullptr : it->second.get();
}

std::unique_ptr<OpenFile> Registry::Take(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = files_.find(id);
  if (it == files_.end()) return nullptr;
  std::unique_ptr<OpenFile> file = std::move(it->second);
  files_.erase(it);
  return file;
}

}  // namespace internal
}  // namespace zarvo
