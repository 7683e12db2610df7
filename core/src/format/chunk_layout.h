// chunk_layout.h - the chunked storage kind of the extent format: a
// variable's values cut into chunks of fixed lengths, each stored (framed,
// possibly compressed) in pages of its own, found through the variable's
// chunk index in the header blob.  docs/format.md (7.3, 8) gives the bytes.
//
// A chunk holds the full product of the chunk lengths, also at the
// variable's fixed edges: values outside the variable's shape read as fill
// and compress to almost nothing.  Along the record dimension a chunk keeps
// only its records below the number of records (at least one): the last,
// partly filled chunk of a growing variable then costs what it holds, not a
// whole chunk, and the records it lacks read as fill.  Chunks are numbered
// row-major over the chunk grid; along the record dimension the grid is
// unbounded, which is why that dimension is outermost in the number.
//
// Thread safety: plain values and pure functions.
#ifndef ZARVO_FORMAT_CHUNK_LAYOUT_H
#define ZARVO_FORMAT_CHUNK_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "format/chunk_index.h"
#include "format/little_endian.h"
#include "format/schema.h"

namespace zarvo {
namespace internal {

constexpr uint32_t kStorageChunked = 1;       // the index inline in the blob
constexpr uint32_t kStorageChunkedPaged = 2;  // the index in leaves of their own
constexpr size_t kChunkIndexEntryBytes = 24;

// A variable's layout in a format-3 file; contiguous while `lengths` is empty.
struct ChunkedStorage {
  std::vector<uint64_t> lengths;  // one per dimension, each >= 1
  int codec = 0;                  // 0 none, 1 zstd, 2 lz4, 3 deflate
  int level = 0;                  // a level in effect for the codec
  int shuffle = 0;
  ChunkIndex chunks;
  bool chunked() const { return !lengths.empty(); }
};

// The chunk grid of a variable: shape[0] of a record variable is the number
// of records.
struct ChunkGrid {
  size_t ndims = 0;
  bool is_record = false;
  uint64_t element = 0;
  std::vector<uint64_t> lengths, shape, counts;  // counts: chunks per dimension
  uint64_t chunk_values = 0;
  uint64_t chunk_bytes = 0;
  uint64_t Number(const uint64_t* coords) const;
  void Corner(uint64_t number, uint64_t* corner) const;  // the chunk's first value's index
  uint64_t Total() const;                                // chunks in the grid as it is now
  // The bytes of chunk `number` worth storing when the variable has
  // `records` records: all of them, or for a record variable those of its
  // first min(records past its corner, lengths[0]) records, at least one.
  uint64_t StoredBytes(uint64_t number, uint64_t records) const;
  // Whether a stored chunk may decode to d bytes: chunk_bytes, or for a
  // record variable any whole number of the chunk's records from one on.
  bool AdmitsDecoded(uint64_t d) const;
};

// The lengths of the chunks a variable of a format-3 file gets when none
// are asked for: empty (contiguous) for a fixed variable; for a record
// variable as many whole records as fill kDefaultChunkBytes, at least one,
// and every other dimension whole.  Empty too for a record too large for
// one chunk.
constexpr uint64_t kDefaultChunkBytes = uint64_t{1} << 20;
std::vector<uint64_t> DefaultChunkLengths(const Schema& schema, const Variable& var);

// ZV_NOERR, or ZV_EINVAL for lengths of the wrong count, a length of 0, or a
// chunk above kMaxChunkBytes.
int CheckChunkLengths(const Schema& schema, const Variable& var,
                      const std::vector<uint64_t>& lengths);
ChunkGrid MakeChunkGrid(const Schema& schema, const Variable& var,
                        const std::vector<uint64_t>& lengths);

// Reads the leaves of a paged index while a blob is decoded.  Read gives
// the n bytes at offset, or false (with the cause kept by the source) when
// the file does not hold them or cannot be read; Take(bytes) admits the
// pages of one more leaf, false once the leaves together would need more
// than the file holds.  Known gives the leaf of that span, number and place that
// the caller already holds (checked when it was read), or null.
class LeafSource {
 public:
  virtual ~LeafSource() = default;
  virtual bool Read(uint64_t offset, size_t n, std::vector<unsigned char>* out) = 0;
  virtual bool Take(uint64_t bytes) = 0;
  virtual std::shared_ptr<ChunkIndex::Leaf> Known(size_t var, uint32_t span, uint64_t number,
                                                  const StoredLeaf& where) = 0;
};

// The storage kind the index is stored as (kStorageChunked or
// kStorageChunkedPaged), then what follows it: the lengths, the codec and
// the inline entries, or the leaves' places.  Leaves out entries past the
// grid as the schema gives it (see the .cpp); a paged index names the
// leaves as StoredLeaf says, so they must have been placed first.
void EncodeChunkedStorage(const ChunkedStorage& storage, const Schema& schema, const Variable& var,
                          ByteWriter* out);
// Reads what follows storage kind `kind`; every entry must name pages in
// [12288, end) (appended to *used as offset, length pairs, leaves' pages
// too) and a chunk of the grid as the schema gives it.  leaves may be null
// for a blob that names none.
bool DecodeChunkedStorage(ByteReader& in, uint32_t kind, const Schema& schema, size_t var,
                          uint64_t end, LeafSource* leaves, ChunkedStorage* out,
                          std::vector<uint64_t>* used);

// The bytes of leaf `number` of an index: its entries below limit.  Empty
// when it has none.
std::vector<unsigned char> EncodeChunkLeaf(uint64_t number, const ChunkIndex::Leaf& leaf,
                                           uint64_t limit);
// Pages a leaf of `count` entries takes.
uint64_t ChunkLeafSpace(uint32_t count);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_CHUNK_LAYOUT_H
