// open_file.h - one open zarvo file: its schema, mode, header slots, fill
// mode and data path.  The API layer finds the file by its id; every call
// here checks its own arguments and the file's mode, and changes nothing it
// refuses.
//
// States: define mode (after Create and Redef) admits definitions; data mode
// (after Open and Endef) admits transfers and Sync.  Commit points (Endef,
// Redef, Sync, Close, a rename in data mode) flush the data and then write
// the header into the slot not holding the newest one.  After a sync of the
// file failed, every commit point fails with ZV_EIO (see commit.cpp).
//
// Processes: a file belongs to the process that opened or created it.  In a
// forked child every writing or committing call refuses an inherited
// writable file with ZV_EFORKED (also in a child that no fork handler saw,
// made by _Fork or a raw system call: there a put may still land in the
// child's copy of the write buffer, but no byte reaches the file); reads and inquiries work; Close
// and Abort drop the child's copy only (no commit, no removal, the lock stays with the opener,
// whose EnvFile releases it).
//
// Thread safety: Get and the inquiries may run on several threads at once
// while no thread calls anything else on the same file; all else is one
// thread at a time.
#ifndef ZARVO_ENGINE_OPEN_FILE_H
#define ZARVO_ENGINE_OPEN_FILE_H

#include <zarvo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/chunk_buffers.h"
#include "engine/file_io.h"
#include "engine/header_reader.h"
#include "engine/pending_fill.h"
#include "engine/process.h"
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

// Whether a transfer of that kind may address variable varid of schema:
// ZV_ENOTVAR, ZV_EBADTYPE (longs for a variable that is not int), or 0.
inline int CheckTransferVariable(const Schema& schema, int varid, ValueKind kind) {
  if (!schema.HasVar(varid)) return ZV_ENOTVAR;
  if (kind == ValueKind::kLongToInt && schema.vars[static_cast<size_t>(varid)].type != ZV_INT)
    return ZV_EBADTYPE;
  return ZV_NOERR;
}

// Turns count values just read from the file into the caller's: host byte
// order, and for kLongToInt the ints at the front of `values` widened to
// longs.
void DeliverValues(void* values, uint64_t count, int type, ValueKind kind);

// Narrowed or byte-swapped values pass through a small buffer in pieces.
constexpr size_t kConvertBytes = 8192;

struct OpenOptions {
  bool writable = false;
  Env* env = nullptr;  // null: CurrentEnv()
  size_t buffer_size = kDefaultBufferSize;
};

struct CreateOptions {
  bool no_clobber = false;
  bool large = false;
  bool extent = false;          // format 3 (64-bit sizes implied)
  Env* env = nullptr;           // null: CurrentEnv()
  uint64_t header_reserve = 0;  // 0: kDefaultHeaderReserve
  size_t buffer_size = kDefaultBufferSize;
};

class Collective;
class ExtentStore;
class HeldChunks;
struct HeldChunkNote;
class WriteMarks;
struct ChunkGrid;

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

  // Definitions, with the caller's names as given.  The mode comes first,
  // before any argument is looked at: ZV_EPERM on a read-only file (ZV_EFORKED in
  // a process forked from the opener), then
  // (except for renames that do not lengthen a name) ZV_ENOTINDEFINE in
  // data mode; then the names (ZV_EINVAL for null, ZV_EBADNAME for a new
  // name that is not acceptable), then the rest.
  int DefineDim(const char* name, long size, int* id);
  int DefineVar(const char* name, int type, int ndims, const int* dimids, int* id);
  int RenameDim(int dimid, const char* name);
  int RenameVar(int varid, const char* name);
  int PutAtt(int varid, const char* name, int type, int count, const void* values, ValueKind kind);
  int RenameAtt(int varid, const char* name, const char* new_name);
  int DeleteAtt(int varid, const char* name);

  // Transfers (data mode).
  int Put(int varid, const long* start, const long* count, const void* values, ValueKind kind);
  int Get(int varid, const long* start, const long* count, void* values, ValueKind kind) const;

  // Layouts of format-3 variables (chunk_definitions.cpp; zarvo.h gives
  // the rules and the order of the checks).
  int DefineChunking(int varid, const long* lengths);
  int InquireChunking(int varid, int* chunked, long* lengths) const;
  int DefineCodec(int varid, int codec, int level, int shuffle);
  int InquireCodec(int varid, int* codec, int* level, int* shuffle) const;

  // Inquiries: no I/O.
  const Schema& schema() const { return schema_; }
  const std::string& path() const { return path_; }
  bool writable() const { return writable_; }
  bool defining() const { return defining_; }
  size_t buffer_size() const { return io_->buffer_size(); }
  // The attribute list of a variable id, or of the globals for -1; null
  // for any other id.
  const AttributeList* Attributes(int varid) const;

  // Several processes writing one format-3 file together (mpi_*.cpp): set
  // once, right after Open or Create on every process of the group, before
  // any other call.  ZV_EINVAL for formats 1 and 2.  From then on commits
  // and collective puts are steps of the whole group.
  int AttachCollective(std::unique_ptr<Collective> group);
  Collective* collective() const { return collective_.get(); }
  // Before zvclose or zvabort lets a group's file go: every process must be
  // leaving the same way, or none does (ZV_EMPIDIFF everywhere, the file
  // stays open).  ZV_NOERR at once for a file of one process.
  int AgreeToLeave(bool abort);

 private:
  OpenFile() = default;
  // The cached answer, cheap enough for every put; it can miss a child that
  // no fork handler saw (see process.h).
  bool InOpeningProcess() const { return CurrentProcess() == opener_; }
  // The kernel's answer, for the calls that commit, define, close, or send
  // bytes to the file (FileIo asks it too before every write).
  bool SurelyInOpeningProcess() const { return ActualProcess() == opener_; }
  // ZV_EPERM or ZV_EFORKED (the cached answer), for puts.
  int CheckWritable() const;
  // The same with the kernel's answer, for every other writing call.
  int CheckOwnedForCertain() const;
  int CheckDefinable() const;
  int CheckRename(size_t old_length, size_t new_length) const;
  int CommitRename(const std::function<void()>& undo);
  int RefuseRename(int status);
  int KeepName();
  AttributeList* MutableAttributes(int varid);
  int ReaderSync();
  // Takes up a header read from the file (at open, or at a reader's sync).
  void AdoptHeader(const Prologue& prologue, CurrentHeader&& header);
  int Commit(bool durable);
  int WriteHeaderSlot(int slot, uint64_t generation, bool durable);
  int MakeCurrentDurable();
  // Syncs file (this handle's, or the copy a relocation writes) and
  // remembers a failure for good; CheckNoSyncFailed refuses commits after one.
  int SyncFile(EnvFile* file);
  int CheckNoSyncFailed() const;
  int EndefInPlace(const Layout& layout);
  int Relocate(const Layout& layout);
  int RewriteFresh(const Layout& layout);
  int FillNewFixedVariables(FileIo* io, const Layout& layout, int first_var);
  int FillRecords(uint64_t from, uint64_t to, int skip_var, uint64_t skip_from);
  int PrepareRecordFill(int varid, const class Hyperslab& slab, bool* deferred);
  int PayPendingFill() { return pending_fill_.Pay(io_.get(), schema_, layout_, schema_.numrecs); }
  int WriteRuns(int varid, const class Hyperslab& slab, const void* values, ValueKind kind);
  uint64_t ChooseSlotSize(size_t header_bytes) const;
  // Format 3 (extent_*.cpp): the same calls over the storage map.
  static int CreateExtent(const std::string& path, std::unique_ptr<OpenFile> f,
                          std::unique_ptr<EnvFile> file, const CreateOptions& options,
                          std::unique_ptr<OpenFile>* out);
  int CommitExtent(bool durable);
  int EndefExtent();
  int PutExtent(int varid, const long* start, const long* count, const void* values,
                ValueKind kind);
  int GetExtent(int varid, const long* start, const long* count, void* values,
                ValueKind kind) const;
  int GetContiguous(int varid, const class Hyperslab& slab, unsigned char* out) const;
  // Chunked format-3 variables (chunk_transfer.cpp).
  bool IsChunked(int varid) const;
  int CheckLayoutDefinable(int varid) const;
  // Gives a new format-3 variable the layout it has when none is asked for.
  void ApplyDefaultLayout(int varid);
  // record_end: the records the put's slab reaches (Hyperslab::record_end).
  int PutChunked(int varid, const long* start, const long* count, const void* values,
                 ValueKind kind, uint64_t record_end);
  int PutIntoChunks(int varid, const long* start, const long* count, const void* values,
                    ValueKind kind);
  int GetChunked(int varid, const long* start, const long* count, unsigned char* out) const;
  // Appending (chunk_append.cpp): a put of whole records of a record
  // variable chunked by whole records, written straight into its chunk
  // buffers; *handled is false, and nothing done, for any other put.
  int AppendRecords(int varid, const long* start, const long* count, const void* values,
                    ValueKind kind, bool* handled);
  // A chunk whose last record a put wrote: stored now, or with the next
  // batch of such chunks when it is encoded.
  int ChunkCompleted(const ChunkBuffers::Key& key);
  int StoreRawChunk(const ChunkBuffers::Key& key);
  // The same through a header other than the one held (reader_retry.cpp).
  int GetChunkedFrom(const Schema& schema, const ExtentStore& store, int varid, const long* start,
                     const long* count, unsigned char* out) const;
  // A reader's get that met a chunk whose pages the writer has reused since
  // the header held was current: the same get through the newest header.
  int GetChunkedFromNewest(int varid, const long* start, const long* count,
                           unsigned char* out) const;
  int EncodeChunkOf(int varid, uint64_t number, const std::vector<unsigned char>& raw,
                    std::vector<unsigned char>* stored) const;
  // Writes a stored chunk to new pages and names it in the index; raw, its
  // decoded bytes, goes to the cache when keep_decoded, else back to the
  // buffers' spares.
  int PlaceChunk(int varid, uint64_t number, const unsigned char* stored, size_t stored_bytes,
                 std::vector<unsigned char>* raw, bool keep_decoded);
  // Encodes buffered chunks and writes them to new pages (chunk_flush.cpp):
  // the given ones, all of them, or the oldest while the buffers are over
  // their limit.
  int StoreBuffered(const std::vector<ChunkBuffers::Key>& keys);
  // A chunk whose puts are done leaves the buffers for the pool; the oldest
  // encoded ones are placed while more than `in_flight` are on their way.
  int StartStoring(const ChunkBuffers::Key& key);
  int PlaceEncoded(size_t in_flight);
  int FlushChunks();
  int EvictChunks();
  int WriteExtentBytes(int varid, uint64_t logical, const unsigned char* data, uint64_t n);
  // The group's versions (mpi_*.cpp).
  int CommitCollective(bool durable);
  int CheckSameCall(bool durable);
  int AgreeWrites();
  int WriteBlobCollective(bool durable);
  int MapFixedEagerly(int first_var);
  int MapRecordsThrough(uint64_t records);
  int WriteExtentBytesCollective(int varid, uint64_t logical, const unsigned char* data,
                                 uint64_t n);
  int PutCollective(int varid, const long* start, const long* count, const void* values,
                    ValueKind kind);
  // The first step of every collective call (mpi_calls.cpp): the processes
  // agree that they all make the same call (`call` is a GroupCall, with a
  // variable where it has one), then on the outcome of its local checks.
  int AgreeCall(uint64_t call, int status);
  // Encoded chunks of a group's process, held until the commit places them
  // (mpi_chunks.cpp); ReloadHeldChunk decodes one back for a put.
  int HoldChunk(int varid, uint64_t number, std::vector<unsigned char> stored);
  int ReloadHeldChunk(int varid, uint64_t number, const ChunkGrid& grid,
                      std::vector<unsigned char>* out, bool* found);
  int DecodeHeldFrame(int varid, const std::vector<unsigned char>& stored, const ChunkGrid& grid,
                      std::vector<unsigned char>* out) const;
  // Everyone's held chunks, sorted; *shared when a chunk is held by several.
  int GatherHeldNotes(std::vector<HeldChunkNote>* notes, bool* shared);
  // Those chunks' written values, merged at one holder (mpi_chunk_merge.cpp).
  int MergeSharedChunks(const std::vector<HeldChunkNote>& notes);
  int PlaceHeldChunks();

  // Only Open and Create make an OpenFile: this is the process that opened it.
  const pid_t opener_ = CurrentProcess();
  std::string path_;  // as the caller gave it, for messages
  // Where the file is: its directory, found once at open, and its name
  // there.  Every later use of the path goes through them.
  std::unique_ptr<EnvDirectory> directory_;
  std::string name_;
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
  bool header_changed_ = false;          // the header in memory differs from the newest on disk
  bool sync_failed_ = false;             // a sync failed: what it covered may be lost
  std::unique_ptr<ExtentStore> extent_;  // format 3 only: where the data lies
  std::unique_ptr<WriteMarks> marks_;    // with a group: what this process wrote since the commit
  std::unique_ptr<HeldChunks> held_;     // with a group: chunks encoded since the commit
  std::unique_ptr<Collective> collective_;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_OPEN_FILE_H
