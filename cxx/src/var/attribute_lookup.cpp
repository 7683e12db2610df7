// attribute_lookup.cpp - handing out attribute handles of a variable (or of
// the file, through the global holder), by name and by number.
#include <zarvo.h>
#include <zarvo.hpp>

#include <memory>

#include "file/owned_name.h"
#include "var/variable_internals.h"

namespace names = zarvo::cxx::names;
using zarvo::cxx::VarInternals;

ZvAtt* zarvo::cxx::VarInternals::make_att(const ZvVar& var, const char* name) {
  return new ZvAtt(var.owner, const_cast<ZvVar*>(&var), name);
}

ZvAtt* ZvVar::get_att(const char* name) const {
  // A refused definition's object must not find the file's global
  // attributes under its id -1.
  if (name == nullptr || VarInternals::refused(*this)) return nullptr;
  std::unique_ptr<ZvAtt> att(VarInternals::make_att(*this, name));
  if (!att->is_valid()) return nullptr;
  return att.release();
}

ZvAtt* ZvVar::get_att(int n) const {
  if (n < 0 || n >= num_atts()) return nullptr;
  std::unique_ptr<char[]> name(att_name_at(n));
  if (name == nullptr) return nullptr;
  return get_att(name.get());
}

char* ZvVar::att_name_at(int n) const {
  if (n < 0 || n >= num_atts()) return nullptr;
  char buffer[names::kBufferSize] = "";
  if (zvattname(VarInternals::file_id(*this), var_id, n, buffer) == -1) return nullptr;
  return names::copy(buffer);
}
