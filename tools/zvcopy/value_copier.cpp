// value_copier.cpp - the copy loop.
#include "value_copier.hpp"

#include <cstring>
#include <new>
#include <utility>

#include <zarvo.h>

#include "chunk_slab_walker.hpp"
#include "fill_skipping.hpp"
#include "slab_walker.hpp"

namespace zvcopy {
namespace {

// Copies the planned values from one open file to the other through a single buffer that Copier
// owns and reuses. copy_values handles the fixed and the chunked variables in one pass over the
// plan, then the unchunked record variables in blocks of records. Both Copier methods ask a walker
// for the next piece, read it, write it or leave out its fill, and report its bytes to progress.
// With skip_fill, restore_record_count must run last, because it compares the record count that
// the finished copy left behind. The index into plan.vars is also the index into output_varids.
bool all_fill(const unsigned char* values, size_t bytes, const FillPattern& fill) {
  size_t width = fill.bytes.size();
  // An empty pattern answers false, so the piece is written, and the loop below never steps by 0.
  // A length that is no multiple of the width, such as 10 bytes of 4-byte values, also answers
  // false.
  if (width == 0 || bytes % width != 0) return false;
  for (size_t at = 0; at < bytes; at += width)
    if (std::memcmp(values + at, fill.bytes.data(), width) != 0) return false;
  return true;
}

class Copier {
 public:
  Copier(int input, int output, bool skip_fill, size_t slab_bytes, Progress& progress)
      : input_(input),
        output_(output),
        skip_fill_(skip_fill),
        slab_bytes_(slab_bytes),
        progress_(progress) {}

  // The region [corner, corner + edges) of a variable; record positions of
  // the output are those of the input less `record_shift`.
  bool copy_region(const VarPlan& var, int output_varid, std::vector<long> corner,
                   std::vector<long> edges, long record_shift, std::string& error) {
    // The walker comes before the buffer because it alone knows the largest piece it will hand
    // out; once that size is reserved, each read in the loop fits.
    SlabWalker walker(std::move(corner), std::move(edges), var.element_size, slab_bytes_);
    if (!reserve(walker.largest_piece_bytes(), error)) return false;
    std::vector<long> start, count, out_start;
    FillPattern fill;
    if (skip_fill_) fill = read_fill_pattern(output_, output_varid, var.type);
    while (walker.next(start, count)) {
      out_start = start;
      // Only the output position moves, and the read below still uses the input's. With a shift of
      // 100, input record 130 lands in output record 30.
      if (var.record) out_start[0] -= record_shift;
      // A variable without dimensions has empty vectors here, and the calls then get null pointers
      // for its position and edges.
      const long* start_ptr = start.empty() ? nullptr : start.data();
      const long* count_ptr = count.empty() ? nullptr : count.data();
      if (zvvarget(input_, var.input_id, start_ptr, count_ptr, buffer_.data()) == -1) {
        error = "cannot read variable '" + var.name + "': " + zvstrerror(zverr);
        return false;
      }
      if (skip_fill_) {
        bool skipped_all = false;
        if (!write_skipping_fill(output_, output_varid, var.name, out_start, count, buffer_.data(),
                                 var.element_size, fill, skipped_all, error))
          return false;
      } else if (zvvarput(output_, output_varid, out_start.empty() ? nullptr : out_start.data(),
                          count_ptr, buffer_.data()) == -1) {
        error = "cannot write variable '" + var.name + "': " + zvstrerror(zverr);
        return false;
      }
      // Skipped fill counts as progress too, so the total does not depend on how much was written.
      // For a scalar the loop does not run and one element is counted.
      double bytes = static_cast<double>(var.element_size);
      for (long c : count) bytes *= static_cast<double>(c);
      progress_.add(bytes);
    }
    return true;
  }

  // All the variable's values (its records from `first_record` on, `records`
  // of them) into a chunked output variable, in pieces of whole chunks, so
  // that each chunk is put once.  Into the extent format a piece of fill
  // values alone is not written: its chunks read as fill and take no space.
  bool copy_chunked(const VarPlan& var, int output_varid, long first_record, long records,
                    std::string& error) {
    std::vector<long> edges = var.shape;
    // The walker runs in output coordinates, where the first copied record is 0, so its pieces
    // line up with the output's chunks. Only the read is shifted: with first_record 5 and chunks
    // of 4 records, output records 0 to 3 come from input records 5 to 8.
    if (var.record) edges[0] = records;
    ChunkSlabWalker walker(edges, var.chunk_lengths, var.element_size, slab_bytes_);
    if (!reserve(walker.largest_piece_bytes(), error)) return false;
    FillPattern fill;
    if (skip_fill_) fill = read_fill_pattern(output_, output_varid, var.type);
    std::vector<long> start, count, in_start;
    while (walker.next(start, count)) {
      in_start = start;
      if (var.record) in_start[0] += first_record;
      size_t bytes = var.element_size;
      for (long c : count) bytes *= static_cast<size_t>(c);
      if (zvvarget(input_, var.input_id, in_start.data(), count.data(), buffer_.data()) == -1) {
        error = "cannot read variable '" + var.name + "': " + zvstrerror(zverr);
        return false;
      }
      // The piece is written or left out as a whole: a single value that differs from the fill
      // sends all of it, fill included.
      if (!(skip_fill_ && all_fill(buffer_.data(), bytes, fill)) &&
          zvvarput(output_, output_varid, start.data(), count.data(), buffer_.data()) == -1) {
        error = "cannot write variable '" + var.name + "': " + zvstrerror(zverr);
        return false;
      }
      progress_.add(static_cast<double>(bytes));
    }
    return true;
  }

 private:
  bool reserve(size_t bytes, std::string& error) {
    // The buffer only grows, so it settles at the largest piece seen and later variables reuse it.
    if (buffer_.size() >= bytes) return true;
    try {
      buffer_.resize(bytes);
    } catch (const std::bad_alloc&) {
      error = "not enough memory for a buffer of " + std::to_string(bytes) + " bytes";
      return false;
    }
    return true;
  }

  int input_;
  int output_;
  bool skip_fill_;
  size_t slab_bytes_;
  Progress& progress_;
  std::vector<unsigned char> buffer_;
};

// Records whose values were all skipped as fill at the end of the copy
// leave the output short of records: one fill value written into the last
// record (of the record variable with the smallest records, so that the
// least is filled before it) brings the count back.
bool restore_record_count(int output, const CopyPlan& plan, const std::vector<int>& output_varids,
                          std::string& error) {
  int recdim = -1;
  long numrecs = 0;
  if (plan.record_count == 0 || zvinquire(output, nullptr, nullptr, nullptr, &recdim) == -1 ||
      recdim == -1 || zvdiminq(output, recdim, nullptr, &numrecs) == -1 ||
      numrecs >= plan.record_count)
    return true;
  // The size of the list stands for "none chosen yet". The strict comparison keeps the first of
  // several variables with equally small records.
  size_t chosen = plan.vars.size();
  for (size_t i = 0; i < plan.vars.size(); ++i)
    if (plan.vars[i].record &&
        (chosen == plan.vars.size() || plan.vars[i].slice_bytes < plan.vars[chosen].slice_bytes))
      chosen = i;
  if (chosen == plan.vars.size()) return true;
  const VarPlan& var = plan.vars[chosen];
  FillPattern fill = read_fill_pattern(output, output_varids[chosen], var.type);
  std::vector<long> start(var.shape.size(), 0), count(var.shape.size(), 1);
  // Records count from 0, so for a plan of 10 records the value goes to record 9, at index 0 of
  // the other dimensions.
  start[0] = plan.record_count - 1;
  // The put reads element_size bytes from the pattern, so a pattern of another width must not
  // reach it.
  if (fill.bytes.size() == var.element_size &&
      zvvarput(output, output_varids[chosen], start.data(), count.data(), fill.bytes.data()) != -1)
    return true;
  error = "cannot write variable '" + var.name + "': " + zvstrerror(zverr);
  return false;
}

}  // namespace

bool copy_values(int input, int output, bool skip_fill, const CopyPlan& plan,
                 const std::vector<int>& output_varids, size_t slab_bytes, Progress& progress,
                 std::string& error) {
  Copier copier(input, output, skip_fill, slab_bytes, progress);
  size_t record_bytes = 0;
  for (size_t i = 0; i < plan.vars.size(); ++i) {
    const VarPlan& var = plan.vars[i];
    // This test comes before the record test, so a chunked record variable is copied here with all
    // its records and adds nothing to record_bytes.
    if (!var.chunk_lengths.empty()) {
      if (!copier.copy_chunked(var, output_varids[i], plan.first_record, plan.record_count, error))
        return false;
      continue;
    }
    if (var.record) {
      record_bytes += var.slice_bytes;
      continue;
    }
    if (!copier.copy_region(var, output_varids[i], std::vector<long>(var.shape.size(), 0),
                            var.shape, 0, error))
      return false;
  }
  // Without this return the division below would divide by zero when no unchunked variable has
  // record bytes.
  if (record_bytes == 0)
    return !skip_fill || restore_record_count(output, plan, output_varids, error);
  // A slab of 1000000 bytes and records of 300000 give blocks of 3 records. Records of 4000000
  // bytes give 0, raised to 1 so that the loop advances; copy_region then cuts that record into
  // smaller pieces.
  long block = static_cast<long>(slab_bytes / record_bytes);
  if (block < 1) block = 1;
  long end = plan.first_record + plan.record_count;
  for (long first = plan.first_record; first < end; first += block) {
    // The last block takes what is left: 10 records in blocks of 4 go as 4, 4 and 2.
    long records = end - first < block ? end - first : block;
    for (size_t i = 0; i < plan.vars.size(); ++i) {
      const VarPlan& var = plan.vars[i];
      if (!var.record || !var.chunk_lengths.empty()) continue;
      std::vector<long> corner(var.shape.size(), 0), edges = var.shape;
      corner[0] = first;
      edges[0] = records;
      if (!copier.copy_region(var, output_varids[i], corner, edges, plan.first_record, error))
        return false;
    }
  }
  return !skip_fill || restore_record_count(output, plan, output_varids, error);
}

}  // namespace zvcopy
