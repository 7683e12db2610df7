// options.cpp - parsing zvdump's command line.
#include "options.hpp"

#include <cstring>
#include <ostream>

namespace zvdump {
namespace {

// Splits "a,b,c" into whole-variable requests; an empty name is an error.
bool add_name_list(const std::string& list, DumpOptions& options, std::string& error) {
  // Walks the list from comma to comma: for "lat,lon" the first comma is at 3, so `begin` moves to
  // 4 and the second name runs to the end. Names are taken exactly as typed, blanks included.
  size_t begin = 0;
  while (true) {
    size_t comma = list.find(',', begin);
    std::string name =
        list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    // Catches an empty list, a doubled comma and a trailing one: "lat," leaves `begin` at 4, the
    // length of the list, where substr still yields an empty string. Requests for names before the
    // empty one have been added by then, so `options` is not to be used after a failure.
    if (name.empty()) {
      error = "empty variable name in '-v " + list + "'";
      return false;
    }
    ValueRequest request;
    request.var = name;
    options.requests.push_back(request);
    if (comma == std::string::npos) return true;
    begin = comma + 1;
  }
}

// The request is added only once the text has parsed. `whole` has to be cleared, as it defaults to
// true and would otherwise ask for the entire variable.
bool add_slice(const std::string& text, DumpOptions& options, std::string& error) {
  ValueRequest request;
  if (!parse_slice(text, request.var, request.ranges, error)) return false;
  request.whole = false;
  options.requests.push_back(request);
  return true;
}

// The argument of an option given either as "--opt=value", "-ovalue" or as
// the next word.  `attached` is what followed the option in the same word
// (null when nothing did).
bool option_argument(const char* attached, int argc, char** argv, int& i, const std::string& option,
                     std::string& value, std::string& error) {
  // Null and empty differ here: "--values=" passes an empty string, which counts as a given
  // argument and is then rejected as an empty name, while "--values" passes null and takes the
  // next word.
  if (attached) {
    value = attached;
    return true;
  }
  if (i + 1 >= argc) {
    error = "option '" + option + "' needs an argument";
    return false;
  }
  // Moving the caller's `i` on keeps the loop in parse_options from reading the argument again as
  // an option or file. The word is taken whatever it looks like, so "-v --json" asks for a
  // variable named --json.
  value = argv[++i];
  return true;
}

}  // namespace

// Goes through all the words first and judges the combination afterwards, so options may stand
// before or after the file name. Requests are appended in command-line order and repeats are kept;
// nothing is resolved here.
bool parse_options(int argc, char** argv, DumpOptions& options, std::string& error) {
  std::vector<std::string> files;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    // A lone "-" counts as a file name, and so does every word after "--", which is how a file
    // whose name starts with a dash can be given.
    if (options_ended || word[0] != '-' || std::strcmp(word, "-") == 0) {
      files.push_back(word);
      continue;
    }
    std::string value;
    if (std::strcmp(word, "--") == 0) {
      options_ended = true;
    } else if (!std::strcmp(word, "-h") || !std::strcmp(word, "--help")) {
      options.help = true;
    } else if (!std::strcmp(word, "--version")) {
      options.version = true;
    } else if (!std::strcmp(word, "--check")) {
      options.check = true;
    } else if (!std::strcmp(word, "--storage")) {
      options.storage = true;
    } else if (!std::strcmp(word, "-j") || !std::strcmp(word, "--json")) {
      options.json = true;
    } else if (!std::strcmp(word, "-a") || !std::strcmp(word, "--all")) {
      options.all_values = true;
    } else if (!std::strncmp(word, "-v", 2) && std::strncmp(word, "--", 2)) {
      // word[2] is the terminating null for a bare "-v"; otherwise the name list starts there, as
      // in "-vlat,lon". Any other word starting with -v lands here too: "-version" asks for a
      // variable named "ersion".
      if (!option_argument(word[2] ? word + 2 : nullptr, argc, argv, i, "-v", value, error) ||
          !add_name_list(value, options, error))
        return false;
    } else if (!std::strcmp(word, "--values") || !std::strncmp(word, "--values=", 9)) {
      // The condition lets through only the bare word or one with "=" at index 8, so word[8] tells
      // the two apart and the argument starts at word + 9. The --slice branch does the same with 7
      // and 8.
      if (!option_argument(word[8] ? word + 9 : nullptr, argc, argv, i, "--values", value, error) ||
          !add_name_list(value, options, error))
        return false;
    } else if (!std::strcmp(word, "--slice") || !std::strncmp(word, "--slice=", 8)) {
      if (!option_argument(word[7] ? word + 8 : nullptr, argc, argv, i, "--slice", value, error) ||
          !add_slice(value, options, error))
        return false;
    } else {
      error = std::string("unknown option '") + word + "'";
      return false;
    }
  }
  // Help and version need no file, so they return before the file checks, but only after the loop:
  // an unknown option next to --help is still an error.
  if (options.help || options.version) return true;
  if (files.empty()) {
    error = "no file given";
    return false;
  }
  if (files.size() > 1) {
    error = "one file at a time ('" + files[0] + "' and '" + files[1] + "')";
    return false;
  }
  options.path = files[0];
  // This comes after the loop so that the order of the options doesn't matter. Help and version
  // have already returned and need no mention.
  if (options.check &&
      (options.json || options.storage || options.all_values || !options.requests.empty())) {
    error = "--check takes no other options";
    return false;
  }
  return true;
}

// The option list is plain text, not derived from parse_options, so a new or changed option has to
// be entered in both places.
void print_usage(std::ostream& os) {
  os << "Usage: zvdump [OPTIONS] FILE\n"
        "       zvdump --check FILE\n"
        "Print the outline of a zarvo file: its format, dimensions,\n"
        "variables and attributes; values on request.\n"
        "\n"
        "  -v, --values NAME[,NAME...]  also print the values of these "
        "variables\n"
        "  -a, --all                    print the values of every variable\n"
        "      --slice NAME[RANGE,...]  print a hyperslab of NAME; one RANGE\n"
        "                               per dimension, leading ones first:\n"
        "                               I, START:STOP, START:, :STOP or :\n"
        "                               (STOP excluded; negative counts from\n"
        "                               the end; missing ranges mean all)\n"
        "  -j, --json                   write one JSON object instead of text\n"
        "      --storage                show how each variable is stored:\n"
        "                               contiguous or chunked (chunk lengths,\n"
        "                               codec, level, shuffle), stored and\n"
        "                               raw bytes and their ratio\n"
        "      --check                  verify the prologue and both header\n"
        "                               slots (root slots and the header\n"
        "                               blobs they name in the extent\n"
        "                               format) and every stored chunk; name\n"
        "                               what is damaged\n"
        "  -h, --help                   print this help and exit\n"
        "      --version                print the version and exit\n"
        "\n"
        "Options may be repeated; a later selection of a variable replaces\n"
        "an earlier one.  In JSON, NaN and infinite values are written as\n"
        "the strings \"NaN\", \"Infinity\" and \"-Infinity\".\n"
        "\n"
        "Examples:\n"
        "  zvdump data.zv\n"
        "  zvdump -v lat,lon data.zv\n"
        "  zvdump --slice 'temp[-1, 0:10]' data.zv   (quote the brackets)\n"
        "  zvdump --json -a data.zv | jq .variables.temp.shape\n"
        "\n"
        "Exit status: 0 on success, 1 when the file cannot be opened or "
        "read,\n"
        "2 on a usage error.  With --check: 0 when nothing is damaged, 1 when\n"
        "anything is (also a damaged slot the file can still be opened without).\n";
}

}  // namespace zvdump
