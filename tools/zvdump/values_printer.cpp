// values_printer.cpp - values as lists and labelled rows.
#include "values_printer.hpp"

#include <algorithm>
#include <ostream>

#include "outline_printer.hpp"
#include "text_escape.hpp"
#include "value_text.hpp"

namespace zvdump {
namespace {

// Prints blocks of values under one heading, in one of two layouts. print_block writes a block of
// at most one dimension after its title through write_value_list, and passes a larger one that has
// elements to print_rows, which prepares all labels and number texts before it writes the first
// row. Where a block has a wide buffer, that one is read instead of the plain one.
constexpr size_t kRowIndent = 4;

std::string block_title(const ValueBlock& block) {
  std::string title = "  " + escaped(block.var->name);
  if (!block.whole) title += slice_text(block.start, block.count);
  return title;
}

long product(const std::vector<long>& values, size_t first, size_t last) {
  long n = 1;
  for (size_t i = first; i < last; ++i) n *= values[i];
  return n;
}

// "[i, j, *]" for row `row` of the block, counting in the file's indices.
std::string row_label(const ValueBlock& block, long row) {
  size_t leading = block.count.size() - 1;
  std::vector<long> index(leading);
  // Peels the indices off from the last leading dimension, which varies fastest. With count {2, 3,
  // 4} and start {1, 0, 0}, row 4 gives 4 % 3 = 1, then 4 / 3 = 1 and 1 + 1 % 2 = 2, so the label
  // is "[2, 1, *]".
  for (size_t i = leading; i-- > 0;) {
    index[i] = block.start[i] + row % block.count[i];
    row /= block.count[i];
  }
  std::string label = "[";
  for (size_t i = 0; i < leading; ++i) label += std::to_string(index[i]) + ", ";
  return label + "*]";
}

void print_rows(std::ostream& os, const ValueBlock& block) {
  os << block_title(block) << '\n';
  long row_length = block.count.back();
  long rows = product(block.count, 0, block.count.size() - 1);
  std::vector<std::string> labels;
  size_t label_width = 0;
  // All labels are built before any row is written, because the widest one sets the padding of
  // every row.
  for (long r = 0; r < rows; ++r) {
    labels.push_back(row_label(block, r));
    label_width = std::max(label_width, labels.back().size());
  }
  ZvType type = block.var->type;
  std::vector<std::string> texts;
  if (block.wide)
    texts = element_texts(*block.wide);
  else if (type != zvTypeChar)
    texts = element_texts(*block.values, type);
  const char* chars = type == zvTypeChar ? static_cast<const char*>(block.values->base()) : nullptr;
  // Continuation lines must start under the first value: with the label "[1, 0, *]" that is 4 + 9
  // + 2 = 15.
  size_t column = kRowIndent + label_width + 2;
  for (long r = 0; r < rows; ++r) {
    os << std::string(kRowIndent, ' ') << padded(labels[r], label_width) << "  ";
    // The buffer holds the rows back to back, so with rows of 4 elements row 2 starts at element
    // 8.
    size_t first = static_cast<size_t>(r * row_length);
    if (type == zvTypeChar)
      os << quoted_text(chars + first, static_cast<size_t>(row_length));
    else
      write_wrapped(os, texts, first, first + static_cast<size_t>(row_length), column);
    os << '\n';
  }
}

void print_block(std::ostream& os, const ValueBlock& block) {
  long size = block.wide ? block.wide->num() : block.values->num();
  if (block.count.size() > 1 && size == 0) {
    os << block_title(block) << " = (none)\n";
    return;
  }
  if (block.count.size() <= 1) {
    // The width is taken in columns, not bytes, because a name may hold multi-byte UTF-8 that
    // would push continuation lines too far right.
    std::string lead = block_title(block) + " = ";
    os << lead;
    if (block.wide)
      write_value_list(os, *block.wide, display_width(lead));
    else
      write_value_list(os, *block.values, block.var->type, display_width(lead));
    os << '\n';
    return;
  }
  print_rows(os, block);
}

}  // namespace

void print_values(std::ostream& os, const std::vector<ValueBlock>& blocks) {
  if (blocks.empty()) return;
  os << "\nvalues\n";
  for (const ValueBlock& block : blocks) print_block(os, block);
}

}  // namespace zvdump
