// Hostile files: every truncation of a valid file over its first 8 KiB, a
// sparse tail (a file cut inside its data), a thousand single-byte
// corruptions of its headers as they are (the check values catch them; the
// other slot must then serve) and a thousand with the check values
// recomputed (so that the decoder's own checks meet them).  Nothing may
// crash, hang or overflow (the sanitizer builds watch), and under
// AddressSanitizer the memory that opening and reading takes is measured
// against the file's own size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core_testing.h"
#include "differential_checks.h"
#include "format_probe.h"
#include "read_everything.h"
#include "roundtrip_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARVO_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZARVO_TEST_ASAN 1
#endif
#ifdef ZARVO_TEST_ASAN
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// g++ ships the runtime's allocator calls without their header.
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif
#endif

namespace zvtest {
namespace {

// The largest growth of the heap while armed (AddressSanitizer builds only).
struct HeapWatch {
  static inline bool armed = false;
  [[maybe_unused]] static inline size_t base = 0;
  static inline size_t peak = 0;
  static inline size_t largest = 0;  // the largest peak of any file
#ifdef ZARVO_TEST_ASAN
  static void OnMalloc(const volatile void*, size_t) {
    if (!armed) return;
    size_t now = __sanitizer_get_current_allocated_bytes();
    if (now > base) peak = std::max(peak, now - base);
  }
  static void OnFree(const volatile void*) {}
  static void Install() { __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree); }
  static void Arm() {
    base = __sanitizer_get_current_allocated_bytes();
    armed = true;
  }
#else
  static void Install() {}
  static void Arm() {}
#endif
  static void Disarm() { armed = false; }
};

struct Outcome {
  int status = 0;     // of the open
  std::string error;  // an insane answer
};

// Opens bytes (written to path) read-only and reads everything.
Outcome OpenHostile(const std::string& path, const std::vector<unsigned char>& bytes) {
  WriteFileBytes(path, bytes);
  Outcome out;
  int id = -1;
  HeapWatch::peak = 0;
  HeapWatch::Arm();
  out.status = zv__open(path.c_str(), ZV_NOWRITE, nullptr, &id);
  if (out.status == 0) {
    out.error = zvfuzz::ReadEverything(id, bytes.size());
    if (zvclose(id) == -1) out.error += " close failed";
  } else if (out.status >= 0 || id != -1) {
    out.error =
        "a failed open gave status " + std::to_string(out.status) + " and id " + std::to_string(id);
  }
  HeapWatch::Disarm();
  HeapWatch::largest = std::max(HeapWatch::largest, HeapWatch::peak);
  // The reader's own buffers are a few hundred KiB; the library may keep an
  // I/O buffer and tables in proportion to the header.
  size_t budget = 16 * bytes.size() + (16u << 20);
  if (HeapWatch::peak > budget)
    out.error += " took " + std::to_string(HeapWatch::peak) + " bytes of heap";
  return out;
}

class HostileFiles : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    HeapWatch::Install();
    original_path_ = dir_.file("valid.zv");
    ASSERT_EQ(WriteEveryType(original_path_, GetParam()), "");
    valid_ = ReadFileBytes(original_path_);
    ASSERT_GT(valid_.size(), 12288u);
    slots_ = HeaderSlots(valid_);
    ASSERT_FALSE(slots_.empty()) << "no header slot where docs/format.md puts them";
  }
  std::string Path() const { return dir_.file("hostile.zv"); }

  TempDir dir_;
  std::string original_path_;
  std::vector<unsigned char> valid_;
  std::vector<std::pair<size_t, size_t>> slots_;
};

TEST_P(HostileFiles, EveryTruncationOfTheFirst8KiB) {
  ScopedOptions quiet(0);
  size_t opened = 0;
  for (size_t len = 0; len <= std::min<size_t>(8192, valid_.size()); ++len) {
    std::vector<unsigned char> cut(valid_.begin(), valid_.begin() + static_cast<long>(len));
    Outcome o = OpenHostile(Path(), cut);
    ASSERT_EQ(o.error, "") << "truncated to " << len << " bytes";
    opened += o.status == 0 ? 1 : 0;
  }
  std::printf("truncations that opened: %zu\n", opened);
}

// Cut anywhere after the headers, the file opens: missing data reads as
// zero bytes, the rest as written.
TEST_P(HostileFiles, SparseTailReadsAsZeroBytes) {
  ScopedOptions quiet(0);
  size_t data_start = kPrologueBytes + 2 * static_cast<size_t>(SlotSize(valid_));
  ASSERT_LT(data_start, valid_.size());
  for (size_t len = data_start; len <= valid_.size(); len += 7) {
    std::vector<unsigned char> cut(valid_.begin(), valid_.begin() + static_cast<long>(len));
    std::vector<unsigned char> zero_tail = cut;
    zero_tail.resize(valid_.size(), 0);
    WriteFileBytes(Path(), cut);
    int a = -1, b = -1;
    ASSERT_EQ(zv__open(Path().c_str(), ZV_NOWRITE, nullptr, &a), 0) << "cut at " << len;
    WriteFileBytes(dir_.file("zeros.zv"), zero_tail);
    ASSERT_EQ(zv__open(dir_.file("zeros.zv").c_str(), ZV_NOWRITE, nullptr, &b), 0);
    EXPECT_EQ(DumpFile(a, true), DumpFile(b, true)) << "cut at " << len;
    zvclose(a);
    zvclose(b);
  }
}

TEST_P(HostileFiles, SingleByteCorruptionsOfTheHeaderSlots) {
  ScopedOptions quiet(0);
  Rng rng(static_cast<uint64_t>(GetParam()) + 77);
  int fell_back = 0;
  for (int i = 0; i < 1000; ++i) {
    auto slot = slots_[rng.Below(slots_.size())];
    size_t at = slot.first + rng.Below(slot.second - slot.first);
    std::vector<unsigned char> bad = valid_;
    bad[at] ^= static_cast<unsigned char>(1 + rng.Below(255));
    Outcome o = OpenHostile(Path(), bad);
    ASSERT_EQ(o.error, "") << "byte " << at;
    // With two slots, the one left whole still serves.
    if (slots_.size() == 2) {
      ASSERT_EQ(o.status, 0) << "byte " << at
                             << " of one slot made the file unopenable: " << zvstrerror(o.status);
      ++fell_back;
    }
  }
  std::printf("corruptions survived through the other slot: %d\n", fell_back);
}

TEST_P(HostileFiles, ResealedCorruptionsReachTheDecoder) {
  ScopedOptions quiet(0);
  Rng rng(static_cast<uint64_t>(GetParam()) + 991);
  static const unsigned char kInteresting[] = {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff};
  int opened = 0;
  auto current = slots_.front();
  for (auto slot : slots_)
    if (GetLE(valid_, slot.first + 16, 8) > GetLE(valid_, current.first + 16, 8)) current = slot;
  for (int i = 0; i < 1000; ++i) {
    std::vector<unsigned char> bad = valid_;
    // Mostly inside the headers, sometimes in the prologue.
    // Mostly the current header (a damaged older one is simply not used).
    auto slot = rng.Chance(4) ? slots_[rng.Below(slots_.size())] : current;
    size_t at =
        rng.Chance(8) ? rng.Below(32) : slot.first + 8 + rng.Below(slot.second - slot.first - 8);
    if (at >= bad.size()) continue;
    bad[at] = rng.Chance(2) ? kInteresting[rng.Below(sizeof kInteresting)]
                            : static_cast<unsigned char>(rng.Next());
    Reseal(bad);
    Outcome o = OpenHostile(Path(), bad);
    ASSERT_EQ(o.error, "") << "byte " << at << " set to " << int{bad[at]};
    opened += o.status == 0 ? 1 : 0;
  }
  std::printf("resealed corruptions that still opened: %d of 1000\n", opened);
#ifdef ZARVO_TEST_ASAN
  std::printf("largest heap growth while opening and reading one file: %zu bytes\n",
              HeapWatch::largest);
#endif
}

// A reader whose file is cut, damaged in place (check values recomputed) or
// replaced by a damaged file: its zvsync may fail, but it fails cleanly and
// the handle stays safe to use and to close.
TEST_P(HostileFiles, ReaderSurvivesItsFileChangingUnderIt) {
  ScopedOptions quiet(0);
  Rng rng(static_cast<uint64_t>(GetParam()) + 5);
  size_t end = slots_.back().second;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(WriteFileBytes(Path(), valid_));
    int id = -1;
    ASSERT_EQ(zv__open(Path().c_str(), ZV_NOWRITE, nullptr, &id), 0);
    std::vector<unsigned char> changed = valid_;
    int how = static_cast<int>(rng.Below(3));
    if (how == 0) {
      changed.resize(rng.Below(valid_.size()));
    } else {
      for (int n = 0; n < 4; ++n) changed[rng.Below(end)] = static_cast<unsigned char>(rng.Next());
      Reseal(changed);
    }
    if (how == 2) {  // a new file renamed into place, as a writer relocates
      std::string beside = dir_.file("beside.zv");
      ASSERT_TRUE(WriteFileBytes(beside, changed));
      ASSERT_EQ(::rename(beside.c_str(), Path().c_str()), 0);
    } else {
      ASSERT_TRUE(WriteFileBytes(Path(), changed));
    }
    zvsync(id);
    ASSERT_EQ(zvfuzz::ReadEverything(id, valid_.size()), "") << "change " << i << " kind " << how;
    EXPECT_EQ(zvclose(id), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, HostileFiles, ::testing::Values(ZV_CLOBBER, ZV_LARGE),
                         [](const auto& info) { return info.param ? "Large" : "Compact"; });

}  // namespace
}  // namespace zvtest
