// blind_env.h - the POSIX env as a filesystem that cannot tell holes from
// data would present it: every file's EnvFile::DataBytes is the default
// (all bytes data); everything else goes straight to the POSIX env.
//
// Install it with zarvo::internal::SetEnvForTesting; it must outlive every
// file opened through it.  Header-only.
#ifndef ZARVO_TESTS_BLIND_ENV_H
#define ZARVO_TESTS_BLIND_ENV_H

#include <memory>
#include <string>
#include <utility>

#include "env/env.h"

namespace zvtest {

class BlindFile final : public zarvo::internal::EnvFile {
 public:
  explicit BlindFile(std::unique_ptr<EnvFile> file) : file_(std::move(file)) {}
  int Read(uint64_t offset, void* data, size_t n, size_t* got) override {
    return file_->Read(offset, data, n, got);
  }
  int Write(uint64_t offset, const void* data, size_t n) override {
    return file_->Write(offset, data, n);
  }
  int Sync() override { return file_->Sync(); }
  int Size(uint64_t* size) override { return file_->Size(size); }
  int Truncate(uint64_t size) override { return file_->Truncate(size); }
  int LockExclusive() override { return file_->LockExclusive(); }
  int Identity(zarvo::internal::FileIdentity* identity) override {
    return file_->Identity(identity);
  }
  int SetPermissions(uint32_t permissions) override { return file_->SetPermissions(permissions); }

 private:
  std::unique_ptr<EnvFile> file_;
};

class BlindEnv final : public zarvo::internal::Env {
 public:
  int Open(const std::string& path, zarvo::internal::OpenMode mode,
           std::unique_ptr<zarvo::internal::EnvFile>* file) override {
    std::unique_ptr<zarvo::internal::EnvFile> real;
    int err = posix_->Open(path, mode, &real);
    if (err == 0) file->reset(new BlindFile(std::move(real)));
    return err;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return posix_->Rename(from, to);
  }
  int Remove(const std::string& path) override { return posix_->Remove(path); }
  int SyncDirectory(const std::string& path) override { return posix_->SyncDirectory(path); }
  int Identity(const std::string& path, zarvo::internal::FileIdentity* identity) override {
    return posix_->Identity(path, identity);
  }

 private:
  zarvo::internal::Env* posix_ = zarvo::internal::PosixEnv();
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_BLIND_ENV_H
