// Hyperslab transfers, in the variable's own type and from/to C long.
#include <zarvo.h>

#include "api/call.h"
#include "engine/damage_note.h"

using namespace zarvo::internal;

namespace {

// A damaged chunk is named in the verbose report.
const char* DamageHint(const OpenFile&, int status) {
  // Only ZV_ECORRUPT gets the note; for other statuses nullptr means there is nothing to add to
  // the report.
  return status == ZV_ECORRUPT ? DamageNote() : nullptr;
}

}  // namespace

extern "C" {

int zvvarput(int id, int varid, const long* start, const long* count, const void* values) {
  return WithFile("zvvarput", id, [&](OpenFile& f) {
    return f.Put(varid, start, count, values, ValueKind::kNative);
  });
}

int zvvarget(int id, int varid, const long* start, const long* count, void* values) {
  return WithFile(
      "zvvarget", id,
      [&](OpenFile& f) {
        // Cleared before the read, so that a note left by an earlier call cannot be reported as
        // the damage met by this one.
        ClearDamageNote();
        return f.Get(varid, start, count, values, ValueKind::kNative);
      },
      DamageHint);
}

int zvvarputlong(int id, int varid, const long* start, const long* count, const long* values) {
  return WithFile("zvvarputlong", id, [&](OpenFile& f) {
    // The same kind serves both directions: here the caller's longs are the source, in
    // zvvargetlong they are the destination.
    return f.Put(varid, start, count, values, ValueKind::kLongToInt);
  });
}

int zvvargetlong(int id, int varid, const long* start, const long* count, long* values) {
  return WithFile(
      "zvvargetlong", id,
      [&](OpenFile& f) {
        ClearDamageNote();
        return f.Get(varid, start, count, values, ValueKind::kLongToInt);
      },
      DamageHint);
}

}  // extern "C"
