#include "api/too_big_hint.h"

#include <zarvo.h>

#include "format/header_codec.h"
#include "format/layout.h"
#include "format/prologue.h"

namespace zarvo {
namespace internal {

namespace {

constexpr const char kLargeFormatHint[] =
    "the large format (64-bit offsets) takes it: create the file with ZV_LARGE (zv__create), "
    "ZvFile::zvFormatCode2 (C++) or large=True (Python); so does the extent format "
    "(ZV_EXTENT), in which no redefinition moves data";

}  // namespace

const char* TooBigHint(const Schema& schema, const Variable* pending) {
  if (schema.format != kFormatCompact) return nullptr;
  // Only on the way to a refusal, so a copy is cheap enough.
  Schema large = schema;
  large.format = kFormatLarge;
  if (pending != nullptr) large.vars.push_back(*pending);
  // As ending define mode would size the header slot, with the largest slot
  // any file may have standing in for the reserve a create may have asked.
  const uint64_t header_bytes = EncodeHeader(large, 1).size();
  if (RoundUp(header_bytes + header_bytes / 4, 4096) > kMaxSlotSize) return nullptr;
  Layout layout;
  if (ComputeLayout(large, kMaxSlotSize, &layout) != ZV_NOERR) return nullptr;
  return kLargeFormatHint;
}

}  // namespace internal
}  // namespace zarvo
