// value_copier.cpp - the copy loop.
#include "value_copier.hpp"

#include <new>
#include <utility>

#include <zarvo.h>

#include "slab_walker.hpp"

namespace zvcopy {
namespace {

class Copier {
 public:
  Copier(int input, int output, size_t slab_bytes, Progress& progress)
      : input_(input), output_(output), slab_bytes_(slab_bytes), progress_(progress) {}

  // The region [corner, corner + edges) of a variable; record positions of
  // the output are those of the input less `record_shift`.
  bool copy_region(const VarPlan& var, int output_varid, std::vector<long> corner,
                   std::vector<long> edges, long record_shift, std::string& error) {
    SlabWalker walker(std::move(corner), std::move(edges), var.element_size, slab_bytes_);
    if (!reserve(walker.largest_piece_bytes(), error)) return false;
    std::vector<long> start, count, out_start;
    while (walker.next(start, count)) {
      out_start = start;
      if (var.record) out_start[0] -= record_shift;
      const long* start_ptr = start.empty() ? nullptr : start.data();
      const long* count_ptr = count.empty() ? nullptr : count.data();
      if (zvvarget(input_, var.input_id, start_ptr, count_ptr, buffer_.data()) == -1) {
        error = "cannot read variable '" + var.name + "': " + zvstrerror(zverr);
        return false;
      }
      if (zvvarput(output_, output_varid, out_start.empty() ? nullptr : out_start.data(), count_ptr,
                   buffer_.data()) == -1) {
        error = "cannot write variable '" + var.name + "': " + zvstrerror(zverr);
        return false;
      }
      double bytes = static_cast<double>(var.element_size);
      for (long c : count) bytes *= static_cast<double>(c);
      progress_.add(bytes);
    }
    return true;
  }

 private:
  bool reserve(size_t bytes, std::string& error) {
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
  size_t slab_bytes_;
  Progress& progress_;
  std::vector<unsigned char> buffer_;
};

}  // namespace

bool copy_values(int input, int output, const CopyPlan& plan, const std::vector<int>& output_varids,
                 size_t slab_bytes, Progress& progress, std::string& error) {
  Copier copier(input, output, slab_bytes, progress);
  size_t record_bytes = 0;
  for (size_t i = 0; i < plan.vars.size(); ++i) {
    const VarPlan& var = plan.vars[i];
    if (var.record) {
      record_bytes += var.slice_bytes;
      continue;
    }
    if (!copier.copy_region(var, output_varids[i], std::vector<long>(var.shape.size(), 0),
                            var.shape, 0, error))
      return false;
  }
  if (record_bytes == 0) return true;
  long block = static_cast<long>(slab_bytes / record_bytes);
  if (block < 1) block = 1;
  long end = plan.first_record + plan.record_count;
  for (long first = plan.first_record; first < end; first += block) {
    long records = end - first < block ? end - first : block;
    for (size_t i = 0; i < plan.vars.size(); ++i) {
      const VarPlan& var = plan.vars[i];
      if (!var.record) continue;
      std::vector<long> corner(var.shape.size(), 0), edges = var.shape;
      corner[0] = first;
      edges[0] = records;
      if (!copier.copy_region(var, output_varids[i], corner, edges, plan.first_record, error))
        return false;
    }
  }
  return true;
}

}  // namespace zvcopy
