// json_dump.cpp - the JSON document: outline, attributes and values.
#include "json_dump.hpp"

#include <charconv>
#include <cmath>
#include <ostream>

#include "json_writer.hpp"
#include "text_escape.hpp"

namespace zvdump {
namespace {

// NaN and infinities leave as quoted strings because JSON has no number for them; everything else
// takes the shortest text that std::to_chars finds for this exact type. Being a template matters:
// 0.1f prints as 0.1, while the same value widened to double first would print as
// 0.10000000149011612.
template <class Floating>
std::string floating_json(Floating x) {
  if (std::isnan(x)) return "\"NaN\"";
  if (std::isinf(x)) return x > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  // std::to_chars writes no terminating null, so the string must end at result.ptr.
  return std::string(buffer, result.ptr);
}

// Reads element i with the accessor that matches the type. The types not named here go through
// as_int; wide values don't get this far, as element_json takes them from WideValues first.
std::string number_json(ZvValues& values, ZvType type, long i) {
  switch (type) {
    case zvTypeByte:
      return std::to_string(static_cast<unsigned>(values.as_zvbyte(i)));
    case zvTypeShort:
      return std::to_string(values.as_short(i));
    case zvTypeFloat:
      return floating_json(values.as_float(i));
    case zvTypeDouble:
      return floating_json(values.as_double(i));
    default:
      return std::to_string(values.as_int(i));
  }
}

// Element i of a block or an attribute: wide values are exact integers.
std::string element_json(ZvValues* values, const WideValues* wide, ZvType type, long i) {
  return wide ? wide->text(i) : number_json(*values, type, i);
}

// Turns n chars starting at element `first` into one quoted JSON string, with text_length deciding
// how many of the n are kept. When n is 0 the pointer stays at the base, since no element need
// exist at `first`.
std::string text_json(const ZvValues& values, long first, long n) {
  const char* chars = static_cast<const char*>(values.base()) + (n ? first : 0);
  return json_string(chars, text_length(chars, static_cast<size_t>(n)));
}

// Writes one attribute as a member of the object that the caller has open. The object is inline,
// so the value array inside it stays on the same line too.
void write_att(JsonWriter& json, const AttInfo& att) {
  json.key(att.name);
  json.begin_object(true);
  json.key("type");
  json.string(type_name(att.type));
  json.key("value");
  // Neither holder is set when there are no values to show; the member is still written, with
  // null, so that the attribute and its type don't vanish from the output.
  if (!att.values && !att.wide) {
    json.literal("null");
  } else if (att.type == zvTypeChar) {
    // A char attribute becomes one string over all its elements. This branch reads att.values
    // directly, so a char attribute must have it set and not only att.wide.
    json.literal(text_json(*att.values, 0, att.values->num()));
  } else {
    json.begin_array(true);
    long n = att.wide ? att.wide->num() : att.values->num();
    for (long i = 0; i < n; ++i)
      json.literal(element_json(att.values.get(), att.wide.get(), att.type, i));
    json.end_array();
  }
  json.end_object();
}

// Shared by the file's global attributes and those of each variable. An empty list still gives the
// key with an empty object, so scripts can rely on it.
void write_atts(JsonWriter& json, const std::vector<AttInfo>& atts) {
  json.key("attributes");
  json.begin_object();
  for (const AttInfo& att : atts) write_att(json, att);
  json.end_object();
}

void write_longs(JsonWriter& json, const std::vector<long>& numbers) {
  json.begin_array(true);
  for (long n : numbers) json.literal(std::to_string(n));
  json.end_array();
}

// The values from element `first` on along dimensions [dim, end): one array
// level per dimension; for char the last dimension forms a string.
void write_nested(JsonWriter& json, const ValueBlock& block, size_t dim, long first) {
  ZvType type = block.var->type;
  size_t nd = block.count.size();
  bool text = type == zvTypeChar;
  // A scalar has no dimension to open an array for, so its single element, or its text, is written
  // bare.
  if (nd == 0) {
    json.literal(text ? text_json(*block.values, 0, block.values->num())
                      : element_json(block.values.get(), block.wide.get(), type, 0));
    return;
  }
  // The stride is the number of elements one step along `dim` skips: the product of the later
  // counts. With counts 2, 3, 4 it is 12 at dim 0 and 4 at dim 1, so indices 1, 2 start at 1*12 +
  // 2*4 = 20 and the last level writes elements 20 to 23. Counts are used, not the variable's
  // shape, because the block holds only the selected values.
  long stride = 1;
  for (size_t i = dim + 1; i < nd; ++i) stride *= block.count[i];
  // The last dimension of char data ends the recursion as one string instead of an array of
  // characters. A one-dimensional char variable thus comes out as a plain string.
  if (text && dim + 1 == nd) {
    json.literal(text_json(*block.values, first, block.count[dim]));
    return;
  }
  // Only the deepest arrays go on one line. For char that is one level earlier, as the last
  // dimension is already a string: with counts 2, 3, 8 each row of three strings shares a line. A
  // count of 0 writes an empty array at that level.
  bool innermost = dim + 1 == nd || (text && dim + 2 == nd);
  json.begin_array(innermost);
  for (long k = 0; k < block.count[dim]; ++k) {
    if (dim + 1 == nd)
      json.literal(element_json(block.values.get(), block.wide.get(), type, first + k));
    else
      write_nested(json, block, dim + 1, first + k * stride);
  }
  json.end_array();
}

// Writes how one variable is stored. Chunked takes precedence over extents in "kind", whereas
// "layout" tells only chunked from contiguous, so a variable in extents has kind "extents" and
// layout "contiguous".
void write_storage(JsonWriter& json, const StorageInfo& storage) {
  json.key("storage");
  json.begin_object(true);
  json.key("kind");
  json.string(storage.chunked ? "chunks" : storage.extents ? "extents" : "contiguous");
  json.key("layout");
  json.string(storage.chunked ? "chunked" : "contiguous");
  if (storage.extents && !storage.chunked) {
    json.key("extents");
    json.literal(std::to_string(storage.extent_count));
  }
  if (storage.chunked) {
    json.key("chunk_lengths");
    json.begin_array(true);
    for (uint64_t length : storage.chunk_lengths) json.literal(std::to_string(length));
    json.end_array();
    json.key("chunks_stored");
    json.literal(std::to_string(storage.chunk_count));
    if (storage.paged) {
      json.key("index_leaves");
      json.literal(std::to_string(storage.leaves));
    }
  }
  json.key("codec");
  json.string(codec_name(storage.codec));
  json.key("level");
  json.literal(std::to_string(storage.level));
  json.key("shuffle");
  json.literal(storage.shuffle ? "true" : "false");
  json.key("stored_bytes");
  json.literal(std::to_string(storage.stored_bytes));
  json.key("raw_bytes");
  json.literal(std::to_string(storage.raw_bytes));
  json.key("ratio");
  // An empty ratio text means there is no ratio to give; it becomes null, because an empty literal
  // would leave the key without a value.
  std::string ratio = ratio_text(storage);
  json.literal(ratio.empty() ? "null" : ratio);
  json.end_object();
}

// A null `storage` or `block` means that part was not asked for, and its keys are left out
// altogether. "slice" appears only for a partial block, so its absence tells a reader that
// "values" covers the whole variable.
void write_var(JsonWriter& json, const VarInfo& var, const StorageInfo* storage,
               const ValueBlock* block) {
  json.key(var.name);
  json.begin_object();
  json.key("type");
  json.string(type_name(var.type));
  json.key("dimensions");
  json.begin_array(true);
  for (const std::string& name : var.dim_names) json.string(name);
  json.end_array();
  json.key("shape");
  write_longs(json, var.shape);
  write_atts(json, var.atts);
  if (storage) write_storage(json, *storage);
  if (block) {
    if (!block->whole) {
      json.key("slice");
      json.begin_object(true);
      json.key("start");
      write_longs(json, block->start);
      json.key("count");
      write_longs(json, block->count);
      json.end_object();
    }
    json.key("values");
    write_nested(json, *block, 0, 0);
  }
  json.end_object();
}

// The names carry their own quotes because the caller passes them to literal(), which writes text
// as it is.
const char* format_json(ZvFile::FileFormat format) {
  switch (format) {
    case ZvFile::zvFormatCode1:
      return "\"compact\"";
    case ZvFile::zvFormatCode2:
      return "\"large\"";
    case ZvFile::zvFormatCode3:
      return "\"extent\"";
    default:
      return "\"unknown\"";
  }
}

}  // namespace

// Writes the members in a fixed order straight to the stream; nothing is sorted or buffered here.
void write_json(std::ostream& os, const FileOutline& outline,
                const std::vector<ValueBlock>& blocks) {
  JsonWriter json(os);
  json.begin_object();
  json.key("file");
  json.string(outline.path);
  json.key("format");
  json.literal(format_json(outline.format));
  json.key("dimensions");
  json.begin_object();
  for (const DimInfo& dim : outline.dims) {
    json.key(dim.name);
    json.begin_object(true);
    json.key("length");
    json.literal(std::to_string(dim.length));
    json.key("record");
    json.literal(dim.is_record ? "true" : "false");
    json.end_object();
  }
  json.end_object();
  write_atts(json, outline.globals);
  json.key("variables");
  json.begin_object();
  for (size_t v = 0; v < outline.vars.size(); ++v) {
    const VarInfo& var = outline.vars[v];
    const ValueBlock* shown = nullptr;
    // Blocks are matched by address, so block.var must point into this very outline.vars; a copied
    // outline would show no values. If several blocks name one variable, the last one is shown.
    for (const ValueBlock& block : blocks)
      if (block.var == &var) shown = &block;
    // outline.storage runs parallel to outline.vars and is empty when storage was not read, hence
    // the bounds test.
    write_var(json, var, v < outline.storage.size() ? &outline.storage[v] : nullptr, shown);
  }
  json.end_object();
  json.end_object();
  json.finish();
}

}  // namespace zvdump
