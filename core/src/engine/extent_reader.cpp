/*
 * Turns the two root slots at fixed offsets into a CurrentHeader and a new ExtentStore. Each pass
 * of ReadOnce reads both slots, tries the one of higher generation first and falls back to the
 * other when its blob does not check or decode. Unsound bytes and failed I/O stay apart on the
 * way: the first leave a flag false under ZV_NOERR and let the search go on, the second ends it.
 * The outputs are set only once a root is accepted.
 */
#include "engine/extent_reader.h"

#include <zarvo.h>

#include <algorithm>
#include <vector>

#include "engine/os_error.h"
#include "format/crc32c.h"

namespace zarvo {
namespace internal {
namespace {

// Counts the first look too, so at most four more follow it.
constexpr int kTries = 5;
// As for classic headers: a blob may hold a few holes, never mostly holes,
// and a long one is checked piece by piece before it is held whole.
constexpr uint64_t kHoleAllowance = uint64_t{1} << 20;
constexpr size_t kPiece = size_t{1} << 20;

// A short read is no error here: it returns ZV_NOERR with *complete false, which callers take as
// an unsound root.
int ReadAll(EnvFile* file, uint64_t offset, void* data, size_t n, bool* complete) {
  size_t got = 0;
  int err = file->Read(offset, data, n, &got);
  if (err != 0) return IoFailure(err, "cannot read");
  *complete = got == n;
  return ZV_NOERR;
}

// sound: the blob's bytes are in the file and match the root's check value.
int CheckBlob(EnvFile* file, const ExtentRoot& root, bool* sound) {
  *sound = false;
  // Holes within the allowance pass whatever the data, so only a longer
  // blob is worth asking the filesystem about.
  if (root.blob_length > kHoleAllowance) {
    uint64_t data = 0;
    int err = file->DataBytes(root.blob_offset, root.blob_length, &data);
    if (err != 0) return IoFailure(err, "cannot find the data in");
    // The min keeps the subtraction from wrapping should more data be reported than the blob is
    // long.
    const uint64_t holes = root.blob_length - std::min(data, root.blob_length);
    // A 3 MiB blob with 1 MiB of data has 2 MiB of holes and is turned down; with 1.5 MiB of data,
    // the holes do not exceed the data and it goes on.
    if (holes > std::max(data, kHoleAllowance)) return ZV_NOERR;
  }
  // A blob of one piece or less is not read here: DecodeRoot computes its check value once it
  // holds the bytes.
  if (root.blob_length <= kPiece) {
    *sound = true;
    return ZV_NOERR;
  }
  std::vector<unsigned char> piece(kPiece);
  uint32_t crc = 0;
  // A blob of 2.5 MiB is read as 1, 1 and 0.5 MiB, with one check value carried across the pieces.
  for (uint64_t done = 0; done < root.blob_length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, root.blob_length - done));
    bool complete = false;
    int status = ReadAll(file, root.blob_offset + done, piece.data(), n, &complete);
    if (status != ZV_NOERR || !complete) return status;
    crc = Crc32cExtend(crc, piece.data(), n);
    done += n;
  }
  *sound = crc == root.blob_check;
  return ZV_NOERR;
}

// Leaves of paged chunk indexes, read from the file, or shared with the
// store a reader already holds when the blob names them at the same place
// with the same check value.
class FileLeaves : public LeafSource {
 public:
  FileLeaves(EnvFile* file, uint64_t file_size, const ExtentStore* held)
      : file_(file), budget_(file_size), held_(held) {}
  int status() const { return status_; }

  bool Read(uint64_t offset, size_t n, std::vector<unsigned char>* out) override {
    out->resize(n);
    bool complete = false;
    // The status is kept because the decoder sees only true or false: DecodeRoot asks for it
    // afterwards to tell a failed read from a bad leaf.
    status_ = ReadAll(file_, offset, out->data(), n, &complete);
    return status_ == ZV_NOERR && complete;
  }
  bool Take(uint64_t bytes) override {
    // The budget starts at the file's size and covers all leaves of one decode together. Comparing
    // before subtracting keeps it from wrapping.
    if (bytes > budget_) return false;
    budget_ -= bytes;
    return true;
  }
  std::shared_ptr<ChunkIndex::Leaf> Known(size_t var, uint32_t span, uint64_t number,
                                          const StoredLeaf& where) override {
    const ChunkedStorage* storage = held_ ? held_->ChunkingOf(static_cast<int>(var)) : nullptr;
    if (storage == nullptr || !storage->chunks.paged() || storage->chunks.span() != span)
      return nullptr;
    auto leaf = storage->chunks.leaves().find(number);
    if (leaf == storage->chunks.leaves().end() || !(leaf->second->stored == where)) return nullptr;
    // The pointer is shared, so the leaf outlives the held store if that one is dropped.
    return leaf->second;
  }

 private:
  EnvFile* file_;
  uint64_t budget_;
  const ExtentStore* held_;
  int status_ = ZV_NOERR;
};

static_assert(kExtentSlotOffset[1] + kExtentSlotBytes <= kHeadReadAhead,
              "the read at the start of the file brings both root slots");

// ahead: the bytes read at open, or null for reading afresh.
int ReadRoot(EnvFile* file, uint64_t file_size, const HeaderReadAhead* ahead, int slot,
             ExtentRoot* root, bool* found) {
  *found = false;
  const uint64_t at = kExtentSlotOffset[slot];
  if (file_size < at + kExtentSlotBytes) return ZV_NOERR;
  unsigned char read[kExtentSlotBytes];
  const unsigned char* bytes = ahead ? ahead->Find(at, kExtentSlotBytes) : nullptr;
  if (bytes == nullptr) {
    bool complete = false;
    int status = ReadAll(file, at, read, sizeof read, &complete);
    if (status != ZV_NOERR || !complete) return status;
    bytes = read;
  }
  *found = DecodeExtentSlot(bytes, root) && root->blob_length <= file_size &&
           root->blob_offset <= file_size - root->blob_length;
  // The length is compared before it is subtracted, so the bound on the offset cannot wrap: in a
  // file of 10000 bytes, a blob of 4000 may begin at 6000 at the latest.
  return ZV_NOERR;
}

int DecodeRoot(EnvFile* file, uint64_t file_size, const HeaderReadAhead* ahead,
               const ExtentStore* held, const ExtentRoot& root, Schema* schema, StorageMap* map,
               bool* found) {
  *found = false;
  const unsigned char* data = ahead ? ahead->Find(root.blob_offset, root.blob_length) : nullptr;
  std::vector<unsigned char> blob;
  if (data == nullptr) {
    // Checked before the resize, so that a root naming a long run of holes does not cost memory of
    // that length.
    bool sound = false;
    int status = CheckBlob(file, root, &sound);
    if (status != ZV_NOERR || !sound) return status;
    blob.resize(static_cast<size_t>(root.blob_length));
    bool complete = false;
    status = ReadAll(file, root.blob_offset, blob.data(), blob.size(), &complete);
    if (status != ZV_NOERR || !complete) return status;
    data = blob.data();
  }
  const size_t length = static_cast<size_t>(root.blob_length);
  // Needed even after CheckBlob, which read the file separately: a writer may have reused the
  // pages in between.
  if (Crc32c(data, length) != root.blob_check) return ZV_NOERR;
  FileLeaves leaves(file, file_size, held);
  *found = DecodeExtentBlob(data, length, root, &leaves, schema, map) == ZV_NOERR;
  return *found ? ZV_NOERR : leaves.status();
}

int ReadOnce(EnvFile* file, uint64_t file_size, const HeaderReadAhead* ahead,
             const ExtentStore* held, CurrentHeader* header, std::unique_ptr<ExtentStore>* store) {
  ExtentRoot roots[2];
  bool found[2] = {false, false};
  for (int slot = 0; slot < 2; ++slot) {
    int status = ReadRoot(file, file_size, ahead, slot, &roots[slot], &found[slot]);
    if (status != ZV_NOERR) return status;
  }
  // Generations 7 and 8 in slots 0 and 1 give 1; a tie gives 0. With neither found it is 0 as
  // well, and the loop skips both.
  const int newer = found[1] && (!found[0] || roots[1].generation > roots[0].generation) ? 1 : 0;
  for (int slot : {newer, 1 - newer}) {
    if (!found[slot]) continue;
    Schema schema;
    StorageMap map;
    bool sound = false;
    int status = DecodeRoot(file, file_size, ahead, held, roots[slot], &schema, &map, &sound);
    if (status != ZV_NOERR) return status;
    if (!sound) continue;
    CurrentHeader h;
    if (ComputeExtentLayout(schema, &h.layout) != ZV_NOERR) continue;
    h.schema = std::move(schema);
    h.generation = roots[slot].generation;
    h.slot = slot;
    store->reset(new ExtentStore(std::move(map), roots[slot]));
    (*store)->SlotWritten(slot, roots[slot].generation);
    // The other root counts even if its blob was never looked at: Reusable takes the lower
    // generation of the two slots, so space that root may still name is not handed out.
    const int other = 1 - slot;
    if (found[other]) (*store)->SlotWritten(other, roots[other].generation);
    *header = std::move(h);
    return ZV_NOERR;
  }
  return ZV_ECORRUPT;
}

}  // namespace

int ReadExtentHeader(EnvFile* file, uint64_t file_size, const HeaderReadAhead& ahead,
                     const ExtentStore* held, CurrentHeader* header,
                     std::unique_ptr<ExtentStore>* store) {
  int status = ReadOnce(file, file_size, &ahead, held, header, store);
  // A writer may have moved on since: the bytes read ahead are stale then.
  for (int i = 1; i < kTries && status == ZV_ECORRUPT; ++i) {
    // The size is taken anew, since a blob written past the old end would fail the bounds in
    // ReadRoot.
    int err = file->Size(&file_size);
    if (err != 0) return IoFailure(err, "cannot stat");
    status = ReadOnce(file, file_size, nullptr, held, header, store);
  }
  return status;
}

}  // namespace internal
}  // namespace zarvo
