// extent_codec.h - the pieces of a format-3 (extent) file, as bytes and
// back.  Nothing here does I/O; docs/format.md (part "Format 3") is the
// byte-for-byte description.
//
//   [0, 4096)        prologue (version 2, format code 3, slot size 4096)
//   [4096, 8192)     root slot 0        [8192, 12288)  root slot 1
//   [12288, end)     pages: header blobs, variables' extents, free space
//
// A root slot names the current header blob (offset, length, CRC-32C) and
// the file's allocated end.  The blob holds the schema (as a format-2
// header) followed by the storage map: per variable its extents, then the
// free ranges, each with the generation of the commit that freed it.
//
// Thread safety: pure functions.
#ifndef ZARVO_FORMAT_EXTENT_CODEC_H
#define ZARVO_FORMAT_EXTENT_CODEC_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/chunk_layout.h"
#include "format/extent_layout.h"
#include "format/layout.h"
#include "format/schema.h"

namespace zarvo {
namespace internal {

constexpr uint32_t kExtentFormatVersion = 2;
constexpr uint64_t kExtentSlotOffset[2] = {4096, 8192};
constexpr size_t kExtentSlotBytes = 64;
// Bytes [logical, logical + length) of a variable live at file offset
// `file`; bytes from `init` on were never written and read as fill.
struct Extent {
  uint64_t logical = 0;
  uint64_t file = 0;
  uint64_t length = 0;
  uint64_t init = 0;
};

struct FreeRange {
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t freed_at = 0;  // generation of the first header not referring to it
};

struct ExtentRoot {
  uint64_t generation = 0;
  uint64_t blob_offset = 0;
  uint64_t blob_length = 0;
  uint32_t blob_check = 0;
  uint64_t blob_space = 0;  // bytes of whole pages kept for the blob, from blob_offset
  uint64_t end = 0;         // allocated end: every extent, blob and free range lies below
};

struct StorageMap {
  std::vector<std::vector<Extent>> extents;  // per variable, by logical offset
  // Per variable (may be shorter than extents: the rest are contiguous);
  // a chunked variable has no extents.
  std::vector<ChunkedStorage> chunking;
  std::vector<FreeRange> free;  // by offset
};

std::vector<unsigned char> EncodeExtentSlot(const ExtentRoot& root);
// False for a slot that holds no sound root (any field out of bounds).
bool DecodeExtentSlot(const unsigned char* bytes, ExtentRoot* root);

std::vector<unsigned char> EncodeExtentBlob(const Schema& schema, const StorageMap& map,
                                            uint64_t generation);
// ZV_NOERR or ZV_ECORRUPT: the blob must hold root's generation, a schema
// and a map whose every range lies in [kExtentDataStart, root.end), none
// overlapping another or the blob itself.  The leaves of paged chunk
// indexes come from `leaves` (null: a blob naming any is refused); when
// it cannot read one, the cause is the source's to tell.
int DecodeExtentBlob(const unsigned char* bytes, size_t length, const ExtentRoot& root,
                     LeafSource* leaves, Schema* schema, StorageMap* map);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_EXTENT_CODEC_H
