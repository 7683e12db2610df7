// chunk_encodes.h - chunks of a writer on their way out: taken from the
// chunk buffers once their puts are done, encoded on the codec pool while
// the caller goes on with the next puts, and placed in the file by the
// caller, oldest first.  Until it is placed, a chunk's decoded bytes here
// are newer than what the file's index names: gets and puts look here
// after the chunk buffers.
//
// Thread safety: one thread calls Start, WaitOldest and TakeOldest; Find and
// the other const calls may run on several threads at once while no thread
// calls those.  The tasks only read an entry's raw bytes and write its
// stored bytes, which nothing else touches until the entry is placed.
#ifndef ZARVO_ENGINE_CHUNK_ENCODES_H
#define ZARVO_ENGINE_CHUNK_ENCODES_H

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "codec/chunk_frame.h"
#include "engine/chunk_buffers.h"
#include "engine/codec_pool.h"

namespace zarvo {
namespace internal {

class ChunkEncodes {
 public:
  struct Entry {
    ChunkBuffers::Key key;
    std::vector<unsigned char> raw;
    std::unique_ptr<unsigned char[]> stored;  // StoredChunkBound bytes
    size_t stored_bytes = 0;
    int status = 0;
    std::unique_ptr<CodecTask> task;
  };

  ChunkEncodes() = default;
  ~ChunkEncodes();  // waits for every task
  ChunkEncodes(const ChunkEncodes&) = delete;
  ChunkEncodes& operator=(const ChunkEncodes&) = delete;

  // Starts encoding the first `bytes` of *raw, the decoded bytes of chunk
  // key (all of them, or a record chunk's records that are worth storing),
  // taking *raw.  ZV_NOERR, or ZV_ENOMEM with *raw left to the caller.
  int Start(const ChunkBuffers::Key& key, const ChunkEncoding& encoding, size_t bytes,
            std::vector<unsigned char>* raw);
  size_t size() const { return entries_.size(); }
  // Waits for the oldest chunk's encoding (running queued tasks meanwhile)
  // and hands it over; null when none is in flight.
  std::unique_ptr<Entry> TakeOldest();
  // The newest decoded bytes of chunk key in flight, or null.
  const std::vector<unsigned char>* Find(const ChunkBuffers::Key& key) const;

 private:
  std::deque<std::unique_ptr<Entry>> entries_;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENGINE_CHUNK_ENCODES_H
