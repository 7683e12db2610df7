// attribute_handle.cpp - ZvAtt: a handle on one attribute, addressed by
// (file, variable, name) at every call; type, length and values are never
// cached.  A handle whose file has been closed or destroyed holds neither
// file nor variable, and every member but name() fails.
#include <zarvo.h>
#include <zarvo.hpp>

#include <memory>

#include "file/file_internals.h"
#include "file/owned_name.h"
#include "var/variable_internals.h"

namespace names = zarvo::cxx::names;
using zarvo::cxx::FileInternals;
using zarvo::cxx::VarInternals;

namespace {

int variable_id(const ZvVar* var) { return var ? var->id() : -1; }

// Through a refused definition's variable (id -1 but not the global holder)
// no call may reach the core, which would read the id as the file's.
bool unreachable(const ZvVar* var) { return var == nullptr || VarInternals::refused(*var); }

}  // namespace

// The file keeps track of the handle until either of them goes first.
ZvAtt::ZvAtt(ZvFile* file, ZvVar* var, const char* name)
    : ZvTypedComponent(file), owner_var(var), att_name(names::copy(name)) {
  if (owner == nullptr) return;
  try {
    FileInternals::adopt(*owner, this);
  } catch (...) {
    delete[] att_name;
    throw;
  }
}

ZvAtt::~ZvAtt() {
  if (owner != nullptr) FileInternals::forget(*owner, this);
  delete[] att_name;
}

const char* ZvAtt::name() const { return att_name; }

ZvType ZvAtt::type() const {
  if (unreachable(owner_var)) return zvTypeNone;
  int code = zvTypeNone;
  if (zvattinq(owner->id(), variable_id(owner_var), att_name, &code, nullptr) == -1)
    return zvTypeNone;
  return zarvo::cxx::interface_type(code);
}

long ZvAtt::num_vals() const {
  if (unreachable(owner_var)) return 0;
  int length = 0;
  if (zvattinq(owner->id(), variable_id(owner_var), att_name, nullptr, &length) == -1) return 0;
  return length;
}

unsigned int ZvAtt::is_valid() const {
  if (owner == nullptr || owner->id() == -1) return 0;
  if (unreachable(owner_var)) return 0;
  // A global attribute's holder is itself never valid as a variable.
  if (owner_var->id() != -1 && !owner_var->is_valid()) return 0;
  if (zvattinq(owner->id(), owner_var->id(), att_name, nullptr, nullptr) == -1) return 0;
  return 1;
}

// No validity test first: a missing attribute shows as no type (no buffer)
// or as a refused read.
ZvValues* ZvAtt::values() const {
  if (unreachable(owner_var)) return nullptr;
  std::unique_ptr<ZvValues> buffer(make_buffer(0));
  if (!buffer) return nullptr;
  if (zvattget(owner->id(), owner_var->id(), att_name, buffer->base()) == -1) return nullptr;
  return buffer.release();
}

unsigned int ZvAtt::rename(const char* newname) {
  if (unreachable(owner_var)) return 0;
  // A name no longer than the current one is accepted in data mode too.
  if (names::lengthens(att_name, newname) && !owner->define_mode()) return 0;
  if (zvattrename(owner->id(), owner_var->id(), att_name, newname) == -1) return 0;
  names::replace(att_name, newname);
  return 1;
}

unsigned int ZvAtt::remove() {
  if (unreachable(owner_var)) return 0;
  if (!owner->define_mode()) return 0;
  return zvattdel(owner->id(), owner_var->id(), att_name) == -1 ? 0 : 1;
}
