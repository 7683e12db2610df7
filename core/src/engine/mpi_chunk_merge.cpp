// Chunks that several processes of a group wrote parts of since the last
// commit.  Each holder's frame is the chunk as the last commit left it (the
// stored chunk, or fill) with that holder's own puts on top; which values it
// wrote itself it noted (mpi_written_runs.h).  So the lowest holder, the
// owner, takes its own frame and copies over it, in rank order, the values
// every other holder wrote: where two wrote the same value the higher rank's
// is kept, as when a single writer makes the puts in rank order.  The owner
// encodes the result and holds the chunk alone from then on, so that the
// placement step goes on as for any chunk one process wrote.
//
// Every step is agreed: until all agree that every chunk is merged, nothing
// held changes, and a failed merge leaves each process's frames as they
// were, to be merged again by a later commit.  The chunks go in batches of
// bounded size, so that the values in flight stay a few chunks' worth.
#include <zarvo.h>

#include <map>

#include "engine/codec_pool.h"
#include "engine/collective.h"
#include "engine/extent_store.h"
#include "engine/mpi_chunks.h"
#include "engine/open_file.h"
#include "format/chunk_layout.h"

namespace zarvo {
namespace internal {
namespace {

// About this many decoded bytes move in one exchange (at least one chunk).
constexpr uint64_t kMergeBatchBytes = uint64_t{64} << 20;

// A chunk several processes hold: notes[first, first + holders), sorted by
// rank, so that the owner is notes[first].
struct SharedChunk {
  size_t first;
  size_t holders;
};

// A chunk merged here, held once every chunk of the commit is merged.
struct MergedChunk {
  HeldChunks::Key key;
  std::vector<unsigned char> stored;
  WrittenRuns others;  // what the other holders wrote of it
};

}  // namespace

int OpenFile::MergeSharedChunks(const std::vector<HeldChunkNote>& notes) {
  const uint64_t me = static_cast<uint64_t>(collective_->rank());
  const size_t ranks = static_cast<size_t>(collective_->size());
  std::vector<SharedChunk> shared;
  for (size_t i = 0; i < notes.size();) {
    size_t end = i + 1;
    while (end < notes.size() && notes[end].var == notes[i].var &&
           notes[end].number == notes[i].number)
      ++end;
    if (end - i > 1) shared.push_back(SharedChunk{i, end - i});
    i = end;
  }
  // Made before the codec threads look them up.
  std::map<uint64_t, ChunkGrid> grids;  // by variable
  for (const SharedChunk& c : shared) {
    const uint64_t var = notes[c.first].var;
    if (grids.count(var) == 0)
      grids[var] = MakeChunkGrid(schema_, schema_.vars[static_cast<size_t>(var)],
                                 extent_->ChunkingOf(static_cast<int>(var))->lengths);
  }
  auto grid_of = [&](uint64_t var) -> const ChunkGrid& { return grids.find(var)->second; };
  auto holds = [&](const SharedChunk& c) {
    for (size_t i = c.first; i < c.first + c.holders; ++i)
      if (notes[i].owner == me) return true;
    return false;
  };

  std::vector<MergedChunk> merged;
  for (size_t batch = 0; batch < shared.size();) {
    // The same batches everywhere: they follow from the list alone.
    size_t end = batch;
    uint64_t bytes = 0;
    while (end < shared.size() && (end == batch || bytes < kMergeBatchBytes)) {
      const SharedChunk& c = shared[end++];
      bytes += (c.holders - 1) * grid_of(notes[c.first].var).chunk_bytes;
    }
    // The other holders' shares, each to its chunk's owner, in list order.
    std::vector<const SharedChunk*> sending, owning;
    for (size_t i = batch; i < end; ++i) {
      if (notes[shared[i].first].owner == me)
        owning.push_back(&shared[i]);
      else if (holds(shared[i]))
        sending.push_back(&shared[i]);
    }
    std::vector<std::vector<unsigned char>> decoded(sending.size());
    int status = ParallelFor(sending.size(), [&](size_t i) {
      const HeldChunkNote& n = notes[sending[i]->first];
      const HeldChunks::Key key{static_cast<int>(n.var), n.number};
      return DecodeHeldFrame(key.first, held_->Bytes(key), grid_of(n.var), &decoded[i]);
    });
    std::vector<std::vector<unsigned char>> to(ranks), from;
    for (size_t i = 0; status == ZV_NOERR && i < sending.size(); ++i) {
      const HeldChunkNote& n = notes[sending[i]->first];
      AppendShare(held_->Written({static_cast<int>(n.var), n.number}), decoded[i].data(),
                  static_cast<size_t>(grid_of(n.var).element), &to[static_cast<size_t>(n.owner)]);
      decoded[i] = {};
    }
    if ((status = collective_->AgreeStatus(status)) != ZV_NOERR) return status;
    if ((status = collective_->Exchange(to, &from)) != ZV_NOERR) return status;
    to.clear();

    // Each sender's shares come in list order: read them all before merging.
    std::vector<size_t> at(ranks, 0);
    std::vector<std::vector<ChunkShare>> shares(owning.size());
    for (size_t i = 0; i < owning.size() && status == ZV_NOERR; ++i) {
      const SharedChunk& c = *owning[i];
      const ChunkGrid& grid = grid_of(notes[c.first].var);
      for (size_t h = c.first + 1; h < c.first + c.holders && status == ZV_NOERR; ++h) {
        const size_t sender = static_cast<size_t>(notes[h].owner);
        shares[i].emplace_back();
        if (!ReadShare(from[sender], &at[sender], grid.chunk_values,
                       static_cast<size_t>(grid.element), &shares[i].back()))
          status = ZV_EMPIDIFF;
      }
    }
    for (size_t r = 0; r < ranks && status == ZV_NOERR; ++r)
      if (at[r] != from[r].size()) status = ZV_EMPIDIFF;
    const size_t first_merged = merged.size();
    merged.resize(first_merged + (status == ZV_NOERR ? owning.size() : 0));
    if (status == ZV_NOERR)
      status = ParallelFor(owning.size(), [&](size_t i) {
        const HeldChunkNote& n = notes[owning[i]->first];
        MergedChunk& m = merged[first_merged + i];
        m.key = HeldChunks::Key{static_cast<int>(n.var), n.number};
        const ChunkGrid& grid = grid_of(n.var);
        std::vector<unsigned char> raw;
        int s = DecodeHeldFrame(m.key.first, held_->Bytes(m.key), grid, &raw);
        for (const ChunkShare& share : shares[i]) {
          ApplyShare(share, static_cast<size_t>(grid.element), raw.data());
          m.others.Add(share.runs);
        }
        return s != ZV_NOERR ? s : EncodeChunkOf(m.key.first, m.key.second, raw, &m.stored);
      });
    if ((status = collective_->AgreeStatus(status)) != ZV_NOERR) return status;
    batch = end;
  }

  // Agreed everywhere: now each chunk changes hands.
  for (MergedChunk& m : merged) held_->Absorb(m.key, std::move(m.stored), m.others);
  for (const SharedChunk& c : shared) {
    const HeldChunkNote& owner = notes[c.first];
    if (owner.owner != me && holds(c)) held_->Drop({static_cast<int>(owner.var), owner.number});
  }
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
