// list_file - prints the dimensions, variables and attributes of a zarvo
// file through the object interface.
//
//   list_file [PATH]     (default: example.zv, as the core example writes it)
#include <zarvo.h>
#include <zarvo.hpp>

#include <cstdio>
#include <memory>

namespace {

// The range check comes before the lookup, so a code outside the table yields "unknown" instead of
// reading past its end.
const char* type_name(ZvType type) {
  static const char* const names[] = {"none", "byte", "char", "short", "int", "float", "double"};
  return type >= zvTypeNone && type <= zvTypeDouble ? names[type] : "unknown";
}

// A name can be null, as when a variable's inquiry failed, and must not reach a %s conversion.
const char* shown(const char* name) { return name ? name : "?"; }

// The attribute's values: text for char attributes, numbers otherwise.
void print_attribute(const ZvAtt& att, const char* indent) {
  std::printf("%s%s (%s, %ld): ", indent, shown(att.name()), type_name(att.type()), att.num_vals());
  // The buffer is the caller's to delete; the smart pointer frees it on the early returns too.
  std::unique_ptr<ZvValues> values(att.values());
  if (!values) {
    std::printf("(unreadable)\n");
    return;
  }
  // The precision limits the output to the number of stored characters, so the text needs no
  // terminating zero.
  if (att.type() == zvTypeChar) {
    std::printf("\"%.*s\"\n", static_cast<int>(values->num()),
                static_cast<const char*>(values->base()));
    return;
  }
  for (long i = 0; i < values->num(); ++i) {
    // Each call returns a new array, released with delete[] at the end of the pass.
    std::unique_ptr<char[]> text(values->as_string(i));
    std::printf("%s%s", i ? ", " : "", text.get());
  }
  std::printf("\n");
}

// Works for a file and for a variable alike, since both offer get_att by index. Each attribute
// handle belongs to the caller and is freed before the next is fetched; an index that gives none
// is skipped.
template <class Holder>
void print_attributes(const Holder& holder, int count, const char* indent) {
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<ZvAtt> att(holder.get_att(i));
    if (att) print_attribute(*att, indent);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "example.zv";
  ZvFile file(path);
  if (!file.is_valid()) {
    std::fprintf(stderr, "list_file: %s: %s\n", path, zvstrerror(file.open_status()));
    return 1;
  }
  std::printf("%s (%s format)\n", path,
              file.get_format() == ZvFile::zvFormatCode2 ? "large" : "compact");

  std::printf("dimensions: %d\n", file.num_dims());
  for (int i = 0; i < file.num_dims(); ++i) {
    const ZvDim* dim = file.get_dim(i);
    if (!dim) continue;
    std::printf("  %-12s %ld%s\n", shown(dim->name()), dim->size(),
                dim->is_unlimited() ? "  (record dimension)" : "");
  }

  std::printf("variables: %d\n", file.num_vars());
  for (int i = 0; i < file.num_vars(); ++i) {
    // Unlike the attribute handles, variables and dimensions are not deleted here.
    const ZvVar* var = file.get_var(i);
    if (!var) continue;
    std::printf("  %-12s %-7s [", shown(var->name()), type_name(var->type()));
    for (int d = 0; d < var->num_dims(); ++d) {
      const ZvDim* dim = var->get_dim(d);
      std::printf("%s%s", d ? ", " : "", dim ? shown(dim->name()) : "?");
    }
    // The count is the product of the dimension lengths: 1 for a variable without dimensions, 0
    // for a record variable that has no records yet.
    std::printf("]  %ld values\n", var->num_vals());
    print_attributes(*var, var->num_atts(), "    ");
  }

  std::printf("global attributes: %d\n", file.num_atts());
  // The file itself is the holder here, so these are its global attributes.
  print_attributes(file, file.num_atts(), "  ");
  return 0;
}
