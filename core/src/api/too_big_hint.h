// too_big_hint.h - what a refusal with ZV_ETOOBIG adds to its report: the
// compact format keeps offsets and sizes below 4 GiB, and a caller who meets
// that limit needs to hear that the large format exists and how to ask for
// it.  Promised only when the large format would really take the schema.
//
// Thread safety: pure functions of their arguments.
#ifndef ZARVO_API_TOO_BIG_HINT_H
#define ZARVO_API_TOO_BIG_HINT_H

#include "format/schema.h"

namespace zarvo {
namespace internal {

// The text to append to the report of a ZV_ETOOBIG refusal of `schema`, or
// null when the file is already large or the large format would refuse too.
// `pending` is the variable a zvvardef was refusing (null for zvendef); its
// dimension ids must be valid in `schema`.
const char* TooBigHint(const Schema& schema, const Variable* pending);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_API_TOO_BIG_HINT_H
