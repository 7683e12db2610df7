// torn_read_env.h - an I/O environment for tests that lets a hook see, and
// change, every byte a file opened through it reads: what a read that met a
// writer's write half done would find.  Everything else goes to the POSIX
// environment unchanged.
//
// Header-only; used from one thread.
#ifndef ZARVO_TESTS_TORN_READ_ENV_H
#define ZARVO_TESTS_TORN_READ_ENV_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "forwarding_env.h"

namespace zvtest {

using zarvo::internal::EnvFile;

// Sees every read of a reader's file (which file, counted from 1 in order of
// opening, where in it, and the bytes read) and may change the bytes, as a
// read that met a writer's write half done would find them.
using ReadHook = std::function<void(int file, uint64_t offset, unsigned char* data, size_t n)>;

// Garbles every header a read brings, past its slot's preamble (a slot
// starts on a page, with its magic); the prologue and the preambles stay
// whole.  Returns whether there was one.
inline bool TearHeaders(uint64_t offset, unsigned char* data, size_t n) {
  constexpr uint64_t kPage = 4096;
  constexpr size_t kPreamble = 24;
  bool torn = false;
  const uint64_t first = offset < kPage ? kPage : (offset + kPage - 1) / kPage * kPage;
  for (uint64_t at = first; at - offset + kPreamble < n; at += kPage) {
    unsigned char* slot = data + (at - offset);
    if (std::memcmp(slot, "ZVHS", 4) != 0) continue;
    slot[kPreamble] ^= 0x5a;
    torn = true;
  }
  return torn;
}

class TornReadFile final : public ForwardingFile {
 public:
  TornReadFile(std::unique_ptr<EnvFile> file, int number, const ReadHook& hook)
      : ForwardingFile(std::move(file)), number_(number), hook_(hook) {}
  int Read(uint64_t offset, void* data, size_t n, size_t* got) override {
    int err = real()->Read(offset, data, n, got);
    if (err == 0) hook_(number_, offset, static_cast<unsigned char*>(data), *got);
    return err;
  }

 private:
  int number_;
  const ReadHook& hook_;
};

class TornReadEnv final : public ForwardingEnv {
 public:
  ReadHook hook = [](int, uint64_t, unsigned char*, size_t) {};

 protected:
  std::unique_ptr<EnvFile> WrapFile(std::unique_ptr<EnvFile> file) override {
    return std::make_unique<TornReadFile>(std::move(file), ++opened_, hook);
  }

 private:
  int opened_ = 0;
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_TORN_READ_ENV_H
