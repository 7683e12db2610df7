// options.cpp - parsing zvcopy's command line.
#include "options.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zvcopy {
namespace {

// Turns the command line into CopyOptions. parse_options goes through the words once, handles
// plain flags directly, and matches options that take a value with is_option before handing the
// value to its parser. The first bad word or value ends parsing with `error` set, and options may
// then be partly filled. Whether the storage options suit the output is left to
// unavailable_storage, since the format can depend on the input file.
bool add_name_list(const std::string& list, CopyOptions& options, std::string& error) {
  size_t begin = 0;
  while (true) {
    // An empty list, a doubled comma and a trailing comma all produce an empty name and are
    // refused. Names are appended, so several -v options add up.
    size_t comma = list.find(',', begin);
    std::string name =
        list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    if (name.empty()) {
      error = "empty variable name in '-v " + list + "'";
      return false;
    }
    options.variables.push_back(name);
    if (comma == std::string::npos) return true;
    begin = comma + 1;
  }
}

bool parse_format(const std::string& text, OutputFormat& format, std::string& error) {
  if (text == "compact") {
    format = OutputFormat::compact;
  } else if (text == "large") {
    format = OutputFormat::large;
  } else if (text == "extent") {
    format = OutputFormat::extent;
  } else {
    error = "unknown format '" + text + "' (use compact, large or extent)";
    return false;
  }
  return true;
}

// BYTES with an optional K, M or G (powers of 1024); at least 4K, at most 1G
// so that the slab and the buffer for it stay a reasonable allocation.
bool parse_slab_size(const std::string& text, size_t& bytes, std::string& error) {
  char* end = nullptr;
  errno = 0;
  // strtoull accepts a minus sign and wraps the number, so a leading one is turned away
  // beforehand; `end` then stays null and shift stays -1. Overflow shows only in errno, which is
  // why it is cleared first.
  unsigned long long value =
      text.empty() || text[0] == '-' ? 0 : std::strtoull(text.c_str(), &end, 10);
  int shift = -1;
  if (end && end != text.c_str() && errno == 0) {
    if (*end == '\0')
      shift = 0;
    else if (end[1] == '\0' && (*end == 'K' || *end == 'k'))
      shift = 10;
    else if (end[1] == '\0' && (*end == 'M' || *end == 'm'))
      shift = 20;
    else if (end[1] == '\0' && (*end == 'G' || *end == 'g'))
      shift = 30;
  }
  // The order of the tests matters: a negative shift must not be applied, and limiting value to
  // 2^30 first keeps the shifted result within 2^60. '4K' gives 4096 and passes, '2G' is too
  // large, and '10MB' fails because a letter follows the unit.
  if (shift < 0 || value > (1ULL << 30) || (value << shift) < 4096 ||
      (value << shift) > (1ULL << 30)) {
    error = "bad slab size '" + text + "' (use BYTES, or a number with K, M or G; 4K to 1G)";
    return false;
  }
  bytes = static_cast<size_t>(value << shift);
  return true;
}

// Whether `word` is the option `name` ("--name", "--name=value", or for a
// short name "-nvalue"), and where its attached value begins (null: the
// value is the next word).
bool is_option(const char* word, const char* name, const char*& attached) {
  size_t length = std::strlen(name);
  if (std::strncmp(word, name, length) != 0) return false;
  const char* rest = word + length;
  bool long_name = name[1] == '-';
  if (*rest == '\0') {
    attached = nullptr;
    return true;
  }
  // Keeps '--chunksize' from passing as '--chunks'. A short name takes whatever follows it, so
  // '-vtemp' carries 'temp'.
  if (long_name && *rest != '=') return false;
  attached = long_name ? rest + 1 : rest;
  return true;
}

}  // namespace

bool parse_options(int argc, char** argv, CopyOptions& options, std::string& error) {
  std::vector<std::string> files;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (options_ended || word[0] != '-' || std::strcmp(word, "-") == 0) {
      files.push_back(word);
      continue;
    }
    if (!std::strcmp(word, "--")) {
      options_ended = true;
      continue;
    }
    if (!std::strcmp(word, "-h") || !std::strcmp(word, "--help")) {
      options.help = true;
      continue;
    }
    if (!std::strcmp(word, "--version")) {
      options.version = true;
      continue;
    }
    if (!std::strcmp(word, "-q") || !std::strcmp(word, "--quiet")) {
      options.quiet = true;
      continue;
    }
    if (!std::strcmp(word, "--shuffle")) {
      options.shuffle = true;
      continue;
    }
    const char* names[] = {"--format", "-v",         "--variables", "--records",
                           "--chunks", "--compress", "--slab-size"};
    const char* name = nullptr;
    const char* attached = nullptr;
    // `attached` is set only by the candidate that matches. Null means that the value is the next
    // word, while '--chunks=' gives an empty but present value.
    for (const char* candidate : names) {
      if (is_option(word, candidate, attached)) {
        name = candidate;
        break;
      }
    }
    if (!name) {
      error = std::string("unknown option '") + word + "'";
      return false;
    }
    if (!attached && i + 1 >= argc) {
      error = std::string("option '") + name + "' needs an argument";
      return false;
    }
    // The next word is taken even if it starts with a dash, and the increment keeps the loop from
    // reading it again as an option or file.
    std::string value = attached ? attached : argv[++i];
    bool ok = true;
    if (!std::strcmp(name, "--format")) {
      ok = parse_format(value, options.format, error);
    } else if (!std::strcmp(name, "-v") || !std::strcmp(name, "--variables")) {
      ok = add_name_list(value, options, error);
    } else if (!std::strcmp(name, "--records")) {
      options.records_given = true;
      ok = zvtools::parse_range(value, options.records, error);
    } else if (!std::strcmp(name, "--chunks")) {
      ok = parse_chunk_request(value, options.chunks, error);
    } else if (!std::strcmp(name, "--compress")) {
      ok = parse_compress_request(value, options.compress, error);
    } else {
      // --slab-size is the one name left at this point; a new entry in `names` needs its own
      // branch above.
      ok = parse_slab_size(value, options.slab_bytes, error);
    }
    if (!ok) return false;
  }
  // Help and version need no files, so they return before the count is checked. Errors in other
  // options have still been reported by then.
  if (options.help || options.version) return true;
  if (files.size() != 2) {
    error = files.empty()       ? "no files given (IN and OUT)"
            : files.size() == 1 ? "no output file given"
                                : "too many files (one IN and one OUT)";
    return false;
  }
  options.input = files[0];
  options.output = files[1];
  return true;
}

std::string unavailable_storage(const CopyOptions& options, bool extent_output) {
  // An empty result means that the request can be met. The format is tested first, so --shuffle
  // for another format gets that message even when --compress is missing too.
  bool asked = options.chunks.given || options.compress.given || options.shuffle;
  if (asked && !extent_output)
    return "--chunks, --compress and --shuffle need an output of the extent format "
           "(--format extent)";
  if (options.shuffle && (!options.compress.given || options.compress.codec == 0))
    return "--shuffle needs --compress with a codec (zstd, lz4 or deflate)";
  return "";
}

}  // namespace zvcopy
