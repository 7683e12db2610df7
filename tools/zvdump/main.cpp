// zvdump - prints what a zarvo file holds: its outline, and values on
// request, as text or as JSON.
//
// Exit status: 0 on success, 1 when the file cannot be opened or its values
// cannot be read ("zvdump: FILE: message" on standard error), 2 on a usage
// error (a bad option, a variable the file lacks, a slice outside the
// variable).
#include <iostream>
#include <new>
#include <stdexcept>

#include <zarvo.h>
#include <zarvo.hpp>

#include "catalogue.hpp"
#include "header_check.hpp"
#include "json_dump.hpp"
#include "open_failure.hpp"
#include "options.hpp"
#include "outline_printer.hpp"
#include "text_escape.hpp"
#include "values_printer.hpp"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Messages hold paths and names as the user gave them, which may hold
// terminal escapes: they are printed escaped, as the outline prints names.
int usage_error(const std::string& message) {
  std::cerr << "zvdump: " << zvdump::escaped(message) << "\n"
            << "Try 'zvdump --help' for more information.\n";
  return kExitUsage;
}

int file_error(const std::string& path, const std::string& message) {
  std::cerr << "zvdump: " << zvdump::escaped(path) << ": " << zvdump::escaped(message) << "\n";
  return kExitFailure;
}

// The outline, and the values asked for, on standard output.
int dump(const ZvFile& file, const zvdump::DumpOptions& options) {
  zvdump::FileOutline outline = zvdump::read_outline(file, options.path);
  std::vector<zvdump::ValueBlock> blocks;
  std::string error;
  int format = outline.format == ZvFile::zvFormatCode3   ? 3
               : outline.format == ZvFile::zvFormatCode2 ? 2
                                                         : 1;
  if (options.storage && !zvdump::read_storage(options.path, format, zvdump::raw_bytes(outline),
                                               outline.storage, error))
    return file_error(options.path, error);
  switch (zvdump::read_values(file, outline, options, blocks, error)) {
    case zvdump::ReadStatus::ok:
      break;
    case zvdump::ReadStatus::usage_error:
      return usage_error(options.path + ": " + error);
    case zvdump::ReadStatus::read_error:
      return file_error(options.path, error);
  }

  if (options.json) {
    zvdump::write_json(std::cout, outline, blocks);
  } else {
    zvdump::print_outline(std::cout, outline);
    zvdump::print_values(std::cout, blocks);
  }
  std::cout.flush();
  if (!std::cout) return file_error("standard output", "write failed");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zvdump::DumpOptions options;
  std::string error;
  if (!zvdump::parse_options(argc, argv, options, error)) return usage_error(error);
  if (options.help) {
    zvdump::print_usage(std::cout);
    return 0;
  }
  if (options.version) {
    std::cout << "zvdump " << ZVDUMP_VERSION << "\n";
    return 0;
  }

  if (options.check) return zvdump::run_check(options.path, std::cout);

  ZvFile file(options.path.c_str(), ZvFile::zvOpenWithFormat);
  if (!file.is_valid())
    return file_error(options.path, zvtools::open_failure(options.path, file.open_status()));

  // Values are held whole before they are printed: a file may declare more
  // than memory holds, which ends in a message and status 1.
  try {
    return dump(file, options);
  } catch (const std::bad_alloc&) {
    return file_error(options.path, "not enough memory for the values asked for");
  } catch (const std::length_error&) {
    return file_error(options.path, "not enough memory for the values asked for");
  }
}
