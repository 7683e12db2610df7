// blind_env.h - the POSIX env as a filesystem that cannot tell holes from
// data would present it: every file's EnvFile::DataBytes is the default
// (all bytes data); everything else goes straight to the POSIX env.
//
// Install it with zarvo::internal::SetEnvForTesting; it must outlive every
// file opened through it.  Header-only.
#ifndef ZARVO_TESTS_BLIND_ENV_H
#define ZARVO_TESTS_BLIND_ENV_H

#include <memory>
#include <utility>

#include "forwarding_env.h"

namespace zvtest {

class BlindFile final : public ForwardingFile {
 public:
  using ForwardingFile::ForwardingFile;
  int DataBytes(uint64_t offset, uint64_t n, uint64_t* data) override {
    return EnvFile::DataBytes(offset, n, data);
  }
};

class BlindEnv final : public ForwardingEnv {
 protected:
  std::unique_ptr<zarvo::internal::EnvFile> WrapFile(
      std::unique_ptr<zarvo::internal::EnvFile> file) override {
    return std::make_unique<BlindFile>(std::move(file));
  }
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_BLIND_ENV_H
