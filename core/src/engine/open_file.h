// open_file.h - one open zarvo file: its schema, mode, header slots, fill
// mode and data path.  The API layer checks ids and arguments that need no
// schema; everything here checks the rest and changes nothing it refuses.
//
// States: define mode (after Create and Redef) admits definitions; data mode
// (after Open and Endef) admits transfers and Sync.  Commit points (Endef,
// Redef, Sync, Close, a rename in data mode) flush the data and then write
// the header into the slot not holding the newest one.
//
// Thread safety: Get and the inquiries may run on several threads at once
// while no thread calls anything else on the same file; all else is one
// thread at a time.
#ifndef ZARVO_ENGINE_OPEN_FILE_H
#define ZARVO_ENGINE_OPEN_FILE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/file_io.h"
#include "engine/pending_fill.h"
#include "env/env.h"
#include "format/layout.h"
#include "format/prologue.h"
#include "format/schema.h"

namespace zarvo {
namespace internal {

constexpr size_t kDefaultBufferSize = size_t{1} << 20;
constexpr size_t kMinBufferSize = 4096;
constexpr size_t kMaxBufferSize = size_t{64} << 20;
constexpr uint64_t kDefaultHeaderReserve = 16384;

// How values reach a put: bytes of the variable's type in host order, or C
// longs narrowed to 32-bit ints (already checked to fit).
enum class ValueKind { kNative, kLongToInt };

struct OpenOptions {
  bool writable = false;
  size_t buffer_size = kDefaultBufferSize;
};

struct CreateOptions {
  bool no_clobber = false;
  bool large = false;
  uint64_t header_reserve = 0;  // 0: kDefaultHeaderReserve
  size_t buffer_size = kDefaultBufferSize;
};

class OpenFile {
 public:
  static int Open(const std::string& path, const OpenOptions& options,
                  std::unique_ptr<OpenFile>* out);
  static int Create(const std::string& path, const CreateOptions& options,
                    std::unique_ptr<OpenFile>* out);
  ~OpenFile();

  // Lifecycle.  Close and Abort leave the object unusable whatever they return.
  int Close();
  int Abort();
  int Redef();
  int Endef();
  int Sync();
  int SetFill(int mode, int* previous);

  // Definitions.  CheckWritable (ZV_EPERM) and CheckDefinable (also
  // ZV_ENOTINDEFINE) come first, before the arguments are looked at.
  int CheckWritable() const;
  int CheckDefinable() const;
  int DefineDim(const std::string& name, long size, int* id);
  int DefineVar(const std::string& name, int type, int ndims, const int* dimids, int* id);
  int RenameDim(int dimid, const std::string& name);
  int RenameVar(int varid, const std::string& name);
  int PutAtt(int varid, const std::string& name, int type, int count, const void* values,
             ValueKind kind);
  int RenameAtt(int varid, const std::string& name, const std::string& new_name);
  int DeleteAtt(int varid, const std::string& name);

  // Transfers (data mode).
  int Put(int varid, const long* start, const long* count, const void* values, ValueKind kind);
  int Get(int varid, const long* start, const long* count, void* values, ValueKind kind) const;

  // Inquiries: no I/O.
  const Schema& schema() const { return schema_; }
  const std::string& path() const { return path_; }
  bool writable() const { return writable_; }
  bool defining() const { return defining_; }
  size_t buffer_size() const { return io_->buffer_size(); }
  // The attribute list of a variable id, or of the globals for -1; null
  // for any other id.
  const AttributeList* Attributes(int varid) const;

 private:
  OpenFile() = default;
  int CheckRename(size_t old_length, size_t new_length) const;
  int CommitRename(const std::function<void()>& undo);
  AttributeList* MutableAttributes(int varid);
  int ReaderSync();
  int Commit(bool durable);
  int WriteHeaderSlot(int slot, uint64_t generation, bool durable);
  int MakeCurrentDurable();
  int EndefInPlace(const Layout& layout);
  int Relocate(const Layout& layout);
  int RewriteFresh(const Layout& layout);
  int FillNewFixedVariables(FileIo* io, const Layout& layout, int first_var);
  int FillRecords(uint64_t from, uint64_t to, int skip_var, uint64_t skip_from);
  int PrepareRecordFill(int varid, const class Hyperslab& slab, bool* deferred);
  int PayPendingFill() { return pending_fill_.Pay(io_.get(), schema_, layout_, schema_.numrecs); }
  int WriteRuns(int varid, const class Hyperslab& slab, const void* values, ValueKind kind);
  uint64_t ChooseSlotSize(size_t header_bytes) const;

  std::string path_;
  Env* env_ = nullptr;
  std::unique_ptr<FileIo> io_;
  FileIdentity identity_;
  Prologue prologue_;
  Schema schema_;
  Layout layout_;  // of the schema on disk (in define mode: as at Redef)
  bool writable_ = false;
  bool defining_ = false;
  bool fresh_ = false;  // created here and never ended
  int fill_mode_ = 0;
  PendingFill pending_fill_;  // paid at every commit point
  int vars_at_redef_ = 0;
  uint64_t header_reserve_ = kDefaultHeaderReserve;
  uint64_t generation_ = 0;
  int current_slot_ = 0;   // slot of the newest header
  int durable_slot_ = -1;  // slot of the newest synced header, -1 none
  bool directory_synced_ = false;
  bool header_changed_ = false;  // the header in memory differs from the newest on disk
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_OPEN_FILE_H
