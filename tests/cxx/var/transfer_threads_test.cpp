// Five-edge gets on two files from two threads at once: each call keeps its
// own start array, so neither thread reads at the other's cursor.  (No core
// spy in this program: the spy is single-threaded.)
#include <gtest/gtest.h>
#include <zarvo.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "temp_dir.h"
#include "transfer_fixture.h"

namespace {

using TransferThreadsTest = TempDirTest;

std::unique_ptr<ZvFile> make_square(const std::string& path) {
  auto f = std::make_unique<ZvFile>(path.c_str(), ZvFile::zvCreateWithFormat);
  ZvDim* y = f->add_dim("y", 10);
  ZvDim* x = f->add_dim("x", 10);
  ZvVar* v = f->add_var("square", zvTypeInt, y, x);
  fill_with_positions(v);
  return f;
}

TEST_F(TransferThreadsTest, FiveEdgeGetsOnTwoFilesDoNotShareTheirStart) {
  std::unique_ptr<ZvFile> files[] = {make_square(file("a.zv")), make_square(file("b.zv"))};
  std::atomic<int> wrong{0};
  auto reader = [&wrong](ZvVar* v, long row) {
    for (int i = 0; i < 4000; ++i) {
      long column = i % 10;
      int value = -1;
      if (v->set_cur(row, column) != 1 || v->get(&value, 1, 1) != 1 || value != row * 10 + column) {
        ++wrong;
      }
    }
  };
  std::thread first(reader, files[0]->get_var("square"), 2L);
  std::thread second(reader, files[1]->get_var("square"), 7L);
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
