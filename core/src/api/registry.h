// registry.h - the process's table of open files.  Ids count up from 1 and
// are never reused, so a stale id is always a bad id.
//
// Thread safety: every method takes the table's mutex and releases it before
// returning; an OpenFile found here is used without it (one file is used by
// one thread at a time, reads excepted, as zarvo.h says).  The table is never
// destroyed, so that exit() with files open touches none of them.
#ifndef ZARVO_API_REGISTRY_H
#define ZARVO_API_REGISTRY_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/open_file.h"

namespace zarvo {
namespace internal {

class Registry {
 public:
  static Registry& Instance();
  // ZV_NOERR and the new id, or ZV_EMAXFILES (file is then returned).  If
  // the table cannot grow (std::bad_alloc), file and id are left untouched.
  int Add(std::unique_ptr<OpenFile>* file, int* id);
  OpenFile* Find(int id);
  std::unique_ptr<OpenFile> Take(int id);

 private:
  std::mutex mutex_;
  using Entry = std::pair<int, std::unique_ptr<OpenFile>>;
  std::vector<Entry>::iterator Locate(int id);
  // In order of id, as ids only grow: a search is a bisection, and the code
  // is all in this library, so that a fresh process's first open faults in
  // no page of another library's tables for it.
  std::vector<Entry> files_;
  int next_id_ = 1;
  // Counts the files taken out; a thread's cached lookup holds while the
  // count has not moved.
  std::atomic<uint64_t> takes_{0};
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_API_REGISTRY_H
