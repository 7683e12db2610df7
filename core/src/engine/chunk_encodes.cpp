/*
 * Runs each chunk's encoding as a task over a heap entry that owns its input and output, and
 * queues the entries in start order until they are taken.
 */
#include "engine/chunk_encodes.h"

#include <zarvo.h>

#include <new>

namespace zarvo {
namespace internal {
namespace {

ChunkScratch& EncoderScratch() {
  thread_local ChunkScratch scratch;
  return scratch;
}

}  // namespace

// Tasks write through plain pointers into the entries, so none may be freed while its task runs.
ChunkEncodes::~ChunkEncodes() {
  for (auto& e : entries_) e->task->Wait();
}

int ChunkEncodes::Start(const ChunkBuffers::Key& key, const ChunkEncoding& encoding, size_t bytes,
                        std::vector<unsigned char>* raw) {
  auto entry = std::unique_ptr<Entry>(new (std::nothrow) Entry);
  if (!entry) return ZV_ENOMEM;
  entry->key = key;
  bytes = std::min(bytes, raw->size());
  const size_t bound = StoredChunkBound(encoding, bytes);
  // Left uninitialised: only the pages the frame fills become resident.
  entry->stored.reset(new (std::nothrow) unsigned char[bound]);
  if (!entry->stored) return ZV_ENOMEM;
  // Taken only after both allocations, so that a ZV_ENOMEM return leaves the caller its bytes.
  entry->raw = std::move(*raw);
  // Moving the unique_ptr into the deque leaves the Entry in place, so this pointer stays good.
  Entry* e = entry.get();
  entry->task = std::make_unique<CodecTask>([e, encoding, bytes, bound] {
    e->status = EncodeChunk(encoding, e->raw.data(), bytes, e->stored.get(), bound,
                            &e->stored_bytes, &EncoderScratch());
    TrimChunkScratch(&EncoderScratch());
    return e->status;
  });
  entries_.push_back(std::move(entry));
  return ZV_NOERR;
}

std::unique_ptr<ChunkEncodes::Entry> ChunkEncodes::TakeOldest() {
  if (entries_.empty()) return nullptr;
  std::unique_ptr<Entry> e = std::move(entries_.front());
  entries_.pop_front();
  // The task sets status and stored_bytes, so neither is final before this returns.
  e->task->Wait();
  return e;
}

const std::vector<unsigned char>* ChunkEncodes::Find(const ChunkBuffers::Key& key) const {
  // The newest first: a chunk may be in flight twice when puts came back
  // to it.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if ((*it)->key == key) return &(*it)->raw;
  return nullptr;
}

}  // namespace internal
}  // namespace zarvo
