// temp_dir.h - a private folder for the files of one test.
//
// TempDir makes a fresh folder under $TMPDIR (or /tmp) and removes it with
// everything in it when it dies.  TempDirTest is a GoogleTest fixture that
// holds one, so each test case works in a folder of its own.
//
// Thread safety: an object belongs to one thread; distinct objects are
// independent.
#ifndef ZARVO_TESTS_TEMP_DIR_H
#define ZARVO_TESTS_TEMP_DIR_H

#include <gtest/gtest.h>

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return root; }
  // The path of `name` inside the folder (the file need not exist).
  std::string file(const std::string& name) const { return root + "/" + name; }

 private:
  std::string root;
};

bool file_exists(const std::string& path);

class TempDirTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir.file(name); }

  TempDir dir;
};

#endif  // ZARVO_TESTS_TEMP_DIR_H
