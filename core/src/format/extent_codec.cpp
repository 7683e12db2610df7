// Root slots and header blobs of the extent format.  Decoding trusts
// nothing: every count is weighed against the bytes left before anything is
// allocated for it, and every range must lie inside the allocated end
// without overlapping another.
#include "format/extent_codec.h"

#include <zarvo.h>

#include <algorithm>

#include "format/crc32c.h"
#include "format/header_codec.h"
#include "format/little_endian.h"

namespace zarvo {
namespace internal {
namespace {

const unsigned char kRootMagic[4] = {0x5A, 0x56, 0x58, 0x52};  // "ZVXR"
const unsigned char kMapMagic[4] = {0x5A, 0x56, 0x58, 0x4D};   // "ZVXM"
constexpr uint32_t kStorageExtents = 0;

bool Aligned(uint64_t v) { return v % kExtentPage == 0; }

// [offset, offset + length) is a non-empty run of whole pages inside the
// data area below end.
bool PagesWithin(uint64_t offset, uint64_t length, uint64_t end) {
  // offset <= end is tested before end - offset is formed, so the subtraction cannot wrap, and no
  // offset + length is computed that could overflow.
  return Aligned(offset) && Aligned(length) && length > 0 && offset >= kExtentDataStart &&
         offset <= end && length <= end - offset;
}

struct Range {
  uint64_t offset, length;
};

// Sorts the caller's vector in place. Once it is ordered by offset, comparing neighbours is
// enough, and ranges that only touch pass: 4096 bytes at 12288 may be followed by a range at
// 16384.
bool Disjoint(std::vector<Range>* ranges) {
  // The ranges come as long ascending runs (chunks in number order are
  // mostly in file order), on which a merge sort stays linear-ish while
  // the introsort fell back to heapsort: 2.7x faster at 300,000 chunks.
  std::stable_sort(ranges->begin(), ranges->end(),
                   [](const Range& a, const Range& b) { return a.offset < b.offset; });
  for (size_t i = 1; i < ranges->size(); ++i)
    if ((*ranges)[i - 1].offset + (*ranges)[i - 1].length > (*ranges)[i].offset) return false;
  return true;
}

bool DecodeExtents(ByteReader& in, bool is_record, uint64_t size, uint64_t end,
                   std::vector<Extent>* out, std::vector<Range>* used) {
  uint32_t n;
  // An extent takes four 8-byte fields, 32 bytes. Dividing the bytes left bounds n before the
  // reserve without a product that could overflow.
  if (!in.Uint32(&n) || n > in.left() / 32) return false;
  out->reserve(n);
  // A record variable may own pages past its present records, so only the format's limit applies.
  // A fixed variable's extent must start inside its size but may end past it, because lengths are
  // whole pages: a variable of 100 bytes still takes 4096.
  const uint64_t logical_limit = is_record ? kLargeLimit : size;
  for (uint32_t i = 0; i < n; ++i) {
    Extent e;
    if (!in.Uint(8, &e.logical) || !in.Uint(8, &e.file) || !in.Uint(8, &e.length) ||
        !in.Uint(8, &e.init))
      return false;
    if (!PagesWithin(e.file, e.length, end) || e.init > e.length || !Aligned(e.logical) ||
        e.logical >= logical_limit || e.length > kLargeLimit - e.logical)
      return false;
    // Extents must ascend by logical offset without overlap, though gaps are allowed. After one
    // covering 0 to 8192, the next may start at 8192 or later.
    if (!out->empty() && out->back().logical + out->back().length > e.logical) return false;
    out->push_back(e);
    // Logical order says nothing about file order, so overlap in the file is left to Disjoint,
    // once the ranges of the whole blob are known.
    used->push_back(Range{e.file, e.length});
  }
  return true;
}

}  // namespace

// The magic takes bytes 0 to 3 and the checksum bytes 4 to 7, with the fields from byte 8. Bytes
// no field fills stay zero and are covered by the checksum too.
std::vector<unsigned char> EncodeExtentSlot(const ExtentRoot& root) {
  std::vector<unsigned char> out(kExtentSlotBytes, 0);
  std::copy(kRootMagic, kRootMagic + 4, out.begin());
  PutLe(out.data() + 8, root.generation, 8);
  PutLe(out.data() + 16, root.blob_offset, 8);
  PutLe(out.data() + 24, root.blob_length, 8);
  PutLe(out.data() + 32, root.blob_check, 4);
  PutLe(out.data() + 40, root.end, 8);
  PutLe(out.data() + 48, root.blob_space, 8);
  // Must come after the other fields are written, since it sums everything from byte 8 to the end
  // of the slot.
  PutLe(out.data() + 4, Crc32c(out.data() + 8, kExtentSlotBytes - 8), 4);
  return out;
}

// bytes must hold kExtentSlotBytes. *root is assigned only once every test has passed, so a
// refused slot leaves it as it was.
bool DecodeExtentSlot(const unsigned char* bytes, ExtentRoot* root) {
  if (!std::equal(kRootMagic, kRootMagic + 4, bytes)) return false;
  if (GetLe(bytes + 4, 4) != Crc32c(bytes + 8, kExtentSlotBytes - 8)) return false;
  ExtentRoot r;
  r.generation = GetLe(bytes + 8, 8);
  r.blob_offset = GetLe(bytes + 16, 8);
  r.blob_length = GetLe(bytes + 24, 8);
  r.blob_check = static_cast<uint32_t>(GetLe(bytes + 32, 4));
  r.end = GetLe(bytes + 40, 8);
  r.blob_space = GetLe(bytes + 48, 8);
  if (r.generation == 0 || r.generation >= kGenerationLimit) return false;
  // end is checked first because the blob's pages are then measured against it.
  if (r.end > kLargeLimit || !Aligned(r.end)) return false;
  // blob_space is the whole pages set aside and blob_length the bytes used in them: 5000 bytes may
  // sit in 8192. Only the space has to be page-aligned.
  if (r.blob_length < kSlotPreambleSize || r.blob_space < r.blob_length ||
      !PagesWithin(r.blob_offset, r.blob_space, r.end))
    return false;
  *root = r;
  return true;
}

// The storage map is appended to the encoded header in the same vector. Variables are written in
// schema order without a name or number, so DecodeExtentBlob matches them by position alone.
std::vector<unsigned char> EncodeExtentBlob(const Schema& schema, const StorageMap& map,
                                            uint64_t generation) {
  std::vector<unsigned char> out = EncodeHeader(schema, generation);
  ByteWriter w(&out);
  w.Bytes(kMapMagic, 4);
  w.Uint(map.extents.size(), 4);
  for (size_t v = 0; v < map.extents.size(); ++v) {
    const std::vector<Extent>& list = map.extents[v];
    // chunking may be shorter than extents; a variable beyond its end, or one without chunk
    // lengths, is written as an extent list.
    if (v < map.chunking.size() && map.chunking[v].chunked()) {
      EncodeChunkedStorage(map.chunking[v], schema, schema.vars[v], &w);
      continue;
    }
    w.Uint(kStorageExtents, 4);
    w.Uint(list.size(), 4);
    for (const Extent& e : list) {
      w.Uint(e.logical, 8);
      w.Uint(e.file, 8);
      w.Uint(e.length, 8);
      w.Uint(e.init, 8);
    }
  }
  w.Uint(map.free.size(), 4);
  for (const FreeRange& f : map.free) {
    w.Uint(f.offset, 8);
    w.Uint(f.length, 8);
    w.Uint(f.freed_at, 8);
  }
  return out;
}

// Decodes the header first, because the map's checks need the schema and layout it yields. *schema
// and *map are assigned only at the end, so any failure leaves both unchanged.
int DecodeExtentBlob(const unsigned char* bytes, size_t length, const ExtentRoot& root,
                     LeafSource* leaves, Schema* schema, StorageMap* map) {
  if (length < kSlotPreambleSize || length != root.blob_length) return ZV_ECORRUPT;
  const uint64_t header_length = GetLe(bytes + 8, 8);
  if (header_length < kSlotPreambleSize || header_length > length) return ZV_ECORRUPT;
  Schema s;
  uint64_t generation = 0;
  // The header carries its own generation, which must equal the root's: a well-formed header from
  // another generation is refused.
  if (DecodeHeader(bytes, static_cast<size_t>(header_length), kFormatExtent, &s, &generation) !=
          ZV_NOERR ||
      generation != root.generation)
    return ZV_ECORRUPT;
  Layout layout;
  if (ComputeExtentLayout(s, &layout) != ZV_NOERR || s.numrecs > layout.max_records)
    return ZV_ECORRUPT;
  ByteReader in(bytes + header_length, length - static_cast<size_t>(header_length));
  const unsigned char* magic = in.Take(4);
  uint32_t nvars = 0;
  // The count must match the schema's, which lets v index the schema's variables and the map's
  // vectors below.
  if (!magic || !std::equal(kMapMagic, kMapMagic + 4, magic) || !in.Uint32(&nvars) ||
      nvars != s.vars.size())
    return ZV_ECORRUPT;
  StorageMap m;
  // Starting with the blob's own pages makes Disjoint refuse any extent, chunk, leaf or free range
  // that lies over the blob.
  std::vector<Range> used{Range{root.blob_offset, root.blob_space}};
  m.extents.resize(nvars);
  m.chunking.resize(nvars);
  std::vector<uint64_t> chunk_pages;
  for (uint32_t v = 0; v < nvars; ++v) {
    uint32_t kind = 0;
    if (!in.Uint32(&kind)) return ZV_ECORRUPT;
    // Each decoder must leave the reader just past its variable's record, where the next kind is
    // read. An unknown kind makes sound false.
    const bool sound = kind == kStorageExtents
                           ? DecodeExtents(in, layout.vars[v].is_record, layout.vars[v].size,
                                           root.end, &m.extents[v], &used)
                           : (kind == kStorageChunked || kind == kStorageChunkedPaged) &&
                                 DecodeChunkedStorage(in, kind, s, v, root.end, leaves,
                                                      &m.chunking[v], &chunk_pages);
    if (!sound) return ZV_ECORRUPT;
  }
  // DecodeChunkedStorage reports pages as a flat list of offset, length pairs, rejoined here so
  // that chunks and leaves are weighed with everything else.
  for (size_t i = 0; i + 1 < chunk_pages.size(); i += 2)
    used.push_back(Range{chunk_pages[i], chunk_pages[i + 1]});
  uint32_t nfree = 0;
  if (!in.Uint32(&nfree) || nfree > in.left() / 24) return ZV_ECORRUPT;
  m.free.reserve(nfree);
  for (uint32_t i = 0; i < nfree; ++i) {
    FreeRange f;
    // Free ranges must ascend strictly by offset. This compares starts only; an overlap between
    // them is found by Disjoint. freed_at may equal the root's generation but not exceed it.
    if (!in.Uint(8, &f.offset) || !in.Uint(8, &f.length) || !in.Uint(8, &f.freed_at) ||
        !PagesWithin(f.offset, f.length, root.end) || f.freed_at > root.generation ||
        (!m.free.empty() && m.free.back().offset >= f.offset))
      return ZV_ECORRUPT;
    m.free.push_back(f);
    used.push_back(Range{f.offset, f.length});
  }
  // Leftover bytes mean the counts did not describe the blob. Disjoint runs last because it needs
  // the ranges of all variables and the free list together.
  if (in.left() != 0 || !Disjoint(&used)) return ZV_ECORRUPT;
  *schema = std::move(s);
  *map = std::move(m);
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
