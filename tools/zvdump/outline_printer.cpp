// outline_printer.cpp - the text outline: header, dimensions, attributes,
// variables.
#include "outline_printer.hpp"

#include <algorithm>
#include <ostream>

#include "text_escape.hpp"
#include "value_text.hpp"

namespace zvdump {
namespace {

// A name wider than this is not allowed to push its whole column right.
constexpr size_t kMaxNameColumn = 24;

// Adds a plain "s" for every count but 1, giving "0 variables" and "1 variable"; `what` must
// therefore be a noun with a regular plural.
std::string counted(size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Finds the widest text among the items, measured in display columns and capped at kMaxNameColumn.
// A text of 30 columns leaves the column at 24 and pushes only its own row to the right. An empty
// list gives 0.
template <class Items, class Text>
size_t column_width(const Items& items, Text text) {
  size_t width = 0;
  for (const auto& item : items) width = std::max(width, display_width(text(item)));
  return std::min(width, kMaxNameColumn);
}

// Names are escaped one by one, before the brackets and commas are added. A scalar gives "[]".
std::string dims_text(const VarInfo& var) {
  std::string text = "[";
  for (size_t i = 0; i < var.dim_names.size(); ++i)
    text += (i ? ", " : "") + escaped(var.dim_names[i]);
  return text + "]";
}

// A shape of 4, 3 becomes "4 x 3". A scalar gets a word, since an empty string would leave the end
// of its row blank.
std::string shape_text(const VarInfo& var) {
  if (var.shape.empty()) return "scalar";
  std::string text;
  for (size_t i = 0; i < var.shape.size(); ++i)
    text += (i ? " x " : "") + std::to_string(var.shape[i]);
  return text;
}

// Attributes as rows "name  type  value", starting at column `indent`.
void print_atts(std::ostream& os, const std::vector<AttInfo>& atts, size_t indent) {
  // Widths are taken over the escaped names, the same text that is printed, or the columns would
  // not line up.
  size_t name_width = column_width(atts, [](const AttInfo& a) { return escaped(a.name); });
  size_t type_width = column_width(atts, [](const AttInfo& a) { return type_name(a.type); });
  for (const AttInfo& att : atts) {
    // The lead is built as a string before printing because its display width is handed on to
    // write_value_list.
    std::string lead = std::string(indent, ' ') + padded(escaped(att.name), name_width) + "  " +
                       padded(type_name(att.type), type_width) + "  ";
    os << lead;
    if (att.values)
      write_value_list(os, *att.values, att.type, display_width(lead));
    else if (att.wide)
      write_value_list(os, *att.wide, display_width(lead));
    else
      os << "(unreadable)";
    os << '\n';
  }
}

void print_dims(std::ostream& os, const FileOutline& outline) {
  os << "\ndimensions\n";
  if (outline.dims.empty()) os << "  (none)\n";
  size_t name_width = column_width(outline.dims, [](const DimInfo& d) { return escaped(d.name); });
  size_t length_width =
      column_width(outline.dims, [](const DimInfo& d) { return std::to_string(d.length); });
  for (const DimInfo& dim : outline.dims) {
    std::string length = std::to_string(dim.length);
    // Lengths are aligned right: beside 1200, a length of 5 gets three blanks in front. The column
    // width is capped, so std::min keeps the unsigned subtraction from wrapping around.
    os << "  " << padded(escaped(dim.name), name_width) << "  "
       << std::string(length_width - std::min(length_width, length.size()), ' ') << length
       << (dim.is_record ? "  record dimension (current length)" : "") << '\n';
  }
}

// Works in two passes: column widths over all variables, then one row for each, followed by its
// storage line and attributes.
void print_vars(std::ostream& os, const FileOutline& outline) {
  os << "\nvariables\n";
  if (outline.vars.empty()) os << "  (none)\n";
  const auto& vars = outline.vars;
  size_t name_width = column_width(vars, [](const VarInfo& v) { return escaped(v.name); });
  size_t type_width = column_width(vars, [](const VarInfo& v) { return type_name(v.type); });
  size_t dims_width =
      std::max<size_t>(column_width(vars, [](const VarInfo& v) { return dims_text(v); }), 2);
  for (size_t v = 0; v < vars.size(); ++v) {
    const VarInfo& var = vars[v];
    os << "  " << padded(escaped(var.name), name_width) << "  "
       << padded(type_name(var.type), type_width) << "  " << padded(dims_text(var), dims_width)
       << "  " << shape_text(var) << '\n';
    // outline.storage is indexed like outline.vars and stays empty unless storage was read, in
    // which case this line is left out.
    if (v < outline.storage.size())
      os << "      (storage: " << storage_text(outline.storage[v]) << ")\n";
    // Six blanks set the attributes deeper than the variable rows, which start at two.
    print_atts(os, var.atts, 6);
  }
}

}  // namespace

// Pads by display width, not by bytes, so names with multi-byte characters still line up. Text
// that is already wide enough is returned whole, never cut, which also keeps width - shown from
// going below zero.
std::string padded(const std::string& text, size_t width) {
  size_t shown = display_width(text);
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string format_text(ZvFile::FileFormat format) {
  switch (format) {
    case ZvFile::zvFormatCode1:
      return "compact (32-bit)";
    case ZvFile::zvFormatCode2:
      return "large (64-bit)";
    case ZvFile::zvFormatCode3:
      return "extent (64-bit)";
    default:
      return "unknown";
  }
}

// Prints the sections in a fixed order. print_atts writes nothing for an empty list, so the
// "(none)" for global attributes is printed here, while a variable without attributes simply has
// no rows below it.
void print_outline(std::ostream& os, const FileOutline& outline) {
  os << "file     " << escaped(outline.path) << '\n'
     << "format   " << format_text(outline.format) << '\n'
     << "content  " << counted(outline.dims.size(), "dimension") << ", "
     << counted(outline.vars.size(), "variable") << ", "
     << counted(outline.globals.size(), "global attribute") << '\n';
  print_dims(os, outline);
  os << "\nglobal attributes\n";
  if (outline.globals.empty()) os << "  (none)\n";
  print_atts(os, outline.globals, 2);
  print_vars(os, outline);
}

}  // namespace zvdump
