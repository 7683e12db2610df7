// A reader's open finds the current header in what two reads at the head of
// the file bring (the prologue with slot 0, then slot 1), and reads a header
// again only when it runs past what those reads took: whatever the header's
// length around that boundary, the slot size, and which slot is current.
// In the extent format the first read brings both root slots.
#include <gtest/gtest.h>
#include <zarvo.h>

#include <string>
#include <utility>
#include <vector>

#include "core_testing.h"
#include "env/env.h"
#include "format_probe.h"
#include "forwarding_env.h"

namespace zvtest {
namespace {

using zarvo::internal::EnvFile;
using zarvo::internal::SetEnvForTesting;

// Notes where each read of a file opened through it starts and ends, and
// how often the file's data extents are asked for.
class ReadLog final : public ForwardingEnv {
 public:
  std::vector<std::pair<uint64_t, uint64_t>> reads;
  int extent_queries = 0;

 protected:
  class File final : public ForwardingFile {
   public:
    File(std::unique_ptr<EnvFile> file, ReadLog* log)
        : ForwardingFile(std::move(file)), log_(log) {}
    int Read(uint64_t offset, void* data, size_t n, size_t* got) override {
      log_->reads.push_back({offset, offset + n});
      return real()->Read(offset, data, n, got);
    }
    int DataBytes(uint64_t offset, uint64_t n, uint64_t* data) override {
      ++log_->extent_queries;
      return real()->DataBytes(offset, n, data);
    }

   private:
    ReadLog* log_;
  };
  std::unique_ptr<EnvFile> WrapFile(std::unique_ptr<EnvFile> file) override {
    return std::make_unique<File>(std::move(file), this);
  }
};

// The current header's [begin, end): the slot of the higher generation.
std::pair<size_t, size_t> CurrentHeader(const std::vector<unsigned char>& bytes) {
  std::pair<size_t, size_t> best{0, 0};
  uint64_t generation = 0;
  for (auto slot : HeaderSlots(bytes)) {
    uint64_t g = GetLE(bytes, slot.first + 16, 8);
    if (g >= generation) best = slot, generation = g;
  }
  return best;
}

TEST(HeaderReadAhead, ReaderFindsEveryHeaderInFewReads) {
  struct Case {
    const char* label;
    size_t reserve;     // header slot size asked for at create (0: default)
    int title_bytes;    // a global attribute that sets the header's length
    bool commit_again;  // a rename in data mode moves the header to the other slot
  };
  const Case cases[] = {
      {"small, slot 1", 0, 10, false},
      {"small, slot 0", 0, 10, true},
      {"one page minus a little", 0, 3990, false},
      {"exactly one page", 0, 4006, true},
      {"one byte past one page", 0, 4007, false},
      {"one byte past one page, slot 0", 0, 4007, true},
      {"several pages", 0, 12000, false},
      {"one-page slots, slot 1", 4096, 3990, false},
      {"one-page slots, slot 0", 4096, 3990, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string path = dir.file("ahead.zv");
    const std::string title(static_cast<size_t>(c.title_bytes), 'h');
    int id = -1;
    ASSERT_EQ(zv__create(path.c_str(), ZV_CLOBBER, c.reserve, nullptr, &id), ZV_NOERR);
    ASSERT_GE(zvdimdef(id, "time", ZV_UNLIMITED), 0);
    int time = 0;
    ASSERT_GE(zvvardef(id, "v", ZV_INT, 1, &time), 0);
    ASSERT_EQ(zvattput(id, -1, "title", ZV_CHAR, c.title_bytes, title.data()), 0);
    ASSERT_EQ(zvendef(id), 0);
    if (c.commit_again) {
      ASSERT_EQ(zvvarrename(id, 0, "w"), 0);
    }
    ASSERT_EQ(zvclose(id), 0);
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    const auto header = CurrentHeader(bytes);
    ASSERT_GT(header.second, header.first);
    SCOPED_TRACE("header of " + std::to_string(header.second - header.first) + " bytes at " +
                 std::to_string(header.first));

    ReadLog log;
    SetEnvForTesting(&log);
    int reader = -1;
    const int status = zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader);
    SetEnvForTesting(nullptr);
    ASSERT_EQ(status, ZV_NOERR);
    char name[ZV_MAX_NAME + 1] = {};
    EXPECT_EQ(zvvarinq(reader, 0, name, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name), c.commit_again ? "w" : "v");
    std::string got(static_cast<size_t>(c.title_bytes), '\0');
    EXPECT_EQ(zvattget(reader, -1, "title", &got[0]), 0);
    EXPECT_EQ(got, title);
    EXPECT_EQ(zvclose(reader), 0);

    // A header within a page of its slot's start comes with the read that
    // brought its preamble; a longer one takes one read more.
    const bool fits = header.second - header.first <= 4096;
    EXPECT_LE(log.reads.size(), fits ? 2u : 3u);
    for (const auto& read : log.reads) EXPECT_LE(read.second, bytes.size()) << "read past the end";
  }
}

// An extent-format reader takes the prologue and both root slots in its
// first read and the header blob in one more (none when the blob lies in
// the first read), and never asks the filesystem where a blob of a few
// bytes has its data: no hole there could make it suspect.
TEST(HeaderReadAhead, ExtentReaderTakesTheRootsWithThePrologue) {
  struct Case {
    const char* label;
    int title_bytes;
    int renames;  // commits in data mode, each moving the current root to the other slot
  };
  const Case cases[] = {
      {"small blob, root 0", 10, 0},
      {"small blob, root 1", 10, 1},
      {"small blob, root 0 again", 10, 2},
      {"blob of several pages", 12000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string path = dir.file("ahead.zv");
    const std::string title(static_cast<size_t>(c.title_bytes), 'h');
    int id = -1;
    ASSERT_EQ(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id), ZV_NOERR);
    int time = zvdimdef(id, "time", ZV_UNLIMITED);
    ASSERT_GE(time, 0);
    ASSERT_GE(zvvardef(id, "v", ZV_INT, 1, &time), 0);
    ASSERT_EQ(zvattput(id, -1, "title", ZV_CHAR, c.title_bytes, title.data()), 0);
    ASSERT_EQ(zvendef(id), 0);
    for (int r = 0; r < c.renames; ++r) {
      ASSERT_EQ(zvvarrename(id, 0, r % 2 == 0 ? "w" : "v"), 0);
    }
    ASSERT_EQ(zvclose(id), 0);
    const uint64_t size = ReadFileBytes(path).size();

    ReadLog log;
    SetEnvForTesting(&log);
    int reader = -1;
    const int status = zv__open(path.c_str(), ZV_NOWRITE, nullptr, &reader);
    SetEnvForTesting(nullptr);
    ASSERT_EQ(status, ZV_NOERR);
    char name[ZV_MAX_NAME + 1] = {};
    EXPECT_EQ(zvvarinq(reader, 0, name, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name), c.renames % 2 == 1 ? "w" : "v");
    std::string got(static_cast<size_t>(c.title_bytes), '\0');
    EXPECT_EQ(zvattget(reader, -1, "title", &got[0]), 0);
    EXPECT_EQ(got, title);
    EXPECT_EQ(zvclose(reader), 0);

    EXPECT_LE(log.reads.size(), 2u);
    EXPECT_EQ(log.extent_queries, 0);
    for (const auto& read : log.reads) EXPECT_LE(read.second, size) << "read past the end";
  }
}

}  // namespace
}  // namespace zvtest
