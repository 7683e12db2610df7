// catalogue.cpp - reading a file's outline and the values asked for.
#include "catalogue.hpp"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <map>

#include <zarvo.h>

namespace zvdump {
namespace {

// Copies a file's structure out of the library's objects into plain structures and then reads the
// requested values. read_outline must come first, since read_values matches the requests by name
// against its variables and takes shapes and types from it. For each chosen variable the slice is
// resolved, its size is held against the machine's memory, and the values come through the core
// for a wide type or through the object interface otherwise. The blocks point into the outline, so
// it must outlive them and its list of variables must stay unchanged.
std::string name_or_empty(const char* name) { return name ? name : ""; }

// varid: the core's id of the attribute's variable, -1 for a global one.
AttInfo read_att(ZvAtt* att, int file_id, int varid) {
  // The attribute object belongs to this function from here on and is freed on return; callers
  // pass the pointer from get_att straight in and must not keep it.
  std::unique_ptr<ZvAtt> owned(att);
  AttInfo info;
  info.name = name_or_empty(owned->name());
  info.type = owned->type();
  // An attribute whose type the object interface reports as zvTypeNone is read through the core by
  // name instead, so only one of the two value members is filled.
  if (info.type == zvTypeNone)
    info.wide = read_wide_att(file_id, varid, info.name, info.type);
  else
    info.values.reset(owned->values());
  return info;
}

VarInfo read_var(const ZvVar& var, int file_id) {
  VarInfo info;
  info.varid = var.id();
  info.name = name_or_empty(var.name());
  info.type = var_type(file_id, info.varid, var.type());
  int ndims = var.num_dims();
  // The array of edges is the caller's to free, and the holder does so on return.
  std::unique_ptr<long[]> edges(var.edges());
  for (int i = 0; i < ndims; ++i) {
    const ZvDim* dim = var.get_dim(i);
    // A dimension that cannot be had still gets a name, so dim_names and shape keep the same
    // length and order.
    info.dim_names.push_back(dim ? name_or_empty(dim->name()) : "?");
    info.shape.push_back(edges[i]);
  }
  for (int i = 0; i < var.num_atts(); ++i)
    if (ZvAtt* att = var.get_att(i)) info.atts.push_back(read_att(att, file_id, info.varid));
  return info;
}

// No dimensions give 1, the single value of a scalar, and an edge of 0 gives 0. The product is
// unchecked here because read_values calls holdable on the same counts first.
long element_count(const std::vector<long>& count) {
  long n = 1;
  for (long c : count) n *= c;
  return n;
}

// Gives the bytes of one value for the memory estimate in holdable; byte, char and unlisted codes
// count as 1.
size_t value_size(ZvType type) {
  if (is_wide_type(type)) return wide_type_size(type);
  switch (type) {
    case zvTypeShort:
      return 2;
    case zvTypeInt:
    case zvTypeFloat:
      return 4;
    case zvTypeDouble:
      return 8;
    default:
      return 1;
  }
}

// False when a block's values could not be held in one buffer: more bytes
// than the machine's memory, or a count that overflows (a file may declare
// petabytes).  The values are held whole before they are printed.
bool holdable(const std::vector<long>& count, ZvType type) {
  long n = 1;
  // The multiplication itself reports overflow, so a wrapped, small-looking product cannot pass.
  // Counts of 1000000 by 1000000 doubles come to 8000000000000 bytes, which a machine with 64 GiB
  // refuses below.
  for (long c : count)
    if (__builtin_mul_overflow(n, c, &n)) return false;
  long bytes = 0;
  if (__builtin_mul_overflow(n, static_cast<long>(value_size(type)), &bytes)) return false;
  const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
  // When the system does not tell its memory, or the product would not fit a long, there is no
  // limit to compare with and the block is let through.
  if (pages <= 0 || page_size <= 0 || pages > LONG_MAX / page_size) return true;
  return bytes <= pages * page_size;
}

// One element type's hyperslab read: a buffer of the class that holds T and
// the typed get that fills it.  An empty block needs no read (and has no
// array to read into).
template <class Buffer, class T>
std::unique_ptr<ZvValues> read_typed(ZvVar& var, std::vector<long>& start, std::vector<long>& count,
                                     long n) {
  // The buffer holds n elements, so n must be the product of the edges that get receives.
  auto buffer = std::make_unique<Buffer>(n);
  if (n == 0) return buffer;
  // The get starts at the variable's cursor, so the cursor has to be set first. A refusal of
  // either call gives null, unlike an empty block, which gives a buffer of no elements.
  if (!var.set_cur(start.data()) || !var.get(static_cast<T*>(buffer->base()), count.data()))
    return nullptr;
  return buffer;
}

// Takes start and count by value because a scalar extends them. The caller's block keeps its empty
// vectors, and n stays right since a scalar already counted as 1.
std::unique_ptr<ZvValues> read_slab(ZvVar& var, std::vector<long> start, std::vector<long> count) {
  long n = element_count(count);
  if (count.empty()) {  // a scalar: hand the core real arrays all the same
    start.push_back(0);
    count.push_back(1);
  }
  switch (var.type()) {
    case zvTypeByte:
      return read_typed<ZvValues_zvbyte, zvbyte>(var, start, count, n);
    case zvTypeChar:
      return read_typed<ZvValues_char, char>(var, start, count, n);
    case zvTypeShort:
      return read_typed<ZvValues_short, short>(var, start, count, n);
    case zvTypeInt:
      return read_typed<ZvValues_int, int>(var, start, count, n);
    case zvTypeFloat:
      return read_typed<ZvValues_float, float>(var, start, count, n);
    case zvTypeDouble:
      return read_typed<ZvValues_double, double>(var, start, count, n);
    default:
      return nullptr;
  }
}

// The last request per variable, -a filling in the others.
std::map<std::string, const ValueRequest*> chosen_requests(const FileOutline& outline,
                                                           const DumpOptions& options,
                                                           std::string& missing) {
  // The map holds pointers into options.requests, so the options must stay in place while it is
  // used.
  std::map<std::string, const ValueRequest*> chosen;
  for (const ValueRequest& request : options.requests) {
    bool known = false;
    for (const VarInfo& var : outline.vars) known |= var.name == request.var;
    // Only the first unknown name is kept for the message; the loop still goes through the
    // remaining requests.
    if (!known && missing.empty()) missing = request.var;
    chosen[request.var] = &request;
  }
  if (options.all_values) {
    // Static because its address leaves the function in the map. The emplace below does not
    // replace an entry, so an explicit request for a variable stands.
    static const ValueRequest whole;
    for (const VarInfo& var : outline.vars) chosen.emplace(var.name, &whole);
  }
  return chosen;
}

}  // namespace

std::vector<uint64_t> raw_bytes(const FileOutline& outline) {
  std::vector<uint64_t> bytes;
  for (const VarInfo& var : outline.vars) {
    // A type without a positive length counts as 0 bytes.
    int length = zvtypelen(static_cast<int>(var.type));
    uint64_t total = length > 0 ? static_cast<uint64_t>(length) : 0;
    for (long edge : var.shape) {
      uint64_t along = edge > 0 ? static_cast<uint64_t>(edge) : 0;
      // Dividing the maximum tells whether the product would overflow without forming it. A
      // saturated total stays saturated through further edges, except that an edge of 0 still
      // brings it to 0.
      total = along != 0 && total > UINT64_MAX / along ? UINT64_MAX : total * along;
    }
    bytes.push_back(total);
  }
  return bytes;
}

// The switch works on int so that the ZV_ codes can stand as cases beside the enumerators of
// ZvType.
std::string type_name(ZvType type) {
  switch (static_cast<int>(type)) {
    case zvTypeByte:
      return "byte";
    case zvTypeChar:
      return "char";
    case zvTypeShort:
      return "short";
    case zvTypeInt:
      return "int";
    case zvTypeFloat:
      return "float";
    case zvTypeDouble:
      return "double";
    case ZV_INT8:
      return "int8";
    case ZV_UINT16:
      return "uint16";
    case ZV_UINT32:
      return "uint32";
    case ZV_INT64:
      return "int64";
    case ZV_UINT64:
      return "uint64";
    default:
      return "type " + std::to_string(static_cast<int>(type));
  }
}

// Leaves the storage list empty. Dimensions, variables and attributes that the interface does not
// return are left out, so a place in these lists need not equal the id in the file; VarInfo
// therefore carries its varid.
FileOutline read_outline(const ZvFile& file, const std::string& path) {
  FileOutline outline;
  outline.path = path;
  outline.format = file.get_format();
  for (int i = 0; i < file.num_dims(); ++i) {
    const ZvDim* dim = file.get_dim(i);
    if (!dim) continue;
    outline.dims.push_back({name_or_empty(dim->name()), dim->size(), dim->is_unlimited() != 0});
  }
  for (int i = 0; i < file.num_vars(); ++i)
    if (const ZvVar* var = file.get_var(i)) outline.vars.push_back(read_var(*var, file.id()));
  for (int i = 0; i < file.num_atts(); ++i)
    if (ZvAtt* att = file.get_att(i)) outline.globals.push_back(read_att(att, file.id(), -1));
  return outline;
}

// Unknown names are refused before any value is read. A later failure returns at once, and the
// blocks already appended stay in the caller's vector.
ReadStatus read_values(const ZvFile& file, const FileOutline& outline, const DumpOptions& options,
                       std::vector<ValueBlock>& blocks, std::string& error) {
  std::string missing;
  auto chosen = chosen_requests(outline, options, missing);
  if (!missing.empty()) {
    error = "no variable named '" + missing + "'";
    return ReadStatus::usage_error;
  }
  for (const VarInfo& info : outline.vars) {
    auto found = chosen.find(info.name);
    if (found == chosen.end()) continue;
    const ValueRequest& request = *found->second;
    ZvVar* var = file.get_var(info.name.c_str());
    ValueBlock block;
    block.var = &info;
    block.whole = request.whole;
    std::string why;
    // The slice fills block.start and block.count, which the memory check and the reads below
    // depend on.
    if (!resolve_slice(request.ranges, info.shape, info.dim_names, block.start, block.count, why)) {
      error = "slice of '" + info.name + "': " + why;
      return ReadStatus::usage_error;
    }
    if (!holdable(block.count, info.type)) {
      error = "the values of '" + info.name + "' are too many to hold in memory";
      return ReadStatus::read_error;
    }
    // The whole variable is read as a value buffer in one go; a hyperslab,
    // or a variable without values yet, goes through the cursor.
    if (is_wide_type(info.type)) {
      block.wide = read_wide_slab(file.id(), info.varid, info.type, block.start, block.count);
    } else if (var) {
      // A whole variable with 0 records goes to read_slab, whose empty but non-null buffer keeps
      // it from being reported as a read error below.
      bool through_values = request.whole && element_count(block.count) > 0;
      block.values = through_values ? std::unique_ptr<ZvValues>(var->values())
                                    : read_slab(*var, block.start, block.count);
    }
    if (!block.values && !block.wide) {
      error = "cannot read the values of '" + info.name + "'";
      return ReadStatus::read_error;
    }
    blocks.push_back(std::move(block));
  }
  return ReadStatus::ok;
}

}  // namespace zvdump
