// Attributes of a variable or of the file (variable id -1).
#include <zarvo.h>

#include <climits>
#include <cstring>

#include "engine/open_file.h"
#include "format/fill_value.h"
#include "format/names.h"
#include "format/types.h"

namespace zarvo {
namespace internal {
namespace {
// One attribute's values; a header holds several, and each must fit a slot.
constexpr uint64_t kMaxAttributeBytes = uint64_t{1} << 30;

// Variables below vars_with_storage have data on disk filled (or to be
// filled) with their fill value; changing the attribute that sets it would
// leave two fill values in one variable, and no reader could tell which
// unwritten values are which.
bool ChangesStoredFill(int varid, int vars_with_storage, const std::string& name) {
  // The file's own attributes have varid -1 and never match. With two stored variables, ids 0 and
  // 1 are protected, while a variable with id 2 may still change its fill value.
  return varid >= 0 && varid < vars_with_storage && name == kFillValueName;
}
}  // namespace

const AttributeList* OpenFile::Attributes(int varid) const {
  // The pointer leads into the schema itself, so a change made through it changes the schema
  // directly.
  if (varid == -1) return &schema_.gatts;
  if (!schema_.HasVar(varid)) return nullptr;
  return &schema_.vars[static_cast<size_t>(varid)].atts;
}

AttributeList* OpenFile::MutableAttributes(int varid) {
  // Casting const away is sound because this method is not const, so the schema it reaches may be
  // modified.
  return const_cast<AttributeList*>(Attributes(varid));
}

// Creates an attribute or replaces the one of the same name. All checks come before the list is
// touched, so a refused put leaves the old value as it was.
int OpenFile::PutAtt(int varid, const char* given_name, int type, int count, const void* values,
                     ValueKind kind) {
  std::string name;
  int status = CheckDefinable();
  if (status == ZV_NOERR) status = TakeName(given_name, &name);
  if (status != ZV_NOERR) return status;
  AttributeList* atts = MutableAttributes(varid);
  if (atts == nullptr) return ZV_ENOTVAR;
  if (ChangesStoredFill(varid, vars_at_redef_, name)) return ZV_EFILLVALUE;
  if (!IsTypeOfFormat(type, schema_.format)) return ZV_EBADTYPE;
  if (count < 0 || (count > 0 && values == nullptr)) return ZV_EINVAL;
  const size_t length = static_cast<size_t>(TypeLength(type));
  // The product is taken in 64 bits, where an int count times an element length cannot overflow.
  // The limit itself is allowed: 134217728 values of 8 bytes make exactly 2^30.
  if (static_cast<uint64_t>(count) * length > kMaxAttributeBytes) return ZV_ETOOBIG;
  if (kind == ValueKind::kLongToInt) {
    const long* longs = static_cast<const long*>(values);
    // Every value is tested before any is converted, so one that does not fit an int refuses the
    // whole put.
    for (int i = 0; i < count; ++i)
      if (longs[i] < INT_MIN || longs[i] > INT_MAX) return ZV_ERANGE;
  }
  // Replacing an existing attribute adds no entry, so it is still allowed when the list is full.
  if (atts->Find(name) < 0 && atts->size() >= ZV_MAX_ATTS) return ZV_EMAXATTS;
  Attribute att;
  att.name = name;
  att.type = type;
  att.count = static_cast<uint32_t>(count);
  att.values.resize(static_cast<size_t>(count) * length);
  if (kind == ValueKind::kLongToInt) {
    const long* longs = static_cast<const long*>(values);
    for (int i = 0; i < count; ++i) {
      int32_t v = static_cast<int32_t>(longs[i]);
      // Each value takes 4 bytes here while the buffer was sized by the type's length, so this
      // kind relies on a type 4 bytes wide.
      std::memcpy(att.values.data() + 4 * static_cast<size_t>(i), &v, 4);
    }
  } else if (count > 0) {
    std::memcpy(att.values.data(), values, att.values.size());
  }
  atts->Put(std::move(att));
  return ZV_NOERR;
}

// Renames in place and hands CommitRename the step that undoes it. Every failure found before that
// leaves through RefuseRename.
int OpenFile::RenameAtt(int varid, const char* given_name, const char* given_new_name) {
  std::string name, new_name;
  int status = CheckWritable();
  if (status == ZV_NOERR) status = TakeQuery(given_name, &name);
  if (status == ZV_NOERR) status = TakeName(given_new_name, &new_name);
  if (status != ZV_NOERR) return RefuseRename(status);
  AttributeList* atts = MutableAttributes(varid);
  if (atts == nullptr) return RefuseRename(ZV_ENOTVAR);
  const int at = atts->Find(name);
  if (at < 0) return RefuseRename(ZV_ENOTATT);
  // This must precede the search for the new name, which would otherwise find this same attribute
  // and report the name as in use.
  if (new_name == name) return KeepName();
  if (atts->Find(new_name) >= 0) return RefuseRename(ZV_ENAMEINUSE);
  // Both names matter: renaming away from the fill value's name would drop the stored fill, and
  // renaming to it would introduce another.
  if (ChangesStoredFill(varid, vars_at_redef_, name) ||
      ChangesStoredFill(varid, vars_at_redef_, new_name))
    return RefuseRename(ZV_EFILLVALUE);
  if ((status = CheckRename(name.size(), new_name.size())) != ZV_NOERR) return RefuseRename(status);
  atts->Rename(at, new_name);
  // The undo reuses the index, which a rename in place leaves valid. It captures locals by
  // reference, so it may run only before this method returns.
  return CommitRename([&] { atts->Rename(at, name); });
}

int OpenFile::DeleteAtt(int varid, const char* given_name) {
  std::string name;
  int status = CheckDefinable();
  if (status == ZV_NOERR) status = TakeQuery(given_name, &name);
  if (status != ZV_NOERR) return status;
  AttributeList* atts = MutableAttributes(varid);
  if (atts == nullptr) return ZV_ENOTVAR;
  const int at = atts->Find(name);
  if (at < 0) return ZV_ENOTATT;
  // A missing attribute has already been answered with ZV_ENOTATT, so this refuses only a fill
  // value that is really there.
  if (ChangesStoredFill(varid, vars_at_redef_, name)) return ZV_EFILLVALUE;
  atts->Remove(at);
  return ZV_NOERR;
}

}  // namespace internal
}  // namespace zarvo
