#include "format/fill_value.h"

#include <cstring>

#include "format/little_endian.h"
#include "format/types.h"

namespace zarvo {
namespace internal {

FillElement VariableFill(const Variable& var) {
  FillElement fill;
  if (TypeLength(var.type) <= 0) return fill;
  fill.length = static_cast<size_t>(TypeLength(var.type));
  const int at = var.atts.Find(kFillValueName);
  const Attribute* own = at >= 0 ? &var.atts.at(at) : nullptr;
  // Attribute values are held in host order; the element goes to the file.
  if (own != nullptr && own->type == var.type && own->count == 1 &&
      own->values.size() == fill.length)
    std::memcpy(fill.bytes, own->values.data(), fill.length);
  else
    std::memcpy(fill.bytes, FillValue(var.type), fill.length);
  if (!kHostIsLittleEndian) SwapElements(fill.bytes, 1, static_cast<int>(fill.length));
  return fill;
}

void RepeatElement(const FillElement& fill, size_t phase, unsigned char* out, size_t n) {
  const size_t length = fill.length;
  if (length == 0) {
    std::memset(out, 0, n);
    return;
  }
  size_t done = n < length ? n : length;
  for (size_t i = 0; i < done; ++i) out[i] = fill.bytes[(phase + i) % length];
  // Each copy doubles a run that holds whole elements, so the phase holds.
  while (done < n) {
    const size_t piece = n - done < done ? n - done : done;
    std::memcpy(out + done, out, piece);
    done += piece;
  }
}

}  // namespace internal
}  // namespace zarvo
