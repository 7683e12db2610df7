// workloads.hpp - the groups of the benchmark, one function per workload.
// Each takes the folder for its data files (on the filesystem under test)
// and returns its variants and rows.  See docs/performance.md.
#ifndef ZARVO_BENCH_WORKLOADS_HPP
#define ZARVO_BENCH_WORKLOADS_HPP

#include <string>

#include "suite.hpp"

namespace bench {

Group bulk_write_group(const std::string& dir);        // W1
Group bulk_read_group(const std::string& dir);         // W2
Group record_append_group(const std::string& dir);     // W3
Group time_series_group(const std::string& dir);       // W4
Group metadata_group(const std::string& dir);          // W5
Group small_slab_group(const std::string& dir);        // W6
Group interface_group(const std::string& dir);         // W7
Group extent_redefine_group(const std::string& dir);   // W8
Group extent_lazy_fill_group(const std::string& dir);  // W9
Group chunk_field_group(const std::string& dir);       // W10
Group fill_append_group(const std::string& dir);       // W13
Group column_group(const std::string& dir);            // W14
Group open_read_group(const std::string& dir);         // W15
Group commit_cost_group(const std::string& dir);       // W16

}  // namespace bench

#endif
