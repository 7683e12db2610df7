#include "api/too_big_hint.h"

#include <zarvo.h>

#include "format/extent_layout.h"
#include "format/header_codec.h"
#include "format/layout.h"
#include "format/prologue.h"

namespace zarvo {
namespace internal {

namespace {

constexpr const char kLargeAndExtentHint[] =
    "the large format (64-bit offsets) takes it: create the file with ZV_LARGE (zv__create), "
    "ZvFile::zvFormatCode2 (C++) or large=True (Python); so does the extent format, "
    "ZV_EXTENT (zv__create) or format=\"extent\" (Python), in which no redefinition moves data";

constexpr const char kExtentHint[] =
    "the extent format takes it: create the file with ZV_EXTENT (zv__create) or "
    "format=\"extent\" (Python)";

// Only on the way to a refusal, so copies of the schema are cheap enough.
Schema WithPending(const Schema& schema, const Variable* pending, int format) {
  Schema copy = schema;
  copy.format = format;
  if (pending != nullptr) copy.vars.push_back(*pending);
  return copy;
}

bool LargeFormatTakes(const Schema& schema, const Variable* pending) {
  Schema large = WithPending(schema, pending, kFormatLarge);
  // As ending define mode would size the header slot, with the largest slot
  // any file may have standing in for the reserve a create may have asked.
  const uint64_t header_bytes = EncodeHeader(large, 1).size();
  if (RoundUp(header_bytes + header_bytes / 4, 4096) > kMaxSlotSize) return false;
  Layout layout;
  return ComputeLayout(large, kMaxSlotSize, &layout) == ZV_NOERR;
}

// Each variable has a space of its own there, so only single variables
// can be too large.
bool ExtentFormatTakes(const Schema& schema, const Variable* pending) {
  Layout layout;
  return ComputeExtentLayout(WithPending(schema, pending, kFormatExtent), &layout) == ZV_NOERR;
}

}  // namespace

const char* TooBigHint(const Schema& schema, const Variable* pending) {
  if (schema.format != kFormatCompact && schema.format != kFormatLarge) return nullptr;
  if (!ExtentFormatTakes(schema, pending)) return nullptr;
  if (schema.format == kFormatCompact && LargeFormatTakes(schema, pending))
    return kLargeAndExtentHint;
  return kExtentHint;
}

}  // namespace internal
}  // namespace zarvo
