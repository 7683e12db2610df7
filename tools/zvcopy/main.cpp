// zvcopy - copies a zarvo file, whole or a selection of its variables and
// records, into a new file, with bounded memory.
//
// Exit status: 0 on success, 1 when a file cannot be read or written
// ("zvcopy: FILE: message" on standard error; OUT is then left as it was),
// 2 on a usage error (a bad option, a variable the file lacks, chunks or a
// codec for a format without them, IN and OUT the same file).
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include <zarvo.h>

#include "chunk_layout.hpp"
#include "copy_plan.hpp"
#include "open_failure.hpp"
#include "options.hpp"
#include "progress.hpp"
#include "schema_writer.hpp"
#include "staged_output.hpp"
#include "value_copier.hpp"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int usage_error(const std::string& message) {
  std::cerr << "zvcopy: " << message << "\n"
            << "Try 'zvcopy --help' for more information.\n";
  return kExitUsage;
}

int file_error(const std::string& path, const std::string& message) {
  std::cerr << "zvcopy: " << path << ": " << message << "\n";
  return kExitFailure;
}

// Refuses to copy a file onto itself (also through another name), and onto
// a folder.  Returns 0 when OUT may be written.
int check_output_path(const zvcopy::CopyOptions& options) {
  struct stat in_info, out_info;
  if (stat(options.output.c_str(), &out_info) != 0) return 0;
  if (stat(options.input.c_str(), &in_info) == 0 && in_info.st_dev == out_info.st_dev &&
      in_info.st_ino == out_info.st_ino)
    return usage_error("'" + options.input + "' and '" + options.output + "' are the same file");
  if (S_ISDIR(out_info.st_mode)) return file_error(options.output, "is a directory");
  return 0;
}

// ZV_FORMAT_COMPACT, ZV_FORMAT_LARGE or ZV_FORMAT_EXTENT.
int output_format(const zvcopy::CopyOptions& options, int input_format) {
  switch (options.format) {
    case zvcopy::OutputFormat::compact:
      return ZV_FORMAT_COMPACT;
    case zvcopy::OutputFormat::large:
      return ZV_FORMAT_LARGE;
    case zvcopy::OutputFormat::extent:
      return ZV_FORMAT_EXTENT;
    default:
      return input_format;
  }
}

int copy(int input, const zvcopy::CopyOptions& options) {
  zvcopy::CopyPlan plan;
  std::string error;
  switch (zvcopy::build_plan(input, options, plan, error)) {
    case zvcopy::PlanStatus::ok:
      break;
    case zvcopy::PlanStatus::usage_error:
      return usage_error(options.input + ": " + error);
    case zvcopy::PlanStatus::read_error:
      return file_error(options.input, error);
  }
  int format = output_format(options, plan.input_format);
  std::string unavailable = zvcopy::unavailable_storage(options, format == ZV_FORMAT_EXTENT);
  if (!unavailable.empty()) return usage_error(unavailable);
  std::vector<zvcopy::StorageChoice> storage(plan.vars.size());
  if (format == ZV_FORMAT_EXTENT && !zvcopy::choose_storage(input, plan, options, storage, error))
    return usage_error(options.input + ": " + error);
  zvcopy::StagedOutput output;
  if (!output.create(options.output, format, error)) return file_error(options.output, error);
  std::vector<int> output_varids;
  if (!zvcopy::define_schema(input, output.id(), plan, storage, output_varids, error))
    return file_error(options.output, error);
  if (zvendef(output.id()) == -1)
    return file_error(options.output, std::string("cannot define the copy: ") + zvstrerror(zverr));
  zvcopy::read_output_chunks(output.id(), output_varids, plan);

  zvcopy::Progress progress(plan.total_bytes, !options.quiet && isatty(STDERR_FILENO));
  bool copied = zvcopy::copy_values(input, output.id(), format == ZV_FORMAT_EXTENT, plan,
                                    output_varids, options.slab_bytes, progress, error);
  progress.finish();
  if (!copied) return file_error(options.input + " -> " + options.output, error);
  if (!output.commit(error)) return file_error(options.output, error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zvcopy::CopyOptions options;
  std::string error;
  if (!zvcopy::parse_options(argc, argv, options, error)) return usage_error(error);
  if (options.help) {
    zvcopy::print_usage(std::cout);
    return 0;
  }
  if (options.version) {
    std::cout << "zvcopy " << ZVCOPY_VERSION << "\n";
    return 0;
  }
  if (int refused = check_output_path(options)) return refused;

  int input = -1;
  int status = zv__open(options.input.c_str(), ZV_NOWRITE, nullptr, &input);
  if (status != ZV_NOERR)
    return file_error(options.input, zvtools::open_failure(options.input, status));
  int result = copy(input, options);
  zvclose(input);
  return result;
}
