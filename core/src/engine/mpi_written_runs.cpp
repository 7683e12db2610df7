/*
 * Tracks the written values of a chunk as disjoint runs and carries just those values from one
 * copy of the chunk to another. A share is packed into a message, checked while it is read back,
 * then copied over the target chunk. Packing and applying walk the runs in the same ascending
 * order, which is what pairs values with runs.
 */
#include "engine/mpi_written_runs.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "format/little_endian.h"

namespace zarvo {
namespace internal {

void WrittenRuns::Note(uint64_t begin, uint64_t end) {
  if (begin >= end) return;
  // The first run that ends at or after begin is the first that may join.
  auto it = runs_.lower_bound(begin);
  // Kept runs are apart, so one step back is enough. With [0,4) and [6,8) held, noting [4,6) steps
  // back to the first, absorbs both and stores [0,8).
  if (it != runs_.begin() && std::prev(it)->second >= begin) --it;
  while (it != runs_.end() && it->first <= end) {
    begin = std::min(begin, it->first);
    end = std::max(end, it->second);
    it = runs_.erase(it);
  }
  runs_.emplace_hint(it, begin, end);
}

void WrittenRuns::Add(const WrittenRuns& other) {
  for (const auto& run : other.runs_) Note(run.first, run.second);
}

void AppendShare(const WrittenRuns& runs, const unsigned char* chunk, size_t width,
                 std::vector<unsigned char>* message) {
  uint64_t values = 0;
  for (const auto& run : runs.runs()) values += run.second - run.first;
  size_t at = message->size();
  message->resize(at + 8 * (1 + 2 * runs.runs().size()) + static_cast<size_t>(values) * width);
  // Taken after the resize, which may move the buffer.
  unsigned char* out = message->data();
  PutLe(out + at, runs.runs().size(), 8);
  at += 8;
  for (const auto& run : runs.runs()) {
    PutLe(out + at, run.first, 8);
    PutLe(out + at + 8, run.second, 8);
    at += 16;
  }
  for (const auto& run : runs.runs()) {
    const size_t n = static_cast<size_t>(run.second - run.first) * width;
    std::memcpy(out + at, chunk + run.first * width, n);
    at += n;
  }
}

bool ReadShare(const std::vector<unsigned char>& message, size_t* at, uint64_t elements,
               size_t width, ChunkShare* share) {
  // The min gives 0 instead of a wrapped size when *at lies past the end.
  size_t left = message.size() - std::min(*at, message.size());
  const unsigned char* in = message.data() + *at;
  if (left < 8) return false;
  const uint64_t n = GetLe(in, 8);
  left -= 8;
  // Apart runs: at most one per two values, which also bounds n * 16.
  if (n > elements / 2 + 1 || left / 16 < n) return false;
  const unsigned char* pairs = in + 8;
  left -= static_cast<size_t>(n) * 16;
  ChunkShare read;
  uint64_t values = 0, previous_end = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t begin = GetLe(pairs + 16 * i, 8), end = GetLe(pairs + 16 * i + 8, 8);
    // With touching runs refused, Note joins nothing here and the runs still match the packed
    // values; being apart and in bounds, they sum to at most elements.
    if (begin >= end || end > elements || (i > 0 && begin <= previous_end)) return false;
    read.runs.Note(begin, end);
    values += end - begin;
    previous_end = end;
  }
  // Dividing avoids the overflow that values * width could have; width must not be 0.
  if (left / width < values) return false;
  read.values = pairs + 16 * n;
  *at += static_cast<size_t>(8 + 16 * n + values * width);
  *share = std::move(read);
  return true;
}

void ApplyShare(const ChunkShare& share, size_t width, unsigned char* chunk) {
  const unsigned char* from = share.values;
  for (const auto& run : share.runs.runs()) {
    const size_t n = static_cast<size_t>(run.second - run.first) * width;
    std::memcpy(chunk + run.first * width, from, n);
    from += n;
  }
}

}  // namespace internal
}  // namespace zarvo
