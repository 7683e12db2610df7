/*
 * Collects the byte ranges written to each extent and combines them across processes. Noting
 * appends to a list per extent, encoding flattens a sorted and merged copy, and decoding groups
 * the gathered ranges by variable and extent and merges them again, since different processes'
 * ranges may overlap.
 */
#include "engine/mpi_marks.h"

#include <algorithm>

namespace zarvo {
namespace internal {

// Joins with the last range alone, so a list can stay unsorted and overlapping until Merge runs,
// here at 1024, 2048, 4096 ranges and so on.
void WriteMarks::Note(int var, uint64_t extent, uint64_t begin, uint64_t end) {
  Ranges& ranges = ranges_[{static_cast<uint64_t>(var), extent}];
  // Slabs written in order continue the last range: the list stays short.
  if (!ranges.empty() && ranges.back().second == begin) {
    ranges.back().second = end;
    return;
  }
  ranges.emplace_back(begin, end);
  // A strided slab leaves many ranges; merging now and then bounds them by
  // what is really apart.
  if (ranges.size() >= 1024 && (ranges.size() & (ranges.size() - 1)) == 0) Merge(&ranges);
}

// Compacts in place after sorting; kept never passes i, so no unread range is overwritten.
// Touching ranges join: [0,4) [4,8) [10,12) become [0,8) [10,12).
void WriteMarks::Merge(Ranges* ranges) {
  std::sort(ranges->begin(), ranges->end());
  size_t kept = 0;
  for (size_t i = 0; i < ranges->size(); ++i) {
    if (kept > 0 && (*ranges)[i].first <= (*ranges)[kept - 1].second) {
      (*ranges)[kept - 1].second = std::max((*ranges)[kept - 1].second, (*ranges)[i].second);
      continue;
    }
    (*ranges)[kept++] = (*ranges)[i];
  }
  ranges->resize(kept);
}

std::vector<uint64_t> WriteMarks::Encode() const {
  std::vector<uint64_t> out;
  for (const auto& entry : ranges_) {
    Ranges merged = entry.second;
    Merge(&merged);
    for (const auto& r : merged) {
      out.push_back(entry.first.first);
      out.push_back(entry.first.second);
      out.push_back(r.first);
      out.push_back(r.second);
    }
  }
  return out;
}

bool WriteMarks::Decode(
    const std::vector<uint64_t>& all,
    std::map<std::pair<uint64_t, uint64_t>, std::vector<std::pair<uint64_t, uint64_t>>>* out) {
  if (all.size() % 4 != 0) return false;
  out->clear();
  for (size_t i = 0; i < all.size(); i += 4) {
    // A reversed range ends decoding with out partly filled.
    if (all[i + 2] > all[i + 3]) return false;
    (*out)[{all[i], all[i + 1]}].emplace_back(all[i + 2], all[i + 3]);
  }
  for (auto& entry : *out) Merge(&entry.second);
  return true;
}

}  // namespace internal
}  // namespace zarvo
