// fault_env.h - an I/O environment for tests that stands in front of the
// POSIX one and counts every operation (directory opens, file opens, reads,
// writes, syncs, sizes, truncations, locks, identities, metadata reads and
// writes, renames, removals, directory syncs).  It
// can fail the k-th operation with an errno value, or cut the power at the
// k-th: every write not yet synced is dropped (each file returns to its
// content at its last successful Sync), every creation, rename and removal
// not yet made durable by a directory sync is undone, and every operation
// from then on fails with EIO.  The torn variant of the power cut lets a
// random part of the unsynced writes reach the disk after all, in order,
// each whole, cut at a 512-byte sector boundary, or not at all: what a disk
// that wrote back some of its cache may hold.  The failed-sync mode fails
// the k-th operation as kFail does, and when it is a file's sync that file
// also loses every write since its last successful sync, while later syncs
// succeed: what a kernel does that reports a writeback error once and drops
// the pages it could not write.
//
// Install it with zarvo::internal::SetEnvForTesting; it must outlive every
// file opened through it.  Thread-safe (one mutex), though the tests drive
// it from one thread.
#ifndef ZARVO_TESTS_FAULT_ENV_H
#define ZARVO_TESTS_FAULT_ENV_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "env/env.h"

namespace zvtest {

class FaultEnv : public zarvo::internal::Env {
 public:
  enum class Mode { kCount, kFail, kPowerCut, kTornPowerCut, kFailedSyncLoses };

  // Fails (or cuts the power at) operation number fault_at, counting from 1;
  // kCount only counts.  seed chooses what a torn power cut keeps.
  FaultEnv(Mode mode, long fault_at, int error, uint64_t seed = 0);
  ~FaultEnv() override;

  long operations() const;
  // When the failing operation is a write, it first writes the first half
  // of its bytes (cut down to whole 512-byte sectors), as a disk that fills
  // up part way through may: EnvFile's contract allows any prefix.
  void WritePartlyOnFailure(bool partly);
  bool writes_partly() const;

  // From now on every lock is answered with error (ENOLCK, ENOTSUP...), as
  // a filesystem that cannot lock answers; 0 locks again.
  void RefuseLocks(int error);
  int lock_error() const;
  // Closes the descriptors kept for power cuts (call once a trial is over;
  // the env itself must live on while a file opened through it may).
  void ReleaseDescriptors();
  bool power_is_cut() const;
  // Cuts the power now, between operations.
  void CutPowerNow();
  // Names of the operations so far ("write /path" ...), for failure messages.
  std::string OperationName(long number) const;

  int OpenDirectory(const std::string& path,
                    std::unique_ptr<zarvo::internal::EnvDirectory>* directory,
                    std::string* name) override;

  // A directory as the power cut sees it: a raw descriptor of its own (the
  // core's may be closed by then), and its name for messages.
  struct RawDirectory {
    int fd = -1;
    uint64_t device = 0, inode = 0;
    std::string label;
    ~RawDirectory();
  };
  using RawDirectoryPtr = std::shared_ptr<RawDirectory>;

  // The operations of a directory handed out (fault_env_directory.cpp),
  // each counted and each a change a power cut may undo.
  int OpenIn(const RawDirectoryPtr& dir, zarvo::internal::EnvDirectory* real,
             const std::string& name, zarvo::internal::OpenMode mode,
             std::unique_ptr<zarvo::internal::EnvFile>* file);
  int RenameIn(const RawDirectoryPtr& dir, zarvo::internal::EnvDirectory* real,
               const std::string& from, const std::string& to);
  int RemoveIn(const RawDirectoryPtr& dir, zarvo::internal::EnvDirectory* real,
               const std::string& name);
  int SyncIn(const RawDirectoryPtr& dir, zarvo::internal::EnvDirectory* real);

  // The content of one file as a power cut would leave it.
  struct Shadow {
    int raw_fd = -1;
    bool dirty = false;                  // changed since its last sync
    std::vector<unsigned char> durable;  // its content at that sync
    // The writes since (offset and bytes; a truncation has no bytes and
    // its new size as offset).
    std::vector<std::pair<uint64_t, std::vector<unsigned char>>> unsynced;
  };

  // Counts one operation; 0 to go ahead, or the errno it fails with.
  int Enter(const char* what, const std::string& path);
  void BeforeChange(Shadow* shadow);
  void Changed(Shadow* shadow, uint64_t offset, const void* data, size_t n, bool truncation);
  void Synced(Shadow* shadow);
  // A sync of the file failed: in the failed-sync mode the file goes back
  // to its content at its last successful sync.
  void SyncFailed(Shadow* shadow);

 private:
  struct DirectoryChange {
    enum Kind { kCreated, kRenamed, kRemoved } kind;
    RawDirectoryPtr dir;
    std::string name;    // created or removed name; rename target
    std::string from;    // rename source
    std::string backup;  // hard link keeping a replaced or removed file
  };

  std::shared_ptr<Shadow> ShadowOf(int dir_fd, const std::string& name);
  std::string BackupOf(const std::string& name);
  void CutPower();
  bool RestoreDurable(Shadow& s);
  void ReplaySomeUnsynced(Shadow& s);
  uint64_t NextRandom();

  mutable std::mutex mu_;
  Mode mode_;
  long fault_at_;
  int error_;
  long ops_ = 0;
  bool cut_ = false;
  int backups_ = 0;
  int lock_error_ = 0;
  bool writes_partly_ = false;
  uint64_t random_;
  std::vector<std::string> names_;
  std::map<std::pair<unsigned long, unsigned long>, std::shared_ptr<Shadow>> shadows_;
  std::vector<DirectoryChange> pending_;
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_FAULT_ENV_H
