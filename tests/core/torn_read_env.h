// torn_read_env.h - an I/O environment for tests that lets a hook see, and
// change, every byte a file opened through it reads: what a read that met a
// writer's write half done would find.  Everything else goes to the POSIX
// environment unchanged.
//
// Header-only; used from one thread.
#ifndef ZARVO_TESTS_TORN_READ_ENV_H
#define ZARVO_TESTS_TORN_READ_ENV_H

#include <functional>
#include <memory>
#include <string>

#include "forwarding_env.h"

namespace zvtest {

using zarvo::internal::EnvFile;

// Sees every read of a reader's file (which file, counted from 1 in order of
// opening, and the bytes read) and may change the bytes, as a read that met
// a writer's write half done would find them.
using ReadHook = std::function<void(int file, unsigned char* data, size_t n)>;

class TornReadFile final : public ForwardingFile {
 public:
  TornReadFile(std::unique_ptr<EnvFile> file, int number, const ReadHook& hook)
      : ForwardingFile(std::move(file)), number_(number), hook_(hook) {}
  int Read(uint64_t offset, void* data, size_t n, size_t* got) override {
    int err = real()->Read(offset, data, n, got);
    if (err == 0) hook_(number_, static_cast<unsigned char*>(data), *got);
    return err;
  }

 private:
  int number_;
  const ReadHook& hook_;
};

class TornReadEnv final : public ForwardingEnv {
 public:
  ReadHook hook = [](int, unsigned char*, size_t) {};

 protected:
  std::unique_ptr<EnvFile> WrapFile(std::unique_ptr<EnvFile> file) override {
    return std::make_unique<TornReadFile>(std::move(file), ++opened_, hook);
  }

 private:
  int opened_ = 0;
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_TORN_READ_ENV_H
