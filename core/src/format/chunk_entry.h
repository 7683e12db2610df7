// chunk_entry.h - one entry of a chunk index, as bytes and checked, shared
// by the inline index of the blob and the index's leaves.
//
// Thread safety: pure functions.
#ifndef ZARVO_FORMAT_CHUNK_ENTRY_H
#define ZARVO_FORMAT_CHUNK_ENTRY_H

#include <cstdint>
#include <vector>

#include "format/chunk_layout.h"
#include "format/little_endian.h"

namespace zarvo {
namespace internal {

// Whether [file, file + space) is whole pages of the data area below end.
bool PagesBelow(uint64_t file, uint64_t space, uint64_t end);
void PutEntry(ByteWriter* out, uint64_t number, const StoredChunk& c);
// An entry checked against the grid (below `total`, above `previous` when
// `first` is false) and the allocated end; its pages go to *used.
bool EntryFits(const ChunkGrid& grid, uint64_t total, uint64_t end, bool first, uint64_t previous,
               uint64_t number, const StoredChunk& c, std::vector<uint64_t>* used);
// Reads one entry and checks it as EntryFits does.
bool TakeEntry(ByteReader& in, const ChunkGrid& grid, uint64_t total, uint64_t end, bool first,
               uint64_t previous, uint64_t* number, StoredChunk* c, std::vector<uint64_t>* used);
// Reads a leaf list (span, count, places) and the leaves it names (see
// DecodeChunkedStorage) into *index.
bool DecodeLeaves(ByteReader& in, size_t var, const ChunkGrid& grid, uint64_t end,
                  LeafSource* source, ChunkIndex* index, std::vector<uint64_t>* used);
// Writes a paged index's leaf list.
void EncodeLeafList(const ChunkIndex& index, ByteWriter* out);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_CHUNK_ENTRY_H
