// too_big_hint.h - what a refusal with ZV_ETOOBIG adds to its report: the
// compact format keeps offsets and sizes below 4 GiB, and a caller who meets
// that limit needs to hear that the large format exists and how to ask for
// it, and so does the large format's caller of the extent format, which
// gives every variable a space of its own.  A format is promised only when
// it would really take the schema.
//
// Thread safety: pure functions of their arguments.
#ifndef ZARVO_API_TOO_BIG_HINT_H
#define ZARVO_API_TOO_BIG_HINT_H

#include "format/schema.h"

namespace zarvo {
namespace internal {

// The text to append to the report of a ZV_ETOOBIG refusal of `schema`, or
// null when the file is in the extent format already or when neither the
// large format (for a compact file) nor the extent format would take it.
// `pending` is the variable a zvvardef was refusing (null for zvendef); its
// dimension ids must be valid in `schema`.
const char* TooBigHint(const Schema& schema, const Variable* pending);

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_API_TOO_BIG_HINT_H
