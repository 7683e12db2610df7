// chunk_leaves.hpp - a chunk index kept in leaves of its own pages (storage
// kind 2, docs/format.md 7.7), read and checked leaf by leaf.
//
// Concept.  The blob holds the span (chunk numbers per leaf) and a list of
// leaves: each one's number, place, entry count and CRC-32C.  Leaf k holds
// the entries of chunks k * span .. k * span + span - 1 that are stored.
// Every field comes from the file: the list is bounded by the bytes left in
// the blob, each leaf must lie on pages below the allocated end and inside
// the file before it is read (at most 16 + 24 * 2048 bytes), and all leaves
// together may take no more bytes than the file holds, so that what is held
// stays bounded by the file's real size.  A leaf is damage unless its
// CRC-32C is the one the blob names, its magic, count and number are the
// blob's, and every entry obeys the rules of an inline entry with its
// number in the leaf's range.  A fault names the variable, the leaf and
// its bytes.
//
// Thread safety: plain functions on caller-owned data; reads with pread.
#ifndef ZVDUMP_CHUNK_LEAVES_HPP
#define ZVDUMP_CHUNK_LEAVES_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "chunk_index.hpp"
#include "file_reader.hpp"
#include "storage_map.hpp"

namespace zvdump {

// `in` stands at the span of the variable named `who` ("variable 'V'"),
// whose grid holds `chunks_in_grid` chunks; `storage` already holds its
// shape and codec.  The leaves are read from `bounds.fd`; their pages are
// taken from `leaf_budget`.  On success `storage` holds every entry of
// every leaf, in chunk number order.  false with `fault` otherwise.
bool read_chunk_leaves(FileReader& in, const std::string& who, uint64_t chunks_in_grid,
                       const MapBounds& bounds, uint64_t& leaf_budget, VarStorage& storage,
                       std::vector<PageClaim>& claims, std::string& fault);

}  // namespace zvdump

#endif  // ZVDUMP_CHUNK_LEAVES_HPP
