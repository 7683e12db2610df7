// convert_values - reads a hyperslab and converts its values to other types.
//
//   convert_values [PATH]    (default grid.zv, as grid_write writes it)
//
// Shows the two ways to read: a hyperslab into your own array (set_cur and
// get), and values handed out in a value buffer (values, get_att), whose
// as_* conversions check ranges: a value that does not fit the target type
// comes back as that type's fill value instead of a wrapped-around number.
#include <zarvo.h>

#include <cstdio>
#include <iostream>

#include <zarvo.hpp>

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "grid.zv";

  ZvFile file(path);  // opens read-only
  if (!file.is_valid()) {
    std::fprintf(stderr, "convert_values: cannot open %s: %s\n", path,
                 zvstrerror(file.open_status()));
    return 1;
  }
  ZvVar* temp = file.get_var("temperature");
  if (!temp || temp->type() != zvTypeFloat || temp->num_dims() != 2) {
    std::fprintf(stderr, "convert_values: no float temperature(lat, lon)\n");
    return 1;
  }

  // 1. A 2 x 3 hyperslab starting at (lat 3, lon 2), into a float array:
  //    the array's type must be the variable's own type.
  float slab[2 * 3];
  if (!temp->set_cur(3, 2) || !temp->get(slab, 2, 3)) {
    std::fprintf(stderr, "convert_values: cannot read the hyperslab\n");
    return 1;
  }

  // 2. Put the values in a buffer to convert them one by one.  Kelvin
  //    values do not fit a byte (0..255): as_zvbyte gives zvFillByte (129).
  ZvValues_float values(6, slab);
  std::cout << "hyperslab [3:5, 2:5]: " << values << "\n";
  for (long n = 0; n < values.num(); ++n) {
    char* text = values.as_string(n);  // a new text: delete[] it
    std::cout << "  " << text << " K -> int " << values.as_int(n) << ", short "
              << values.as_short(n) << ", byte " << static_cast<int>(values.as_zvbyte(n))
              << (values.as_zvbyte(n) == zvFillByte ? " (does not fit)" : "") << "\n";
    delete[] text;
  }

  // 3. Attributes come as handles; their values convert the same way.
  ZvAtt* units = temp->get_att("units");
  ZvAtt* range = temp->get_att("valid_range");
  if (units && range) {
    char* unit_text = units->as_string(0);
    std::cout << "units " << unit_text << ", valid range " << range->as_double(0) << " to "
              << range->as_double(1) << "\n";
    delete[] unit_text;
  }
  delete units;  // handles belong to the caller
  delete range;

  // 4. A whole variable in one buffer: here the byte mask, summed as ints.
  ZvValues* land = file.get_var("land") ? file.get_var("land")->values() : nullptr;
  if (!land) {
    std::fprintf(stderr, "convert_values: cannot read land\n");
    return 1;
  }
  long land_points = 0;
  for (long n = 0; n < land->num(); ++n) land_points += land->as_int(n);
  std::cout << land_points << " of " << land->num() << " points are land\n";
  delete land;
  return 0;
}
