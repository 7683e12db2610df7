// differential_lifecycle.h - the calls of a differential sequence that end
// or change a mode or a handle: endef, redef, abort (in both modes), sync
// (with a check through a reader, fresh or kept across syncs), close and
// reopen (for reading or writing, with a random buffer hint), each checked
// against the model.
//
// Not thread-safe; a sequence runs on one thread.
#ifndef ZARVO_TESTS_DIFFERENTIAL_LIFECYCLE_H
#define ZARVO_TESTS_DIFFERENTIAL_LIFECYCLE_H

#include <zarvo.h>

#include <string>

#include "differential_checks.h"
#include "differential_sequence.h"

namespace zvtest {

class LifecycleCalls : protected DataCalls {
 protected:
  using DataCalls::DataCalls;

  void Endef() {
    Log("endef");
    if (zvendef(id_) == -1) return Mismatch("endef", zverr);
    model_.CommitNewVariables();
    model_.define_mode = false;
  }

  void Redef() {
    Log("redef");
    if (zvredef(id_) == -1) return Mismatch("redef", zverr);
    model_.define_mode = true;
    at_redef_ = model_;
    redefined_ = true;
  }

  // Abort drops the definitions since the last redef (or, for a file never
  // ended, removes it; the sequence then starts over).
  void AbortRedefinition() {
    if (!redefined_) return;
    Log("abort");
    if (zvabort(id_) == -1) return Mismatch("abort", zverr);
    id_ = -1;
    model_ = at_redef_;
    model_.define_mode = false;
    redefined_ = false;
    Reopen();
  }

  // In data mode abort is close: everything written stays.
  void AbortInDataMode() {
    Log("abort in data mode");
    if (zvabort(id_) == -1) return Mismatch("abort in data mode", zverr);
    id_ = -1;
    redefined_ = false;
    Reopen();
  }

  void Sync() {
    Log("sync");
    if (zvsync(id_) == -1) return Mismatch("sync", zverr);
    if (rng_.Chance(2)) CheckThroughReader();
  }

  // A read-only handle sees what the sync committed: a fresh one, or one
  // kept open since an earlier sync (its own zvsync reads the new header and
  // follows the file if a redefinition moved it).
  void CheckThroughReader() {
    bool fresh = reader_ < 0 || rng_.Chance(3);
    if (fresh) {
      if (reader_ >= 0) zvclose(reader_);
      unsigned hint = rng_.Pick<unsigned>({0, 512});
      Log("reader open hint=%u", hint);
      if (int st = zv__open(path_.c_str(), ZV_NOWRITE, &hint, &reader_); st != 0) {
        reader_ = -1;
        return Mismatch("reader open", st);
      }
    } else {
      Log("reader sync");
      if (zvsync(reader_) == -1) return Mismatch("reader sync", zverr);
    }
    Model as_read = model_;
    as_read.fill = ZV_FILL;
    std::string diff = CompareWholeFile(reader_, as_read);
    if (!diff.empty()) Failed(std::string(fresh ? "new" : "synced") + " reader: " + diff);
  }

  void CloseAndCheck() {
    Log("close");
    if (zvclose(id_) == -1) return Mismatch("close", zverr);
    id_ = -1;
    if (model_.define_mode) model_.CommitNewVariables();
    model_.define_mode = false;
    redefined_ = false;
    Reopen();
  }

  void Reopen() {
    bool read_only = rng_.Chance(4);
    unsigned hint = rng_.Pick<unsigned>({0, 0, 100, 4096});
    Log("open %s hint=%u", read_only ? "nowrite" : "write", hint);
    if (int st = zv__open(path_.c_str(), read_only ? ZV_NOWRITE : ZV_WRITE, &hint, &id_); st != 0) {
      id_ = -1;
      return Mismatch("reopen", st);
    }
    model_.fill = ZV_FILL;
    if (std::string diff = CompareWholeFile(id_, model_); !diff.empty())
      return Failed("after reopen: " + diff);
    if (!read_only) return;
    zvclose(id_);
    id_ = -1;
    if (int st = zv__open(path_.c_str(), ZV_WRITE, nullptr, &id_); st != 0) {
      id_ = -1;
      return Mismatch("reopen for writing", st);
    }
  }
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_DIFFERENTIAL_LIFECYCLE_H
