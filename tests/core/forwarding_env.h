// forwarding_env.h - the base of the tests' small I/O environments that
// change one thing about the POSIX env: every call goes straight through to
// it, and a test env overrides only what it changes (a file's reads, a
// hook before some operations...).  WrapFile decides what stands in front of
// each file a directory opens.
//
// The env must outlive every file opened through it.  Header-only.
#ifndef ZARVO_TESTS_FORWARDING_ENV_H
#define ZARVO_TESTS_FORWARDING_ENV_H

#include <memory>
#include <string>
#include <utility>

#include "env/env.h"

namespace zvtest {

class ForwardingFile : public zarvo::internal::EnvFile {
 public:
  explicit ForwardingFile(std::unique_ptr<EnvFile> file) : file_(std::move(file)) {}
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
  int GetMetadata(zarvo::internal::FileMetadata* metadata) override {
    return file_->GetMetadata(metadata);
  }
  int SetMetadata(const zarvo::internal::FileMetadata& metadata) override {
    return file_->SetMetadata(metadata);
  }
  int DataBytes(uint64_t offset, uint64_t n, uint64_t* data) override {
    return file_->DataBytes(offset, n, data);
  }

 protected:
  EnvFile* real() const { return file_.get(); }

 private:
  std::unique_ptr<EnvFile> file_;
};

// Wraps each file it opens with wrap(file).
template <typename Wrap>
class ForwardingDirectory final : public zarvo::internal::EnvDirectory {
 public:
  ForwardingDirectory(std::unique_ptr<EnvDirectory> real, Wrap wrap)
      : real_(std::move(real)), wrap_(std::move(wrap)) {}
  int Open(const std::string& name, zarvo::internal::OpenMode mode,
           std::unique_ptr<zarvo::internal::EnvFile>* out) override {
    std::unique_ptr<zarvo::internal::EnvFile> file;
    int err = real_->Open(name, mode, &file);
    if (err == 0) *out = wrap_(std::move(file));
    return err;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return real_->Rename(from, to);
  }
  int Remove(const std::string& name) override { return real_->Remove(name); }
  int Identity(const std::string& name, zarvo::internal::FileIdentity* identity) override {
    return real_->Identity(name, identity);
  }
  int Sync() override { return real_->Sync(); }

 private:
  std::unique_ptr<EnvDirectory> real_;
  Wrap wrap_;
};

// The POSIX env with every file it opens wrapped by WrapFile.
class ForwardingEnv : public zarvo::internal::Env {
 public:
  int OpenDirectory(const std::string& path,
                    std::unique_ptr<zarvo::internal::EnvDirectory>* directory,
                    std::string* name) override {
    std::unique_ptr<zarvo::internal::EnvDirectory> real;
    int err = zarvo::internal::PosixEnv()->OpenDirectory(path, &real, name);
    if (err != 0) return err;
    auto wrap = [this](std::unique_ptr<zarvo::internal::EnvFile> file) {
      return WrapFile(std::move(file));
    };
    directory->reset(new ForwardingDirectory<decltype(wrap)>(std::move(real), wrap));
    return 0;
  }

 protected:
  virtual std::unique_ptr<zarvo::internal::EnvFile> WrapFile(
      std::unique_ptr<zarvo::internal::EnvFile> file) = 0;
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_FORWARDING_ENV_H
