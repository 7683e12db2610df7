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

#include "env/env.h"

namespace zvtest {

using zarvo::internal::Env;
using zarvo::internal::EnvDirectory;
using zarvo::internal::EnvFile;
using zarvo::internal::FileIdentity;
using zarvo::internal::OpenMode;
using zarvo::internal::PosixEnv;

// Sees every read of a reader's file (which file, counted from 1 in order of
// opening, and the bytes read) and may change the bytes, as a read that met
// a writer's write half done would find them.
using ReadHook = std::function<void(int file, unsigned char* data, size_t n)>;

class TornReadFile : public EnvFile {
 public:
  TornReadFile(std::unique_ptr<EnvFile> file, int number, const ReadHook& hook)
      : file_(std::move(file)), number_(number), hook_(hook) {}
  int Read(uint64_t offset, void* data, size_t n, size_t* got) override {
    int err = file_->Read(offset, data, n, got);
    if (err == 0) hook_(number_, static_cast<unsigned char*>(data), *got);
    return err;
  }
  int Write(uint64_t offset, const void* data, size_t n) override {
    return file_->Write(offset, data, n);
  }
  int Sync() override { return file_->Sync(); }
  int Size(uint64_t* size) override { return file_->Size(size); }
  int Truncate(uint64_t size) override { return file_->Truncate(size); }
  int LockExclusive() override { return file_->LockExclusive(); }
  int Identity(FileIdentity* identity) override { return file_->Identity(identity); }

 private:
  std::unique_ptr<EnvFile> file_;
  int number_;
  const ReadHook& hook_;
};

class TornReadDirectory : public EnvDirectory {
 public:
  TornReadDirectory(std::unique_ptr<EnvDirectory> real, int* opened, const ReadHook& hook)
      : real_(std::move(real)), opened_(opened), hook_(hook) {}
  int Open(const std::string& name, OpenMode mode, std::unique_ptr<EnvFile>* out) override {
    std::unique_ptr<EnvFile> file;
    int err = real_->Open(name, mode, &file);
    if (err == 0) out->reset(new TornReadFile(std::move(file), ++*opened_, hook_));
    return err;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return real_->Rename(from, to);
  }
  int Remove(const std::string& name) override { return real_->Remove(name); }
  int Identity(const std::string& name, FileIdentity* identity) override {
    return real_->Identity(name, identity);
  }
  int Sync() override { return real_->Sync(); }

 private:
  std::unique_ptr<EnvDirectory> real_;
  int* opened_;
  const ReadHook& hook_;
};

class TornReadEnv : public Env {
 public:
  ReadHook hook = [](int, unsigned char*, size_t) {};
  int OpenDirectory(const std::string& path, std::unique_ptr<EnvDirectory>* directory,
                    std::string* name) override {
    std::unique_ptr<EnvDirectory> real;
    int err = PosixEnv()->OpenDirectory(path, &real, name);
    if (err == 0) directory->reset(new TornReadDirectory(std::move(real), &opened_, hook));
    return err;
  }

 private:
  int opened_ = 0;
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_TORN_READ_ENV_H
