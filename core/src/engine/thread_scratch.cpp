#include "engine/thread_scratch.h"

#include <pthread.h>

#include <new>

namespace zarvo {
namespace internal {
namespace {

struct Scratch {
  unsigned char* data = nullptr;
  size_t capacity = 0;
};

void FreeScratch(void* p) {
  Scratch* scratch = static_cast<Scratch*>(p);
  delete[] scratch->data;
  delete scratch;
}

struct ScratchKey {
  pthread_key_t key;
  bool made;
  ScratchKey() : key(), made(pthread_key_create(&key, FreeScratch) == 0) {}
};

}  // namespace

unsigned char* ThreadScratch(size_t size) {
  static ScratchKey slot;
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
    delete[] scratch->data;
    scratch->capacity = 0;
    // Left uninitialised: every byte is read into before it is copied out,
    // and zeroing it first would touch each fresh page twice.
    scratch->data = new (std::nothrow) unsigned char[size];
    if (scratch->data == nullptr) return nullptr;
    scratch->capacity = size;
  }
  return scratch->data;
}

}  // namespace internal
}  // namespace zarvo
