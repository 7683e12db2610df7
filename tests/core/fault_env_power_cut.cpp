// The power-cut half of the fault-injecting environment: each file's content
// at its last sync (a snapshot taken before its first change since), the
// writes made after it, and the cut itself, which puts every file back to
// that content (replaying part of the later writes for a torn cut) and undoes
// the directory changes not yet synced.  A failed sync in the failed-sync
// mode puts its one file back the same way.  Each file gets a raw descriptor of
// its own for this, which takes no lock and so disturbs none.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "fault_env.h"

namespace zvtest {

void FaultEnv::BeforeChange(Shadow* shadow) {
  std::lock_guard<std::mutex> lock(mu_);
  if (shadow->dirty) return;
  shadow->dirty = true;
  shadow->durable.clear();
  struct stat st;
  if (::fstat(shadow->raw_fd, &st) != 0) return;
  shadow->durable.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < shadow->durable.size()) {
    ssize_t n = ::pread(shadow->raw_fd, shadow->durable.data() + done,
                        shadow->durable.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  shadow->durable.resize(done);
}

void FaultEnv::Changed(Shadow* shadow, uint64_t offset, const void* data, size_t n,
                       bool truncation) {
  if (mode_ != Mode::kTornPowerCut) return;
  std::lock_guard<std::mutex> lock(mu_);
  const unsigned char* p = static_cast<const unsigned char*>(data);
  shadow->unsynced.push_back(
      {offset, truncation ? std::vector<unsigned char>() : std::vector<unsigned char>(p, p + n)});
}

void FaultEnv::Synced(Shadow* shadow) {
  std::lock_guard<std::mutex> lock(mu_);
  shadow->dirty = false;
  shadow->durable.clear();
  shadow->unsynced.clear();
}

uint64_t FaultEnv::NextRandom() {  // splitmix64
  uint64_t z = (random_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Called with mu_ held, after the file was put back to its durable content.
void FaultEnv::ReplaySomeUnsynced(Shadow& s) {
  for (auto& change : s.unsynced) {
    uint64_t r = NextRandom() % 4;
    if (r == 0) continue;  // never reached the disk
    if (change.second.empty()) {
      if (::ftruncate(s.raw_fd, static_cast<off_t>(change.first)) != 0) return;
      continue;
    }
    uint64_t begin = change.first, end = begin + change.second.size();
    if (r != 1) {  // reached the disk whole
      if (::pwrite(s.raw_fd, change.second.data(), change.second.size(),
                   static_cast<off_t>(begin)) < 0)
        return;
      continue;
    }
    // Torn: each 512-byte sector it covers reached the disk or not.
    for (uint64_t at = begin; at < end;) {
      uint64_t next = std::min(end, (at / 512 + 1) * 512);
      if (NextRandom() % 2 && ::pwrite(s.raw_fd, &change.second[static_cast<size_t>(at - begin)],
                                       static_cast<size_t>(next - at), static_cast<off_t>(at)) < 0)
        return;
      at = next;
    }
  }
}

// Called with mu_ held; false if the file could not be cut back.
bool FaultEnv::RestoreDurable(Shadow& s) {
  if (::ftruncate(s.raw_fd, 0) != 0) return false;
  size_t done = 0;
  while (done < s.durable.size()) {
    ssize_t n = ::pwrite(s.raw_fd, s.durable.data() + done, s.durable.size() - done,
                         static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return true;
}

void FaultEnv::SyncFailed(Shadow* shadow) {
  std::lock_guard<std::mutex> lock(mu_);
  if (mode_ != Mode::kFailedSyncLoses || cut_ || !shadow->dirty) return;
  RestoreDurable(*shadow);
  // The kernel counts the dropped pages as clean: the next sync has nothing
  // left to fail on.
  shadow->dirty = false;
  shadow->durable.clear();
  shadow->unsynced.clear();
}

// Called with mu_ held.
void FaultEnv::CutPower() {
  cut_ = true;
  for (auto& entry : shadows_) {
    Shadow& s = *entry.second;
    if (!s.dirty) continue;
    if (!RestoreDurable(s)) continue;
    if (mode_ == Mode::kTornPowerCut) ReplaySomeUnsynced(s);
  }
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    switch (it->kind) {
      case DirectoryChange::kCreated:
        ::unlinkat(it->dir->fd, it->name.c_str(), 0);
        break;
      case DirectoryChange::kRenamed:
        ::renameat(it->dir->fd, it->name.c_str(), it->dir->fd, it->from.c_str());
        if (!it->backup.empty())
          ::renameat(it->dir->fd, it->backup.c_str(), it->dir->fd, it->name.c_str());
        break;
      case DirectoryChange::kRemoved:
        ::renameat(it->dir->fd, it->backup.c_str(), it->dir->fd, it->name.c_str());
        break;
    }
  }
  pending_.clear();
}

std::shared_ptr<FaultEnv::Shadow> FaultEnv::ShadowOf(int dir_fd, const std::string& name) {
  // Opened after the real env accepted the file as a regular one; never
  // waiting on anything else put there since.
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::openat(dir_fd, name.c_str(), O_RDWR | flags);
  if (fd < 0) fd = ::openat(dir_fd, name.c_str(), O_RDONLY | flags);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    return std::make_shared<Shadow>();
  }
  std::lock_guard<std::mutex> lock(mu_);
  auto key =
      std::make_pair(static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino));
  auto found = shadows_.find(key);
  if (found != shadows_.end()) {
    ::close(fd);
    return found->second;
  }
  auto shadow = std::make_shared<Shadow>();
  shadow->raw_fd = fd;
  shadows_[key] = shadow;
  return shadow;
}

}  // namespace zvtest
