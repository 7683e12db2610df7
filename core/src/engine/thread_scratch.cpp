#include "engine/thread_scratch.h"

#include <pthread.h>
#include <sys/mman.h>

#include <new>

namespace zarvo {
namespace internal {
namespace {

struct Scratch {
  unsigned char* data = nullptr;
  size_t capacity = 0;
};

constexpr size_t kPage = 4096;

// Whole pages from the kernel, mapped in as they are handed out: populating
// them in the one call costs a fraction of a page fault each, and a fresh
// process's first covering read would take one fault per page otherwise.
unsigned char* MapPages(size_t bytes) {
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
  flags |= MAP_POPULATE;
#endif
  void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  unsigned char* data = static_cast<unsigned char*>(at);
#ifndef MAP_POPULATE
  for (size_t page = 0; page < bytes; page += kPage) data[page] = 0;
#endif
  return data;
}

void Unmap(Scratch* scratch) {
  if (scratch->data != nullptr) ::munmap(scratch->data, scratch->capacity);
  scratch->data = nullptr;
  scratch->capacity = 0;
}

void FreeScratch(void* p) {
  Scratch* scratch = static_cast<Scratch*>(p);
  Unmap(scratch);
  delete scratch;
}

struct ScratchKey {
  pthread_key_t key;
  bool made;
  ScratchKey() : key(), made(pthread_key_create(&key, FreeScratch) == 0) {}
};

ScratchKey& Slot() {
  static ScratchKey slot;
  return slot;
}

}  // namespace

size_t ThreadScratchCapacity() {
  ScratchKey& slot = Slot();
  if (!slot.made) return 0;
  const Scratch* scratch = static_cast<const Scratch*>(pthread_getspecific(slot.key));
  return scratch == nullptr ? 0 : scratch->capacity;
}

unsigned char* ThreadScratch(size_t size) {
  ScratchKey& slot = Slot();
  if (!slot.made) return nullptr;
  Scratch* scratch = static_cast<Scratch*>(pthread_getspecific(slot.key));
  if (scratch == nullptr) {
    scratch = new (std::nothrow) Scratch();
    if (scratch == nullptr) return nullptr;
    if (pthread_setspecific(slot.key, scratch) != 0) {
      delete scratch;
      return nullptr;
    }
  }
  if (scratch->capacity < size) {
    Unmap(scratch);
    const size_t bytes = (size + kPage - 1) / kPage * kPage;
    scratch->data = MapPages(bytes);
    if (scratch->data == nullptr) return nullptr;
    scratch->capacity = bytes;
  }
  return scratch->data;
}

}  // namespace internal
}  // namespace zarvo
