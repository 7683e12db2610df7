// catalogue.hpp - what zvdump shows of a file, read once through the object
// interface.
//
// Concept.  read_outline copies the file's format, dimensions, variables and
// attributes (with their values) into plain structures, so that the text and
// the JSON printers share one reading of the file.  read_values reads the
// values that the command line asked for: whole variables through
// ZvVar::values, hyperslabs through set_cur and the typed get; the wide
// types, which the object interface lacks, through the core on the same id.
//
// Thread safety: one file, one thread, as the object interface requires.
#ifndef ZVDUMP_CATALOGUE_HPP
#define ZVDUMP_CATALOGUE_HPP

#include <memory>
#include <string>
#include <vector>

#include <zarvo.hpp>

#include "options.hpp"
#include "storage_outline.hpp"
#include "wide_values.hpp"

namespace zvdump {

// A wide type (see wide_values.hpp) has its values in `wide`, the six types
// of the object interface in `values`; both are null when the values could
// not be read.
struct AttInfo {
  std::string name;
  ZvType type = zvTypeNone;
  std::unique_ptr<ZvValues> values;
  std::unique_ptr<WideValues> wide;
};

struct DimInfo {
  std::string name;
  long length = 0;
  bool is_record = false;
};

struct VarInfo {
  int varid = -1;
  std::string name;
  ZvType type = zvTypeNone;
  std::vector<std::string> dim_names;
  std::vector<long> shape;
  std::vector<AttInfo> atts;
};

struct FileOutline {
  std::string path;
  ZvFile::FileFormat format = ZvFile::zvFormatOther;
  std::vector<DimInfo> dims;
  std::vector<VarInfo> vars;
  std::vector<AttInfo> globals;
  std::vector<StorageInfo> storage;  // per variable; empty unless --storage
};

// Values of one variable: the block at `start` with edges `count`.
struct ValueBlock {
  const VarInfo* var = nullptr;
  bool whole = true;
  std::vector<long> start;
  std::vector<long> count;
  std::unique_ptr<ZvValues> values;  // or, for a wide type, `wide`
  std::unique_ptr<WideValues> wide;
};

FileOutline read_outline(const ZvFile& file, const std::string& path);

enum class ReadStatus { ok, usage_error, read_error };

// Reads the blocks asked for, in the file's order of variables.  A name the
// file lacks or a slice outside the shape is a usage error; a read that the
// core refuses is a read error.  `error` then says which.
ReadStatus read_values(const ZvFile& file, const FileOutline& outline, const DumpOptions& options,
                       std::vector<ValueBlock>& blocks, std::string& error);

// The bytes of each variable's values (the record dimension at its current
// length), in id order; saturated at 2^64 - 1.
std::vector<uint64_t> raw_bytes(const FileOutline& outline);

// "byte", "char", ..., "uint64" for the element types; "type N" for
// another code.
std::string type_name(ZvType type);

}  // namespace zvdump

#endif  // ZVDUMP_CATALOGUE_HPP
